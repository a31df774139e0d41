/*
 * Holds a search result as parts of rows plus a vector of row pointers that gives the display
 * order and row indexes. open takes a complete result; openLoading, append and finishLoading take
 * one that arrives in parts. An optional RowOrder sorts rows by key, then by less, and keeps
 * m_keys parallel to m_order while loading. The current index is tracked alongside two flags: one
 * says whether it only follows the first row, the other whether it was chosen. takeResult and
 * restore move a whole result out and back without touching the rows.
 */
#include "db/reportquery.h"

#include "db/delivery.h"
#include "db/disposal.h"
#include "db/search.h"

#include <algorithm>

namespace ruduzav {

namespace {

// Pairs a row with its key so that sorting compares the compact keys before it reads the rows.
struct Placed
{
    ReportQuery::OrderKey key;
    ReportRow* row;
};

// The sort is stable, so equal rows keep their input order; without an order every key is default
// and the input order stands. The pointers point into rows, which must not be resized afterwards.
std::vector<Placed> placed(std::vector<ReportRow>& rows, const ReportQuery::RowOrder& order)
{
    std::vector<Placed> out;
    out.reserve(rows.size());
    for (ReportRow& row : rows) {
        out.push_back({order ? order.key(row) : ReportQuery::OrderKey(), &row});
    }
    if (order) {
        std::stable_sort(out.begin(), out.end(), [&order](const Placed& a, const Placed& b) {
            return a.key < b.key || (a.key == b.key && order.less(*a.row, *b.row));
        });
    }
    return out;
}

} // namespace

ReportQuery::ReportQuery(QObject* parent)
    : QObject(parent), SQL(searchStatementLines()), SQLUpdate(deliveryUpdateLines())
{
    setObjectName(QStringLiteral("qrhasta"));
    // Results replaced later are freed aside, and their memory goes back to the system.
    Disposal::start();
}

void ReportQuery::reset(std::vector<std::vector<ReportRow>> parts, std::vector<ReportRow*> order, int current)
{
    // Rows replaced by others are freed aside: a large result takes long to free.
    if (!m_parts.empty()) {
        Disposal::dropAside(std::move(m_parts));
    }
    m_parts = std::move(parts);
    m_order = std::move(order);
    m_open = true;
    // An out-of-range start gives no current row: 0 on an empty result becomes -1.
    m_current = current >= 0 && current < rowCount() ? current : -1;
    // Listeners receive rowsReset before currentChanged and dataChange, so the new rows are in
    // place when the current index arrives.
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_current);
    Q_EMIT dataChange();
}

void ReportQuery::open(std::vector<ReportRow> rows, RowOrder rowOrder)
{
    m_rowOrder = {};
    m_currentFollowsFirst = false;
    m_currentChosen = false;
    std::vector<ReportRow*> order;
    order.reserve(rows.size());
    for (const Placed& p : placed(rows, rowOrder)) {
        order.push_back(p.row);
    }
    // A complete result gets no more rows, so keys are not kept and their memory is released.
    std::vector<OrderKey>().swap(m_keys);
    std::vector<std::vector<ReportRow>> parts;
    // Moving the vector keeps its element addresses, so the pointers taken by placed stay valid.
    parts.push_back(std::move(rows));
    reset(std::move(parts), std::move(order), 0);
}

