#pragma once

#include "db/reportrow.h"
#include "db/statement.h"

#include <QObject>
#include <vector>

namespace ruduzav {

/// The search query `qrhasta`: its statement lines, the update statement of its rows, the fetched rows and
/// the current row. The list, the viewer and every command read the current row from here.
class ReportQuery : public QObject
{
    Q_OBJECT

public:
    explicit ReportQuery(QObject* parent = nullptr);

    /// The search statement (its slot lines are rewritten per search) and the row update statement.
    Statement SQL;
    Statement SQLUpdate;

    /// Replaces the rows and opens; the first row becomes current (none when there are no rows).
    void open(std::vector<ReportRow> rows);
    /// Drops the rows; no row is current.
    void close();
    bool isOpen() const { return m_open; }

    /// Opens with the first rows of a result that is still being read; the rest arrive through append()
    /// and finishLoading() ends the read. Until then isLoading() is true.
    void openLoading(std::vector<ReportRow> firstRows);
    /// Adds rows at the end; the first row becomes current when none was.
    void append(std::vector<ReportRow> rows);
    void finishLoading();
    bool isLoading() const { return m_loading; }
    /// Hands the rows over and closes (to put them back with open() when a new read is cancelled).
    std::vector<ReportRow> takeRows();

    const std::vector<ReportRow>& rows() const { return m_rows; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const ReportRow& row(int index) const { return m_rows.at(static_cast<size_t>(index)); }

    /// -1 when no row is current.
    int currentIndex() const { return m_current; }
    /// nullptr when no row is current.
    const ReportRow* currentRow() const;
    /// Makes a row current; -1 (or any index outside the rows) leaves none current.
    void setCurrent(int index);

    /// Replaces a row's values in place (no new search).
    void setRow(int index, ReportRow row);

Q_SIGNALS:
    /// The rows were replaced: opened with new rows or closed.
    void rowsReset();
    /// Rows [first, first + count) were added at the end while loading.
    void rowsAppended(int first, int count);
    /// A read started (true) or ended (false).
    void loadingChanged(bool loading);
    /// Another row (or none) became current.
    void currentChanged(int index);
    /// A row's values changed in place.
    void rowChanged(int index);
    /// The current row or its data changed (also after a reset).
    void dataChange();

private:
    std::vector<ReportRow> m_rows;
    int m_current = -1;
    bool m_open = false;
    bool m_loading = false;
};

} // namespace ruduzav
