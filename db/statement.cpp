/*
 * Pads the line list with empty lines so any slot position can be written.
 */
#include "db/statement.h"

namespace ruduzav {

void Statement::setLine(int index, const QString& text)
{
    while (m_lines.size() <= index) {
        m_lines.append(QString());
    }
    m_lines[index] = text;
}

} // namespace ruduzav
