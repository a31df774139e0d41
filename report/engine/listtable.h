#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

namespace ruduzav::report {

/// A list as the user sees it: its shown columns in display order and its shown rows in order, each cell as
/// the text on screen. Exports and the list print read only this, never the window that showed it.
struct ListTable
{
    enum class Kind { Text, Number, Date };

    struct Column
    {
        QString caption;
        Kind kind = Kind::Text;
        /// Width on screen in pixels (96 dpi); the print shares the paper out in these proportions.
        double widthPx = 100.0;
    };

    struct Row
    {
        QStringList cells; ///< one per column
        QColor fill;       ///< invalid when the row has no colour of its own
    };

    std::vector<Column> columns;
    std::vector<Row> rows;
};

} // namespace ruduzav::report
