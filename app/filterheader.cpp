#include "app/filterheader.h"

#include "app/reportlistmodel.h"
#include "app/rowfilter.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>

namespace ruduzav {
namespace {

constexpr int kButtonWidth = 16;
const QString kAllValues = QStringLiteral("(Tümü)");

/// The value list of a header section. It is a child of the window, laid over the list, not a popup window:
/// a popup grabs the pointer, and under a window manager a click outside it was swallowed while the list
/// stayed open. Here a press anywhere else closes the list and still acts where it lands (a row is chosen,
/// a button clicks); a press on the section's own drop-down button only closes it. Escape, the focus moving
/// elsewhere and the window losing activation, moving or changing size close it too.
class FilterDropDown : public QListWidget
{
public:
    FilterDropDown(FilterHeader* header, int column, QWidget* window)
        : QListWidget(window), m_header(header), m_column(column), m_window(window)
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now != this && !isAncestorOf(now)) {
                close();
            }
        });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            event->accept();
            return;
        }
        QListWidget::keyPressEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || !widget->isWidgetType() || widget == this || isAncestorOf(widget)) {
                break;
            }
            close();
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_header && widget == m_header->viewport() &&
                m_header->dropDownButtonRect(m_column).contains(mouse->position().toPoint())) {
                return true; // the button that opened the list closes it
            }
            break;
        }
        case QEvent::WindowDeactivate:
        case QEvent::Move:
        case QEvent::Resize:
            if (watched == m_window) {
                close();
            }
            break;
        default:
            break;
        }
        return QListWidget::eventFilter(watched, event);
    }

private:
    QPointer<FilterHeader> m_header;
    int m_column;
    QWidget* m_window;
};

} // namespace

FilterHeader::FilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("cxGrid1DBTableView1Header"));
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setStretchLastSection(false);

    m_typingTimer = new QTimer(this);
    m_typingTimer->setSingleShot(true);
    m_typingTimer->setInterval(kTypingDelayMs);
    connect(m_typingTimer, &QTimer::timeout, this, &FilterHeader::applyPendingFilters);

    m_placeholder = new QLabel(placeholderText(), this);
    m_placeholder->setObjectName(QStringLiteral("filterPlaceholder"));
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setStyleSheet(QStringLiteral("QLabel { color: gray; background: white; padding-left: 3px; }"));

    connect(this, &QHeaderView::sectionResized, this, &FilterHeader::placeEdits);
    connect(this, &QHeaderView::sectionMoved, this, &FilterHeader::placeEdits);
    if (auto* view = qobject_cast<QAbstractScrollArea*>(parent)) {
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FilterHeader::placeEdits);
    }
}

QString FilterHeader::placeholderText()
{
    return QStringLiteral("Aranacak Değeri Giriniz");
}

void FilterHeader::setListModel(ReportListModel* model)
{
    m_model = model;
    qDeleteAll(m_edits);
    m_edits.clear();
    m_pending.clear();
    const int count = model ? model->columnCount() : 0;
    for (int c = 0; c < count; ++c) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("filter%1").arg(c));
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: 0; border-right: 1px solid #d0d0d0; "
                                           "background: white; }"));
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this, c] {
            m_pending[c] = true;
            m_typingTimer->start();
            updatePlaceholder();
        });
        // Enter applies at once, without waiting for the pause.
        connect(edit, &QLineEdit::returnPressed, this, &FilterHeader::applyPendingFilters);
        m_edits << edit;
        m_pending << false;
        edit->show();
    }
    m_placeholder->raise();
    updateGeometries();
    updatePlaceholder();
}

int FilterHeader::editHeight() const
{
    return m_edits.isEmpty() ? 0 : m_edits.first()->sizeHint().height();
}

QSize FilterHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(size.height() + editHeight());
    return size;
}

void FilterHeader::updateGeometries()
{
    setViewportMargins(0, 0, 0, editHeight());
    QHeaderView::updateGeometries();
    placeEdits();
}

void FilterHeader::placeEdits()
{
    const int top = viewport()->geometry().bottom() + 1;
    const int height = editHeight();
    int right = 0;
    for (int c = 0; c < m_edits.size(); ++c) {
        QLineEdit* edit = m_edits[c];
        if (isSectionHidden(c)) {
            edit->hide();
            continue;
        }
        const int x = sectionViewportPosition(c) + viewport()->geometry().left();
        edit->setGeometry(x, top, sectionSize(c), height);
        edit->show();
        right = qMax(right, x + sectionSize(c));
    }
    m_placeholder->setGeometry(0, top, qMax(right, width()), height);
}

bool FilterHeader::isPlaceholderShown() const
{
    return m_placeholder->isVisible();
}

void FilterHeader::updatePlaceholder()
{
    bool show = !m_edits.isEmpty();
    for (QLineEdit* edit : m_edits) {
        if (!edit->text().isEmpty() || edit->hasFocus()) {
            show = false;
            break;
        }
    }
    m_placeholder->setVisible(show);
}

