#include "app/filterheader.h"

#include "app/reportlistmodel.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>

namespace ruduzav {
namespace {

constexpr int kButtonWidth = 16;
const QString kAllValues = QStringLiteral("(Tümü)");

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

QRect FilterHeader::dropDownButtonRect(int logicalIndex) const
{
    const int x = sectionViewportPosition(logicalIndex);
    const int w = sectionSize(logicalIndex);
    const int bw = qMin(kButtonWidth, w);
    return QRect(x + w - bw, 0, bw, viewport()->height());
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
    const int bw = qMin(kButtonWidth, rect.width());
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    // The caption keeps clear of the drop-down button.
    QStyleOptionHeader label = option;
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this).adjusted(0, 0, -bw, 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->restore();

    const QRect button(rect.right() - bw + 1, rect.top(), bw, rect.height());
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
        const int logical = logicalIndexAt(event->position().toPoint());
        if (logical >= 0 && dropDownButtonRect(logical).contains(event->position().toPoint())) {
            showDropDown(logical);
            event->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void FilterHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    QHeaderView::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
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
    auto* list = new QListWidget(this);
    m_dropDown = list;
    list->setObjectName(QStringLiteral("filterDropDown"));
    list->setWindowFlags(Qt::Popup);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setUniformItemSizes(true);
    // A popup is a window of its own and would take the application's font instead of the list's.
    list->setFont(font());
    list->addItem(kAllValues);
    list->addItems(m_model->distinctValues(column));
    const QString current = m_model->filterText(column);
    const QList<QListWidgetItem*> selected = list->findItems(current, Qt::MatchExactly);
    list->setCurrentItem(current.isEmpty() || selected.isEmpty() ? list->item(0) : selected.first());
    connect(list, &QListWidget::itemClicked, this, [this, column, list](QListWidgetItem* item) {
        const bool all = list->row(item) == 0;
        const QString value = all ? QString() : item->text();
        list->close();
        setFilterText(column, value, !all);
    });
    connect(list, &QListWidget::itemActivated, list, &QListWidget::itemClicked);

    const int x = sectionViewportPosition(column);
    QPoint below = viewport()->mapToGlobal(QPoint(x, viewport()->height()));
    const int width = qMax(sectionSize(column), 160);
    const int rows = qMin(list->count(), 15);
    const int height = rows * qMax(list->sizeHintForRow(0), 16) + 2 * list->frameWidth() + 2;
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        below.setX(qBound(area.left(), below.x(), qMax(area.left(), area.right() - width)));
    }
    list->setGeometry(QRect(below, QSize(width, height)));
    list->show();
    list->setFocus();
    return list;
}

} // namespace ruduzav