void ReportQuery::openLoading(std::vector<ReportRow> firstRows, RowOrder order)
{
    m_currentChosen = false;
    // Set before reset, so listeners already see isLoading() true when the reset signals arrive.
    m_loading = true;
    Q_EMIT loadingChanged(true);
    std::vector<ReportRow*> addresses;
    std::vector<OrderKey> keys;
    addresses.reserve(firstRows.size());
    for (const Placed& p : placed(firstRows, order)) {
        addresses.push_back(p.row);
        if (order) {
            keys.push_back(p.key);
        }
    }
    std::vector<std::vector<ReportRow>> parts;
    parts.push_back(std::move(firstRows));
    reset(std::move(parts), std::move(addresses), 0);
    // The keys are stored after reset and stay parallel to m_order, one key per row pointer.
    m_keys = std::move(keys);
    m_rowOrder = order;
    // Only an ordered read can later bring rows that sort before row 0, so only then does the
    // current row follow the first.
    m_currentFollowsFirst = static_cast<bool>(order);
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
    // Pointers are taken from the part after it is stored; growing m_parts moves only the inner
    // vectors, so row addresses hold.
    const std::vector<Placed> added = placed(m_parts.back(), m_rowOrder);
    std::vector<int> positions;
    positions.reserve(added.size());
    if (!m_rowOrder) {
        for (const Placed& p : added) {
            positions.push_back(static_cast<int>(m_order.size()));
            m_order.push_back(p.row);
        }
    } else {
        // Each new row goes after every row already there that it does not precede: equal rows keep their
        // arrival order.
        const size_t n = m_order.size();
        std::vector<ReportRow*> order;
        std::vector<OrderKey> keys;
        order.reserve(n + added.size());
        keys.reserve(n + added.size());
        size_t from = 0;
        for (const Placed& p : added) {
            size_t low = from;
            size_t high = n;
            while (low < high) {
                const size_t mid = low + (high - low) / 2;
                const OrderKey& k = m_keys[mid];
                const bool precedes = p.key < k || (p.key == k && m_rowOrder.less(*p.row, *m_order[mid]));
                if (precedes) {
                    high = mid;
                } else {
                    low = mid + 1;
                }
            }
            order.insert(order.end(), m_order.begin() + static_cast<std::ptrdiff_t>(from),
                         m_order.begin() + static_cast<std::ptrdiff_t>(low));
            keys.insert(keys.end(), m_keys.begin() + static_cast<std::ptrdiff_t>(from),
                        m_keys.begin() + static_cast<std::ptrdiff_t>(low));
            positions.push_back(static_cast<int>(order.size()));
            order.push_back(p.row);
            keys.push_back(p.key);
            from = low;
        }
        order.insert(order.end(), m_order.begin() + static_cast<std::ptrdiff_t>(from), m_order.end());
        keys.insert(keys.end(), m_keys.begin() + static_cast<std::ptrdiff_t>(from), m_keys.end());
        m_order.swap(order);
        m_keys.swap(keys);
    }

    // The current row stays the same row, unless it only stood for the first row of a result still coming.
    const int before = m_current;
    bool newCurrent = false;
    // A new row at position 0 now sorts first, so a current row that only followed the first moves
    // to it.
    if (m_current < 0 || (m_currentFollowsFirst && positions.front() == 0)) {
        newCurrent = true;
        m_current = 0;
    } else {
        // Each new row placed at or before the shifted current index pushes it down by one. With
        // current 5 and positions {2,7}: 2 makes it 6, and 7 > 6 stops the loop, leaving 6.
        for (const int p : positions) {
            if (p > m_current) {
                break;
            }
            ++m_current;
        }
    }
    Q_EMIT rowsAdded(positions);
    if (newCurrent || m_current != before) {
        Q_EMIT currentChanged(m_current);
    }
    if (newCurrent) {
        Q_EMIT dataChange();
    }
}

void ReportQuery::finishLoading()
{
    if (m_loading) {
        m_loading = false;
        m_rowOrder = {};
        // Swapping with an empty vector releases the keys' memory; clear would keep it.
        std::vector<OrderKey>().swap(m_keys);
        m_currentFollowsFirst = false;
        Q_EMIT loadingChanged(false);
    }
}

ReportQuery::Result ReportQuery::takeResult()
{
    Result result;
    // The members are moved out and then cleared, so close finds no parts to drop aside. It still
    // emits the reset signals if a result was open.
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
    // The present result is dropped first; a result that was taken while closed stays closed.
    close();
    if (result.open) {
        // A restored current row counts as chosen.
        m_currentChosen = true;
        reset(std::move(result.parts), std::move(result.order), result.current);
    }
}

void ReportQuery::close()
{
    finishLoading();
    const bool wasOpen = m_open;
    m_open = false;
    if (!m_parts.empty()) {
        Disposal::dropAside(std::move(m_parts));
    }
    // Swapping with empty vectors frees their capacity, which clear would keep.
    std::vector<std::vector<ReportRow>>().swap(m_parts);
    std::vector<ReportRow*>().swap(m_order);
    std::vector<OrderKey>().swap(m_keys);
    m_current = -1;
    if (wasOpen) {
        Q_EMIT rowsReset();
        Q_EMIT currentChanged(m_current);
        Q_EMIT dataChange();
    }
}

const ReportRow* ReportQuery::currentRow() const
{
    // m_current is either -1 or an index that reset, append or setCurrent checked against the
    // rows.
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
    // A row chosen from outside stays current while later rows arrive; it no longer follows the
    // first.
    m_currentChosen = true;
    m_current = index;
    Q_EMIT currentChanged(m_current);
    Q_EMIT dataChange();
}

void ReportQuery::placeCurrent(int index)
{
    // Unlike setCurrent, an invalid index changes nothing and the row does not count as chosen.
    if (index < 0 || index >= rowCount() || index == m_current) {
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
