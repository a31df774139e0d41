#pragma once

#include "app/backgroundwork.h"
#include "report/engine/listtable.h"

#include <QByteArray>
#include <QString>
#include <vector>

class QTableView;

namespace ruduzav {

struct ReportRow;

/// Which rows of a view a list command takes.
enum class ListRows {
    /// Every row the view shows, in its order; only the selected ones when several rows are selected.
    ShownOrSelection,
    /// The selected rows in the view's order; the current row when nothing is selected.
    Selection,
};

/// Reads what a table view shows through its model, its header and its selection model: the shown
/// columns in display order (hidden ones left out), captions, widths, the cells' display text and each
/// row's background. Sort and filter are whatever the view's model applies.
report::ListTable readListTable(const QTableView& view, ListRows rows);

/// What a list command will read, taken from the view on the window's thread (columns, and which rows in
/// which order); read() then builds the table on any thread. Over the report list it keeps the rows
/// themselves (a result's rows never move while it is shown), so rows arriving or a filter changing in the
/// meantime change nothing of it; the rows must live and stay unchanged until read() ends. Over another
/// model the cells are read at once.
class ListSnapshot
{
public:
    ListSnapshot(const QTableView& view, ListRows rows);
    qsizetype rowCount() const;
    /// The table; with progress, the rows done are counted there and a cancel throws WorkCancelled.
    report::ListTable read(WorkProgress* progress = nullptr) const;

private:
    report::ListTable m_table;
    std::vector<int> m_columns;
    std::vector<const ReportRow*> m_rows;
};

/// Column kinds of the report list, found by caption: the key is a number, the three dates are dates.
report::ListTable::Kind reportColumnKind(const QString& caption);

/// Whether a spreadsheet would take a value as a formula: it begins with "=", "+", "-", "@", a tab or a
/// carriage return.
bool startsLikeAFormula(QStringView value);
/// A value as CSV and the clipboard carry it: one that a spreadsheet would run as a formula gets a leading
/// apostrophe, so it stays text ("=HYPERLINK(...)" becomes "'=HYPERLINK(...)"); others stay as they are.
QString defusedCell(const QString& value);

/// The list as CSV: UTF-8 with a byte order mark, ";" between values, CRLF after each line, the captions
/// first; a value holding ";", a quote, a line break or blanks at its ends is quoted, quotes doubled. Values
/// that would run as formulas are defused (defusedCell).
/// With progress, the rows done are counted there and a cancel throws WorkCancelled.
QByteArray listCsv(const report::ListTable& table, WorkProgress* progress = nullptr);

/// Writes the CSV; the target is replaced only once the new file is complete. Throws Error with the reason.
void writeListCsv(const report::ListTable& table, const QString& fileName, WorkProgress* progress = nullptr);

/// Writes the list as an XLSX workbook through libxlsxwriter: one sheet with the captions in a frozen,
/// auto-filtered first row, keys as numbers, dates as date cells in the list's format, each row's colour
/// as its fill and the column widths fitted to the values. The target is replaced only once the new file
/// is complete. Throws Error with the reason. With progress, the rows done are counted there and a cancel
/// throws WorkCancelled (the target is left as it was).
void writeListXlsx(const report::ListTable& table, const QString& fileName, WorkProgress* progress = nullptr);

/// Replaces fileName with data only when all of it was written; throws Error naming the file and reason.
void saveWholeFile(const QString& fileName, const QByteArray& data);

} // namespace ruduzav
