#include "db/reportquery.h"

#include "db/delivery.h"
#include "db/search.h"

namespace ruduzav {

ReportQuery::ReportQuery(QObject* parent)
    : QObject(parent), SQL(searchStatementLines()), SQLUpdate(deliveryUpdateLines())
{
    setObjectName(QStringLiteral("qrhasta"));
}

void ReportQuery::open(std::vector<ReportRow> rows)
{
    m_rows = std::move(rows);
    m_open = true;
    m_current = m_rows.empty() ? -1 : 0;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_current);
    Q_EMIT dataChange();
}

void ReportQuery::close()
{
    const bool wasOpen = m_open;
    m_open = false;
    std::vector<ReportRow>().swap(m_rows);
    m_current = -1;
    if (wasOpen) {
        Q_EMIT rowsReset();
        Q_EMIT currentChanged(m_current);
        Q_EMIT dataChange();
    }
}

const ReportRow* ReportQuery::currentRow() const
{
    return m_current >= 0 ? &m_rows[static_cast<size_t>(m_current)] : nullptr;
}

void ReportQuery::setCurrent(int index)
{
    if (index < 0 || index >= rowCount()) {
        index = -1;
    }
    if (index == m_current) {
        return;
    }
    m_current = index;
    Q_EMIT currentChanged(m_current);
    Q_EMIT dataChange();
}

void ReportQuery::setRow(int index, ReportRow row)
{
    m_rows.at(static_cast<size_t>(index)) = std::move(row);
    Q_EMIT rowChanged(index);
    if (index == m_current) {
        Q_EMIT dataChange();
    }
}

} // namespace ruduzav
