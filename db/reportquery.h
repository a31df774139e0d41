#pragma once

#include "db/reportrow.h"
#include "db/statement.h"

#include <QObject>
#include <vector>

namespace ruduzav {

/// A short stand-in for a row's place in an order, compared before the rows themselves.
struct RowOrderKey
{
    quint64 high = 0;
    quint64 low = 0;
    bool operator<(const RowOrderKey& o) const { return high != o.high ? high < o.high : low < o.low; }
    bool operator==(const RowOrderKey& o) const { return high == o.high && low == o.low; }
};

/// The order of a result's rows when they arrive unordered; empty when they arrive in order. Where two rows'
/// keys differ they are ordered as their keys; equal keys leave it to less. Most comparisons then read two
/// keys side by side instead of two rows far apart in memory.
struct ReportRowOrder
{
    bool (*less)(const ReportRow&, const ReportRow&) = nullptr;
    RowOrderKey (*key)(const ReportRow&) = nullptr;
    explicit operator bool() const { return less != nullptr && key != nullptr; }
};

/// The search query `qrhasta`: its statement lines, the update statement of its rows, the fetched rows and
/// the current row. The list, the viewer and every command read the current row from here.
///
/// Row indexes follow the result's order. A result that is still being read may receive rows that belong
/// before rows already there (the embedded engine hands them over unordered); they are put in their place and
/// the indexes after it move on, while the current row stays the same row.
class ReportQuery : public QObject
{
    Q_OBJECT

public:
    using OrderKey = RowOrderKey;
    using RowOrder = ReportRowOrder;

    /// The rows of a result with its current row, handed over whole (to put back when a new read is
    /// cancelled). Moving it moves no row.
    class Result
    {
        friend class ReportQuery;
        std::vector<std::vector<ReportRow>> parts;
        std::vector<ReportRow*> order;
        int current = -1;
        bool open = false;
    };

    explicit ReportQuery(QObject* parent = nullptr);

    /// The search statement (its slot lines are rewritten per search) and the row update statement.
    Statement SQL;
    Statement SQLUpdate;

    /// Replaces the rows and opens; the first row becomes current (none when there are no rows). With an
    /// order the rows are put in it (equal rows keep their order); without, they are in the result's order.
    void open(std::vector<ReportRow> rows, RowOrder order = {});
    /// Drops the rows; no row is current.
    void close();
    bool isOpen() const { return m_open; }

    /// Opens with the first rows of a result that is still being read; the rest arrive through append()
    /// and finishLoading() ends the read. Until then isLoading() is true. With an order, the first rows and
    /// every later part are put in that order (equal rows keep their arrival order); until a row is made
    /// current from outside, the first row stays current.
    void openLoading(std::vector<ReportRow> firstRows, RowOrder order = {});
    /// Adds rows of the result being read: at the end, or in their places in the order of openLoading().
    /// The first row becomes current when none was.
    void append(std::vector<ReportRow> rows);
    void finishLoading();
    bool isLoading() const { return m_loading; }

    /// Hands the rows and the current row over and closes; restore() opens with them again.
    Result takeResult();
    void restore(Result result);

    int rowCount() const { return static_cast<int>(m_order.size()); }
    const ReportRow& row(int index) const { return *m_order.at(static_cast<size_t>(index)); }

    /// -1 when no row is current.
    int currentIndex() const { return m_current; }
    /// nullptr when no row is current.
    const ReportRow* currentRow() const;
    /// Makes a row current; -1 (or any index outside the rows) leaves none current.
    void setCurrent(int index);
    /// The current row was chosen (also when it was current already): it stays current while the rest of
    /// the result arrives, instead of giving way to rows that come before it.
    void keepCurrent()
    {
        m_currentFollowsFirst = false;
        m_currentChosen = true;
    }
    /// Whether the current row was chosen (setCurrent, keepCurrent, a restored result) rather than given by
    /// a new result, so a view may still put its own first row in its place.
    bool isCurrentChosen() const { return m_currentChosen; }
    /// Makes a row current as a new result's first row: it does not count as chosen.
    void placeCurrent(int index);

    /// Replaces a row's values in place (no new search).
    void setRow(int index, ReportRow row);

Q_SIGNALS:
    /// The rows were replaced: opened with new rows or closed.
    void rowsReset();
    /// Rows were added while loading; positions are their indexes among all rows now, ascending. A row that
    /// was there before keeps its order among the old rows.
    void rowsAdded(const std::vector<int>& positions);
    /// A read started (true) or ended (false).
    void loadingChanged(bool loading);
    /// Another row (or none) became current, or the current row's index moved.
    void currentChanged(int index);
    /// A row's values changed in place.
    void rowChanged(int index);
    /// The current row or its data changed (also after a reset).
    void dataChange();

private:
    void reset(std::vector<std::vector<ReportRow>> parts, std::vector<ReportRow*> order, int current);

    std::vector<std::vector<ReportRow>> m_parts; ///< the rows as they arrived; never moved once stored
    std::vector<ReportRow*> m_order;             ///< the rows in the result's order
    std::vector<OrderKey> m_keys;                ///< their keys, while rows arrive unordered
    RowOrder m_rowOrder;
    int m_current = -1;
    bool m_open = false;
    bool m_loading = false;
    bool m_currentFollowsFirst = false;
    bool m_currentChosen = false;
};

} // namespace ruduzav
