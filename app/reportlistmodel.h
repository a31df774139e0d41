#pragma once

#include "app/rowfilter.h"

#include <QAbstractTableModel>
#include <QColor>
#include <array>
#include <vector>

namespace ruduzav {

class ReportQuery;
struct ReportRow;

/// A content style of the list's style set cxDURUM: the background of a row's cells.
struct ContentStyle
{
    const char* name;
    QColor background;
};
extern const ContentStyle cxFATURA_KESILDI;  ///< delivered: money green
extern const ContentStyle cxFATURA_BEKLIYOR; ///< waiting for delivery: red

/// The style of every data cell of a row: red while TESLIMDURUMU is empty, money green otherwise.
const ContentStyle& cxGrid1DBTableView1StylesGetContentStyle(const ReportRow& row);

/// Text of a date as the list shows it: dd.MM.yyyy HH:mm (also at midnight).
QString listDateText(const QDateTime& value);

/// The table view of the report list (cxGrid1DBTableView1): nine read-only columns over the rows of the
/// search query, filtered in memory by the filter row and optionally sorted; signed reports carry a small
/// mark. View rows map to query rows through queryRow().
class ReportListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        const char* caption;
        const char* field;
        int width; ///< pixels; 0 for the view's default
    };
    static constexpr int kColumnCount = 9;
    /// The column whose cells carry the mark of reports with a signed PDF (a small icon before the key).
    static constexpr int kSignedMarkColumn = 0;
    /// Whether a row's report is signed, so "E-Imzalı Raporu" can fetch it.
    static bool isSigned(const ReportRow& row);
    static const std::array<Column, kColumnCount>& columns();

    explicit ReportListModel(ReportQuery* query, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Sorts the shown rows by a column (Turkish alphabetical order for texts, by value for numbers and
    /// dates); column -1 turns sorting off (the order of the search).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    ReportQuery* query() const { return m_query; }
    /// Query row shown in a view row; -1 outside.
    int queryRow(int viewRow) const;
    /// View row of a query row; -1 when it is filtered out.
    int viewRow(int queryRow) const;

    /// Sets one column's filter and applies it at once (the filter row debounces typing itself).
    void setFilterText(int column, const QString& text, bool exact = false);
    QString filterText(int column) const { return m_filters[static_cast<size_t>(column)].text(); }
    bool hasFilter(int column) const { return m_filters[static_cast<size_t>(column)].isActive(); }
    void clearFilters();
    bool hasAnyFilter() const;

    /// Rows shown, and of those the waiting (no delivery mark) and the delivered ones.
    int waitingShown() const { return m_waitingShown; }
    int deliveredShown() const { return rowCount() - m_waitingShown; }

    /// The text a cell shows.
    QString displayText(int queryRow, int column) const;
    /// The text a row's cell shows, from the row alone: safe on any thread while the row is not changed.
    static QString cellText(const ReportRow& row, int column);
    /// The column's distinct shown values over the fetched rows that the other columns' filters keep, in
    /// Turkish order (dates by time, grouped by day), blanks left out.
    QStringList distinctValues(int column) const;
    /// Whether any row that the other columns' filters keep has an empty (or a filled) value in column.
    bool hasEmptyValues(int column) const;
    bool hasFilledValues(int column) const;
    /// A filter that keeps the rows of one day of a date column ("05.06.2016" gives "05.06.2016%").
    static QString dayFilter(const QString& day) { return day + u'%'; }
    static bool isDateColumn(int column) { return column == 2 || column == 6 || column == 8; }

Q_SIGNALS:
    /// The visible rows were recomputed (after a filter change or new rows).
    void filterApplied();

private:
    void rebuild();
    void addRows(const std::vector<int>& positions);
    void refreshRow(int queryRow);
    void refilter(bool keepPlaces = false);
    void appendCell(int queryRow, int column, QStringView shown);
    /// The text a cell shows, without a string of its own where the row holds it already; scratch keeps
    /// the text of numbers and dates.
    static QStringView shownText(const ReportRow& row, int column, QString& scratch);
    /// Whether a row passes every active filter but the one of skipColumn.
    bool passes(int queryRow, int skipColumn = -1) const;
    QStringView folded(int queryRow, int column) const;
    void sortOrderOfRows();

    // Folded shown values per column in one buffer each; cell (row, column) is a slice of it.
    struct FoldedColumn
    {
        QString buffer;
        std::vector<quint32> start;
        std::vector<quint32> length;
    };

    ReportQuery* m_query = nullptr;
    std::array<FoldedColumn, kColumnCount> m_folded;
    QString m_scratch;
    std::array<ColumnFilter, kColumnCount> m_filters;
    std::vector<int> m_visible;
    std::vector<int> m_viewRowOf;
    /// Query rows in sort order (empty while sorting is off).
    std::vector<int> m_order;
    std::vector<char> m_waiting;
    int m_waitingShown = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace ruduzav
