#include "app/reportgrid.h"

#include "app/filterheader.h"
#include "app/listcelldelegate.h"
#include "app/reportlistmodel.h"
#include "db/reportquery.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <array>

namespace ruduzav {

ReportGrid::ReportGrid(QWidget* parent) : QTableView(parent)
{
    m_header = new FilterHeader(this);
    setHorizontalHeader(m_header);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setItemDelegate(new ListCellDelegate(this));
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // One command clears every filter of the filter row, from anywhere in the window.
    auto* clearFilters = new QAction(QStringLiteral("Tüm Süzgeçleri &Temizle"), this);
    clearFilters->setObjectName(QStringLiteral("actSuzgecleriTemizle"));
    clearFilters->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    clearFilters->setShortcutContext(Qt::WindowShortcut);
    connect(clearFilters, &QAction::triggered, m_header, &FilterHeader::clearAllFilters);
    addAction(clearFilters);
    m_header->setSectionsMovable(true);
    m_header->setResizeContentsPrecision(500);
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical) {
        if (!m_programResize && logical >= 0 && logical < static_cast<int>(m_userWidth.size())) {
            m_userWidth[static_cast<size_t>(logical)] = true;
        }
    });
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
    m_userWidth.assign(ReportListModel::kColumnCount, false);
    m_header->setSortIndicatorShown(true);
    m_header->setSortIndicatorClearable(true);
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_header->setSectionsClickable(true);

    // The designed widths, widened where a caption would be cut (a face wider than the designed one).
    for (int c = 0; c < ReportListModel::kColumnCount; ++c) {
        const int width = ReportListModel::columns()[static_cast<size_t>(c)].width;
        setProgramWidth(c, qMax(width > 0 ? width : m_header->defaultSectionSize(), m_header->sectionSizeHint(c)));
    }
    ReportQuery* query = model->query();
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, query](const QModelIndex& current) {
        if (!m_syncing) {
            query->setCurrent(current.isValid() ? m_model->queryRow(current.row()) : -1);
        }
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Q_EMIT selectionCountChanged(static_cast<int>(selectionModel()->selectedRows().size())); });
    connect(query, &ReportQuery::currentChanged, this, &ReportGrid::followQuery);
    connect(model, &ReportListModel::filterApplied, this, &ReportGrid::afterFilter);
    connect(query, &ReportQuery::rowsReset, this, [this, query] {
        if (query->rowCount() > 0) {
            fitColumns();
        }
        // A new result starts at its first shown row.
        if (!query->isCurrentChosen()) {
            scrollToTop();
        }
    });
    connect(query, &ReportQuery::loadingChanged, this, [this](bool loading) {
        if (!loading) {
            fitColumns();
        }
    });
    connect(m_header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        m_model->sort(column, order);
        if (currentIndex().isValid()) {
            scrollTo(currentIndex());
        }
    });
    afterFilter();
}

void ReportGrid::setProgramWidth(int column, int width)
{
    m_programResize = true;
    setColumnWidth(column, width);
    m_programResize = false;
}

bool ReportGrid::isWidthSetByUser(int column) const
{
    return column >= 0 && column < static_cast<int>(m_userWidth.size()) && m_userWidth[static_cast<size_t>(column)];
}

void ReportGrid::setWidthSetByUser(int column, bool set)
{
    if (column >= 0 && column < static_cast<int>(m_userWidth.size())) {
        m_userWidth[static_cast<size_t>(column)] = set;
    }
}

void ReportGrid::fitColumns()
{
    // The rows from the first one shown on, as many as the view itself would measure; but only the few
    // longest texts of each column are laid out (laying out every cell of 1,000 rows held the window for
    // over 100 ms at the end of a large search).
    const int rows = m_model->rowCount();
    const int first = qMax(0, rowAt(0));
    const int last = qMin(rows, first + kFitRows);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int c = 0; c < ReportListModel::kColumnCount; ++c) {
        if (isWidthSetByUser(c)) {
            continue;
        }
        std::array<std::pair<qsizetype, int>, kFitMeasured> longest{};
        longest.fill({-1, -1});
        for (int r = first; r < last; ++r) {
            const qsizetype length = m_model->displayText(m_model->queryRow(r), c).size();
            if (length > longest.back().first) {
                longest.back() = {length, r};
                std::sort(longest.begin(), longest.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
            }
        }
        int widest = 0;
        for (const auto& [length, r] : longest) {
            if (r >= 0) {
                const QModelIndex index = m_model->index(r, c);
                widest = qMax(widest, itemDelegateForIndex(index)->sizeHint(option, index).width());
            }
        }
        if (showGrid() && widest > 0) {
            widest += 1;
        }
        const int fitted = qMax(m_header->sectionSizeHint(c), widest);
        setProgramWidth(c, qMin(fitted, kMaxFittedWidth));
    }
}

std::vector<int> ReportGrid::selectedQueryRows() const
{
    std::vector<int> rows;
    QModelIndexList selected = selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : selected) {
        const int r = m_model->queryRow(index.row());
        if (r >= 0) {
            rows.push_back(r);
        }
    }
    if (rows.empty() && m_model->query()->currentIndex() >= 0 &&
        m_model->viewRow(m_model->query()->currentIndex()) >= 0) {
        rows.push_back(m_model->query()->currentIndex());
    }
    return rows;
}

bool ReportGrid::placeFirstShownRow()
{
    ReportQuery* query = m_model->query();
    if (query->isCurrentChosen() || m_model->rowCount() == 0) {
        return false;
    }
    const int first = m_model->queryRow(0);
    if (query->currentIndex() != first) {
        // followQuery runs again for it. Only then the list scrolls to it: rows arriving while the clerk
        // scrolls through a result still being read leave the scroll bar where it is.
        query->placeCurrent(first);
        scrollTo(m_model->index(0, qMax(0, currentIndex().column())));
    }
    return true;
}

void ReportGrid::followQuery(int queryRow)
{
    // Until the clerk chooses a row, a new result's current row is the first one shown, in the list's order.
    if (!m_following && m_model->rowCount() > 0 && !m_model->query()->isCurrentChosen() &&
        queryRow != m_model->queryRow(0)) {
        m_following = true;
        placeFirstShownRow();
        m_following = false;
        return;
    }
    const int v = m_model->viewRow(queryRow);
    m_syncing = true;
    if (v < 0) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else if (currentIndex().row() != v) {
        const QModelIndex index = m_model->index(v, qMax(0, currentIndex().column()));
        const QItemSelection chosen = selectionModel()->selection();
        if (chosen.size() > 1 || (chosen.size() == 1 && chosen.first().height() > 1)) {
            // Several chosen rows stay chosen while the current row moves (a filter hid the current one).
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        } else {
            setCurrentIndex(index);
        }
    }
    m_syncing = false;
}

void ReportGrid::afterFilter()
{
    ReportQuery* query = m_model->query();
    // A current row the filter hides is no longer current: the first shown row takes its place.
    if (!placeFirstShownRow() && m_model->viewRow(query->currentIndex()) < 0) {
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

void ReportGrid::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    // A row the clerk points at while a search still reads stays the current one.
    if (m_model && indexAt(event->position().toPoint()).isValid()) {
        m_model->query()->keepCurrent();
    }
}

void ReportGrid::keyPressEvent(QKeyEvent* event)
{
    QTableView::keyPressEvent(event);
    if (m_model && currentIndex().isValid()) {
        m_model->query()->keepCurrent();
    }
}

void ReportGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Only a row prints; the empty area and the captions do not.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
        Q_EMIT rowDoubleClicked();
    }
}

} // namespace ruduzav
