#include "db/reportquery.h"

#include "db/delivery.h"
#include "db/search.h"

#include <iterator>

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

void ReportQuery::openLoading(std::vector<ReportRow> firstRows)
{
    m_loading = true;
    Q_EMIT loadingChanged(true);
    open(std::move(firstRows));
}

void ReportQuery::append(std::vector<ReportRow> rows)
{
    if (rows.empty()) {
        return;
    }
    const int first = rowCount();
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    Q_EMIT rowsAppended(first, static_cast<int>(rows.size()));
    if (m_current < 0) {
        setCurrent(0);
    }
}

void ReportQuery::finishLoading()
{
    if (m_loading) {
        m_loading = false;
        Q_EMIT loadingChanged(false);
    }
}

std::vector<ReportRow> ReportQuery::takeRows()
{
    std::vector<ReportRow> rows = std::move(m_rows);
    m_rows.clear();
    close();
    return rows;
}

void ReportQuery::close()
{
    finishLoading();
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
