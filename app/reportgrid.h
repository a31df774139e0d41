#pragma once

#include <QTableView>

namespace ruduzav {

class FilterHeader;
class ReportListModel;

/// The report list cxGrid1: a read-only table view over the list model with the filter row in its header.
/// It keeps the view's current row and the query's current row together and reads "Kayıt Yok" when it
/// has no rows.
class ReportGrid : public QTableView
{
    Q_OBJECT

public:
    explicit ReportGrid(QWidget* parent = nullptr);

    static QString emptyText();

    void setListModel(ReportListModel* model);
    ReportListModel* listModel() const { return m_model; }
    FilterHeader* filterHeader() const { return m_header; }

Q_SIGNALS:
    /// A double-click anywhere on the view: rows, column headers or the empty area.
    void viewDoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void followQuery(int queryRow);
    void afterFilter();

    ReportListModel* m_model = nullptr;
    FilterHeader* m_header = nullptr;
    bool m_syncing = false;
};

} // namespace ruduzav