bool FilterHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Let the event reach the field first so hasFocus() is current.
        QTimer::singleShot(0, this, &FilterHeader::updatePlaceholder);
    }
    return QHeaderView::eventFilter(watched, event);
}

void FilterHeader::setFilterText(int column, const QString& text, bool exact)
{
    if (column < 0 || column >= m_edits.size()) {
        return;
    }
    m_edits[column]->setText(text);
    m_pending[column] = false;
    if (m_model) {
        m_model->setFilterText(column, text, exact);
    }
    updatePlaceholder();
    viewport()->update();
}

void FilterHeader::clearAllFilters()
{
    m_typingTimer->stop();
    for (int c = 0; c < m_edits.size(); ++c) {
        m_edits[c]->clear();
        m_pending[c] = false;
    }
    if (m_model) {
        m_model->clearFilters();
    }
    updatePlaceholder();
    viewport()->update();
}

void FilterHeader::applyPendingFilters()
{
    m_typingTimer->stop();
    for (int c = 0; c < m_edits.size(); ++c) {
        if (m_pending[c]) {
            m_pending[c] = false;
            if (m_model) {
                m_model->setFilterText(c, m_edits[c]->text());
            }
        }
    }
    viewport()->update();
}

QListWidget* FilterHeader::dropDown() const
{
    return m_dropDown.data();
}

int FilterHeader::gripWidth() const
{
    return style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this) + 1;
}

QRect FilterHeader::buttonRect(const QRect& section) const
{
    // The button stands left of the resize grip, so dragging a border never opens the list.
    const int grip = gripWidth();
    const int bw = qMax(0, qMin(kButtonWidth, section.width() - 2 * grip));
    return QRect(section.right() - grip - bw + 1, section.top(), bw, section.height());
}

QRect FilterHeader::dropDownButtonRect(int logicalIndex) const
{
    return buttonRect(QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), viewport()->height()));
}

bool FilterHeader::isOnGrip(const QPoint& pos) const
{
    const int logical = logicalIndexAt(pos);
    if (logical < 0) {
        return false;
    }
    const int left = sectionViewportPosition(logical);
    const int right = left + sectionSize(logical);
    const int grip = gripWidth();
    return pos.x() >= right - grip || (pos.x() < left + grip && visualIndex(logical) > 0);
}

QSize FilterHeader::sectionSizeFromContents(int logicalIndex) const
{
    // Room for the caption, the drop-down button and the grip. The caption is laid out again each time the
    // header's size is asked, a dozen times while the window is built; its size changes only with the
    // caption, the font, the style and whether a sort arrow is shown.
    if (logicalIndex >= static_cast<int>(m_captionSizes.size())) {
        m_captionSizes.resize(static_cast<size_t>(logicalIndex) + 1);
    }
    CaptionSize& known = m_captionSizes[static_cast<size_t>(logicalIndex)];
    const QString caption = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    if (known.size.isEmpty() || known.caption != caption || known.font != font() || known.style != style() ||
        known.sortIndicator != isSortIndicatorShown()) {
        known = {caption, font(), style(), isSortIndicatorShown(), QHeaderView::sectionSizeFromContents(logicalIndex)};
    }
    QSize size = known.size;
    size.rwidth() += kButtonWidth + gripWidth() + 2;
    return size;
}

void FilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid()) {
        return;
    }
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const QRect button = buttonRect(rect);
    const int bw = rect.right() - button.left() + 1;
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    // The caption and the sort arrow keep clear of the drop-down button.
    QStyleOptionHeader beside = option;
    beside.rect = rect.adjusted(0, 0, -bw, 0);
    QStyleOptionHeader label = option;
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this).adjusted(0, 0, -bw, 0);
    if (option.sortIndicator != QStyleOptionHeader::None) {
        // The sort arrow: a shaft with a head, unlike the drop-down button's solid triangle beside it.
        const QRect place = style()->subElementRect(QStyle::SE_HeaderArrow, &beside, this);
        const QPointF c = QRectF(place).center();
        const bool up = sortIndicatorOrder() == Qt::AscendingOrder; // up: A to Z, oldest first
        const double tip = up ? c.y() - 5 : c.y() + 5;
        const double tail = up ? c.y() + 5 : c.y() - 5;
        const double head = up ? tip + 3.5 : tip - 3.5;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(0, 60, 116), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawLine(QPointF(c.x(), tail), QPointF(c.x(), tip));
        painter->drawLine(QPointF(c.x() - 3, head), QPointF(c.x(), tip));
        painter->drawLine(QPointF(c.x() + 3, head), QPointF(c.x(), tip));
        label.rect.setRight(qMin(label.rect.right(), place.left() - 2));
    }
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->restore();

    if (button.width() < 8) {
        return;
    }
    const bool active = m_model && m_model->hasFilter(logicalIndex);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(active ? QColor(0, 60, 116) : QColor(110, 110, 110));
    const QPointF c = QRectF(button).center();
    QPainterPath arrow;
    arrow.moveTo(c.x() - 4, c.y() - 2);
    arrow.lineTo(c.x() + 4, c.y() - 2);
    arrow.lineTo(c.x(), c.y() + 3);
    arrow.closeSubpath();
    painter->drawPath(arrow);
    painter->restore();
}

void FilterHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        const int logical = logicalIndexAt(pos);
        // The sort before this press and before the one before it: a double-click puts back the sort from
        // before its first click (whose release sorted).
        m_sortBeforePreviousClick = m_sortBeforeClick;
        m_sortBeforeClick = {sortIndicatorSection(), sortIndicatorOrder()};
        m_lastPressAt = event->timestamp();
        if (logical >= 0 && !isOnGrip(pos) && dropDownButtonRect(logical).contains(pos)) {
            showDropDown(logical);
            event->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void FilterHeader::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    if (m_restoreSort) {
        m_restoreSort = false;
        restoreSortBeforeClick();
    }
}

void FilterHeader::restoreSortBeforeClick()
{
    if (m_sortBeforeClick.first != sortIndicatorSection() || m_sortBeforeClick.second != sortIndicatorOrder()) {
        setSortIndicator(m_sortBeforeClick.first, m_sortBeforeClick.second);
    }
}

void FilterHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Quick clicks on a drop-down button (closing the list, then opening it again) open it again.
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        const int column = logicalIndexAt(at);
        if (column >= 0 && !isOnGrip(at) && dropDownButtonRect(column).contains(at)) {
            showDropDown(column);
            event->accept();
            return;
        }
    }
    // On a border the header fits the column itself; elsewhere on a caption the column under it fits.
    const QPoint pos = event->position().toPoint();
    const int logical = logicalIndexAt(pos);
    if (event->button() == Qt::LeftButton && logical >= 0 && !isOnGrip(pos) &&
        !dropDownButtonRect(logical).contains(pos)) {
        Q_EMIT sectionHandleDoubleClicked(logical);
        // A double-click only fits: the sort its first click changed goes back, once its last release (which
        // the header takes for another click) is through. Its second press came as a press of its own too
        // (same time) where the window system sends one.
        if (event->timestamp() == m_lastPressAt) {
            m_sortBeforeClick = m_sortBeforePreviousClick;
        }
        m_restoreSort = true;
        restoreSortBeforeClick();
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

QListWidget* FilterHeader::showDropDown(int column)
{
    if (!m_model || column < 0 || column >= m_model->columnCount()) {
        return nullptr;
    }
    applyPendingFilters();
    if (m_dropDown) {
        m_dropDown->close();
        m_dropDown->deleteLater();
    }
    auto* list = new FilterDropDown(this, column, window());
    m_dropDown = list;
    list->setObjectName(QStringLiteral("filterDropDown"));
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setUniformItemSizes(true);
    list->setFont(font());
    list->setFrameShape(QFrame::Box);
    list->addItem(kAllValues);
    // Empty and filled rows as entries of their own where the column has both.
    if (m_model->hasEmptyValues(column)) {
        list->addItem(ColumnFilter::emptyText());
        if (m_model->hasFilledValues(column)) {
            list->addItem(ColumnFilter::filledText());
        }
    }
    list->addItems(m_model->distinctValues(column));
    const bool dateColumn = ReportListModel::isDateColumn(column);
    QString current = m_model->filterText(column);
    if (dateColumn && current.endsWith(u'%')) {
        current.chop(1);
    }
    const QList<QListWidgetItem*> selected = list->findItems(current, Qt::MatchExactly);
    list->setCurrentItem(current.isEmpty() || selected.isEmpty() ? list->item(0) : selected.first());
    connect(list, &QListWidget::itemClicked, this, [this, column, list, dateColumn](QListWidgetItem* item) {
        const bool all = list->row(item) == 0;
        const QString text = item->text();
        const bool presence = text == ColumnFilter::emptyText() || text == ColumnFilter::filledText();
        list->close();
        if (all) {
            setFilterText(column, QString());
        } else if (dateColumn && !presence) {
            // A day of a date column keeps every time of that day.
            setFilterText(column, ReportListModel::dayFilter(text));
        } else {
            setFilterText(column, text, true);
        }
    });
    connect(list, &QListWidget::itemActivated, list, &QListWidget::itemClicked);

    // Under the section, inside the window: as wide as the section (at least 160 px), up to 15 rows.
    QWidget* window = this->window();
    const QPoint below = viewport()->mapTo(window, QPoint(sectionViewportPosition(column), viewport()->height()));
    const int width = qMin(qMax(sectionSize(column), 160), window->width());
    const int rowHeight = qMax(list->sizeHintForRow(0), 16);
    const int frame = 2 * list->frameWidth() + 2;
    const int room = qMax(rowHeight + frame, window->height() - below.y());
    const int height = qMin(qMin(list->count(), 15) * rowHeight + frame, room);
    const int x = qBound(0, below.x(), qMax(0, window->width() - width));
    list->setGeometry(QRect(QPoint(x, below.y()), QSize(width, height)));
    list->raise();
    list->show();
    list->setFocus();
    return list;
}

} // namespace ruduzav
