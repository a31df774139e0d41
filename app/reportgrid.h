#pragma once

#include <QTableView>
#include <vector>

namespace ruduzav {

class FilterHeader;
class ReportListModel;

/// The report list cxGrid1: a read-only table view over the list model with the filter row in its header.
/// It keeps the view's current row and the query's current row together and reads "Kayıt Yok" when it
/// has no rows. Rows can be selected several at a time; a click on a caption sorts (ascending, descending,
/// off).
class ReportGrid : public QTableView
{
    Q_OBJECT

public:
    explicit ReportGrid(QWidget* parent = nullptr);

    static QString emptyText();
    /// The widest a column grows when it fits its contents after a search.
    static constexpr int kMaxFittedWidth = 320;
    /// Fitting a column reads this many rows from the first one shown, and lays out its few longest texts.
    static constexpr int kFitRows = 1000;
    static constexpr int kFitMeasured = 4;

    void setListModel(ReportListModel* model);
    ReportListModel* listModel() const { return m_model; }
    FilterHeader* filterHeader() const { return m_header; }

    /// Query rows of the selected view rows in view order; the current row alone when nothing is selected.
    std::vector<int> selectedQueryRows() const;
    /// Fits every column the clerk has not sized by hand to its caption and contents.
    void fitColumns();
    /// Whether the clerk has set a column's width (by dragging or from the remembered layout).
    bool isWidthSetByUser(int column) const;
    void setWidthSetByUser(int column, bool set);

Q_SIGNALS:
    /// A double-click on a row.
    void rowDoubleClicked();
    /// The selected rows changed.
    void selectionCountChanged(int count);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followQuery(int queryRow);
    /// A current row the clerk has not chosen is the first shown row, scrolled into view; false when the
    /// clerk chose the current row (or nothing is shown).
    bool placeFirstShownRow();
    void afterFilter();
    void setProgramWidth(int column, int width);

    ReportListModel* m_model = nullptr;
    FilterHeader* m_header = nullptr;
    bool m_syncing = false;
    bool m_following = false;
    bool m_programResize = false;
    std::vector<bool> m_userWidth;
};

} // namespace ruduzav
