#include "app/reportgrid.h"

#include "app/filterheader.h"
#include "app/reportlistmodel.h"
#include "db/reportquery.h"

#include <QHeaderView>
#include <QPainter>

namespace ruduzav {

ReportGrid::ReportGrid(QWidget* parent) : QTableView(parent)
{
    m_header = new FilterHeader(this);
    setHorizontalHeader(m_header);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(m_header, &FilterHeader::doubleClicked, this, &ReportGrid::viewDoubleClicked);
}

QString ReportGrid::emptyText()
{
    return QStringLiteral("Kayıt Yok");
}

void ReportGrid::setListModel(ReportListModel* model)
{
    m_model = model;
    setModel(model);
    m_header->setListModel(model);
    for (int c = 0; c < ReportListModel::kColumnCount; ++c) {
        const int width = ReportListModel::columns()[static_cast<size_t>(c)].width;
        if (width > 0) {
            setColumnWidth(c, width);
        }
    }
    ReportQuery* query = model->query();
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, query](const QModelIndex& current) {
        if (!m_syncing) {
            query->setCurrent(current.isValid() ? m_model->queryRow(current.row()) : -1);
        }
    });
    connect(query, &ReportQuery::currentChanged, this, &ReportGrid::followQuery);
    connect(model, &ReportListModel::filterApplied, this, &ReportGrid::afterFilter);
    afterFilter();
}

void ReportGrid::followQuery(int queryRow)
{
    const int v = m_model->viewRow(queryRow);
    m_syncing = true;
    if (v < 0) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else if (currentIndex().row() != v) {
        setCurrentIndex(m_model->index(v, qMax(0, currentIndex().column())));
    }
    m_syncing = false;
}

void ReportGrid::afterFilter()
{
    ReportQuery* query = m_model->query();
    // A current row the filter hides is no longer current: the first shown row takes its place.
    if (m_model->viewRow(query->currentIndex()) < 0) {
        query->setCurrent(m_model->queryRow(0));
    }
    followQuery(query->currentIndex());
    viewport()->update();
}

void ReportGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!m_model || m_model->rowCount() == 0) {
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        const QRect area = viewport()->rect().adjusted(0, 8, 0, 0);
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, emptyText());
    }
}

void ReportGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    Q_EMIT viewDoubleClicked();
}

} // namespace ruduzav
