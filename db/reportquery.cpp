#include "db/reportquery.h"

#include "db/delivery.h"
#include "db/search.h"

#include <algorithm>

namespace ruduzav {

namespace {

std::vector<ReportRow*> addressesOf(std::vector<ReportRow>& rows, ReportQuery::RowOrder order = nullptr)
{
    std::vector<ReportRow*> addresses;
    addresses.reserve(rows.size());
    for (ReportRow& row : rows) {
        addresses.push_back(&row);
    }
    if (order) {
        std::stable_sort(addresses.begin(), addresses.end(),
                         [order](const ReportRow* a, const ReportRow* b) { return order(*a, *b); });
    }
    return addresses;
}

} // namespace

ReportQuery::ReportQuery(QObject* parent)
    : QObject(parent), SQL(searchStatementLines()), SQLUpdate(deliveryUpdateLines())
{
    setObjectName(QStringLiteral("qrhasta"));
}

void ReportQuery::reset(std::vector<std::vector<ReportRow>> parts, std::vector<ReportRow*> order, int current)
{
    m_parts = std::move(parts);
    m_order = std::move(order);
    m_open = true;
    m_current = current >= 0 && current < rowCount() ? current : -1;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_current);
    Q_EMIT dataChange();
}

void ReportQuery::open(std::vector<ReportRow> rows, RowOrder rowOrder)
{
    m_rowOrder = nullptr;
    m_currentFollowsFirst = false;
    std::vector<ReportRow*> order = addressesOf(rows, rowOrder);
    std::vector<std::vector<ReportRow>> parts;
    parts.push_back(std::move(rows));
    reset(std::move(parts), std::move(order), 0);
}

void ReportQuery::openLoading(std::vector<ReportRow> firstRows, RowOrder order)
{
    m_loading = true;
    Q_EMIT loadingChanged(true);
    std::vector<ReportRow*> addresses = addressesOf(firstRows, order);
    std::vector<std::vector<ReportRow>> parts;
    parts.push_back(std::move(firstRows));
    reset(std::move(parts), std::move(addresses), 0);
    m_rowOrder = order;
    m_currentFollowsFirst = order != nullptr;
}

void ReportQuery::append(std::vector<ReportRow> rows)
{
    if (rows.empty()) {
        return;
    }
    // Parts are kept as they came; a part with much spare room gives it back before it is kept for good.
    if (rows.capacity() > rows.size() + rows.size() / 4) {
        rows.shrink_to_fit();
    }
    m_parts.push_back(std::move(rows));
    std::vector<ReportRow*> added = addressesOf(m_parts.back());
    std::vector<int> positions;
    positions.reserve(added.size());
    if (!m_rowOrder) {
        for (size_t i = 0; i < added.size(); ++i) {
            positions.push_back(static_cast<int>(m_order.size() + i));
        }
        m_order.insert(m_order.end(), added.begin(), added.end());
    } else {
        const RowOrder less = m_rowOrder;
        auto before = [less](const ReportRow* a, const ReportRow* b) { return less(*a, *b); };
        std::stable_sort(added.begin(), added.end(), before);
        // Each new row goes after every row already there that it does not precede: equal rows keep their
        // arrival order.
        std::vector<ReportRow*> merged;
        merged.reserve(m_order.size() + added.size());
        auto from = m_order.cbegin();
        for (ReportRow* row : added) {
            const auto at = std::upper_bound(from, m_order.cend(), row, before);
            merged.insert(merged.end(), from, at);
            positions.push_back(static_cast<int>(merged.size()));
            merged.push_back(row);
            from = at;
        }
        merged.insert(merged.end(), from, m_order.cend());
        m_order.swap(merged);
    }

    // The current row stays the same row, unless it only stood for the first row of a result still coming.
    bool newCurrent = false;
    if (m_current < 0 || (m_currentFollowsFirst && positions.front() == 0)) {
        newCurrent = true;
        m_current = 0;
    } else {
        int shifted = m_current;
        for (const int p : positions) {
            if (p > shifted) {
                break;
            }
            ++shifted;
        }
        m_current = shifted;
    }
    Q_EMIT rowsAdded(positions);
    Q_EMIT currentChanged(m_current);
    if (newCurrent) {
        Q_EMIT dataChange();
    }
}

void ReportQuery::finishLoading()
{
    if (m_loading) {
        m_loading = false;
        m_rowOrder = nullptr;
        m_currentFollowsFirst = false;
        Q_EMIT loadingChanged(false);
    }
}

ReportQuery::Result ReportQuery::takeResult()
{
    Result result;
    result.parts = std::move(m_parts);
    result.order = std::move(m_order);
    result.current = m_current;
    result.open = m_open;
    m_parts.clear();
    m_order.clear();
    close();
    return result;
}

void ReportQuery::restore(Result result)
{
    close();
    if (result.open) {
        reset(std::move(result.parts), std::move(result.order), result.current);
    }
}

void ReportQuery::close()
{
    finishLoading();
    const bool wasOpen = m_open;
    m_open = false;
    std::vector<std::vector<ReportRow>>().swap(m_parts);
    std::vector<ReportRow*>().swap(m_order);
    m_current = -1;
    if (wasOpen) {
        Q_EMIT rowsReset();
        Q_EMIT currentChanged(m_current);
        Q_EMIT dataChange();
    }
}

const ReportRow* ReportQuery::currentRow() const
{
    return m_current >= 0 ? m_order[static_cast<size_t>(m_current)] : nullptr;
}

void ReportQuery::setCurrent(int index)
{
    if (index < 0 || index >= rowCount()) {
        index = -1;
    }
    if (index == m_current) {
        return;
    }
    m_currentFollowsFirst = false;
    m_current = index;
    Q_EMIT currentChanged(m_current);
    Q_EMIT dataChange();
}

void ReportQuery::setRow(int index, ReportRow row)
{
    *m_order.at(static_cast<size_t>(index)) = std::move(row);
    Q_EMIT rowChanged(index);
    if (index == m_current) {
        Q_EMIT dataChange();
    }
}

} // namespace ruduzav
