#include "app/hotspotsplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace ruduzav {

HotSpotSplitter::HotSpotSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {}

QSplitterHandle* HotSpotSplitter::createHandle()
{
    return new HotSpotHandle(orientation(), this);
}

QRect HotSpotSplitter::hotSpotRect() const
{
    const auto* bar = count() > 1 ? qobject_cast<HotSpotHandle*>(handle(1)) : nullptr;
    return bar ? bar->hotSpot() : QRect();
}

bool HotSpotSplitter::isCollapsed() const
{
    return count() > 1 && sizes().value(0) == 0;
}

void HotSpotSplitter::toggleCollapsed()
{
    if (count() < 2) {
        return;
    }
    const QList<int> now = sizes();
    int total = 0;
    for (const int size : now) {
        total += size;
    }
    if (now.value(0) > 0) {
        m_sizesBeforeCollapse = now;
        QList<int> collapsed(now.size(), 0);
        collapsed[1] = total;
        setSizes(collapsed);
    } else if (m_sizesBeforeCollapse.size() == now.size()) {
        setSizes(m_sizesBeforeCollapse);
    } else {
        // Collapsed by a drag or a kept layout: both panes come back at the half.
        QList<int> halves(now.size(), 0);
        halves[0] = total / 2;
        halves[1] = total - total / 2;
        setSizes(halves);
    }
}

HotSpotHandle::HotSpotHandle(Qt::Orientation orientation, HotSpotSplitter* parent)
    : QSplitterHandle(orientation, parent)
{
    setMouseTracking(true);
}

QRect HotSpotHandle::hotSpot() const
{
    const bool across = orientation() == Qt::Horizontal;
    const int length = across ? height() : width();
    const int spot = qMin(60, length);
    const int start = (length - spot) / 2;
    return across ? QRect(0, start, width(), spot) : QRect(start, 0, spot, height());
}

void HotSpotHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const QRect spot = hotSpot();
    painter.fillRect(spot, palette().color(QPalette::Mid));
    // An arrow towards the pane the click collapses, or back out of it when it is collapsed.
    const auto* owner = static_cast<HotSpotSplitter*>(splitter());
    const bool collapsed = owner->isCollapsed();
    const QPoint c = spot.center();
    QPolygon arrow;
    if (orientation() == Qt::Horizontal) {
        arrow = collapsed ? QPolygon({c + QPoint(-2, -4), c + QPoint(-2, 4), c + QPoint(2, 0)})
                          : QPolygon({c + QPoint(2, -4), c + QPoint(2, 4), c + QPoint(-2, 0)});
    } else {
        arrow = collapsed ? QPolygon({c + QPoint(-4, -2), c + QPoint(4, -2), c + QPoint(0, 2)})
                          : QPolygon({c + QPoint(-4, 2), c + QPoint(4, 2), c + QPoint(0, -2)});
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::ButtonText));
    painter.drawPolygon(arrow);
}

void HotSpotHandle::mousePressEvent(QMouseEvent* event)
{
    m_pressedOnHotSpot = event->button() == Qt::LeftButton && hotSpot().contains(event->position().toPoint());
    if (m_pressedOnHotSpot) {
        event->accept();
        return;
    }
    QSplitterHandle::mousePressEvent(event);
}

void HotSpotHandle::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(hotSpot().contains(event->position().toPoint())
                  ? Qt::PointingHandCursor
                  : (orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor));
    if (m_pressedOnHotSpot) {
        event->accept();
        return;
    }
    QSplitterHandle::mouseMoveEvent(event);
}

void HotSpotHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressedOnHotSpot && event->button() == Qt::LeftButton) {
        m_pressedOnHotSpot = false;
        if (hotSpot().contains(event->position().toPoint())) {
            static_cast<HotSpotSplitter*>(splitter())->toggleCollapsed();
            update();
        }
        event->accept();
        return;
    }
    QSplitterHandle::mouseReleaseEvent(event);
}

} // namespace ruduzav
