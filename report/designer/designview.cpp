#include "report/designer/designview.h"

#include "report/designer/designscene.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace ruduzav::report {

DesignView::DesignView(DesignScene* scene, QWidget* parent) : QGraphicsView(scene, parent)
{
    setObjectName(QStringLiteral("tasarimAlani"));
    setDragMode(QGraphicsView::RubberBandDrag);
    // Objects wholly inside the rubber band: a box drawn behind a group of texts is not picked with them.
    setRubberBandSelectionMode(Qt::ContainsItemShape);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
    setAcceptDrops(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setZoom(1.0);
}

DesignScene* DesignView::designScene() const
{
    return static_cast<DesignScene*>(scene());
}

void DesignView::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    // Scene units are 1/96 inch: 100 % shows the paper at its real size on this screen.
    const double scale = m_zoom * logicalDpiX() / 96.0;
    setTransform(QTransform::fromScale(scale, scale));
    Q_EMIT zoomChanged(m_zoom);
    Q_EMIT viewportMoved();
}

void DesignView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const double factor = event->angleDelta().y() > 0 ? 1.25 : 0.8;
        setZoom(m_zoom * factor);
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void DesignView::keyPressEvent(QKeyEvent* event)
{
    if (designScene()->handleKey(event)) {
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void DesignView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    Q_EMIT viewportMoved();
}

void DesignView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    Q_EMIT viewportMoved();
}

Ruler::Ruler(Qt::Orientation orientation, DesignView* view, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_view(view)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("cetvelYatay") : QStringLiteral("cetvelDikey"));
    connect(view, &DesignView::viewportMoved, this, qOverload<>(&QWidget::update));
    if (orientation == Qt::Horizontal) {
        setFixedHeight(sizeHint().height());
    } else {
        setFixedWidth(sizeHint().width());
    }
}

QSize Ruler::sizeHint() const
{
    return QSize(22, 22);
}

void Ruler::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF3, 0xF4, 0xF6));
    painter.setPen(QColor(0x8A, 0x90, 0x9A));
    const bool horizontal = m_orientation == Qt::Horizontal;
    if (horizontal) {
        painter.drawLine(0, height() - 1, width(), height() - 1);
    } else {
        painter.drawLine(width() - 1, 0, width() - 1, height());
    }
    DesignScene* scene = m_view->designScene();
    if (!scene || !scene->page()) {
        return;
    }
    // Where the printable area's corner is on this ruler, and how many ruler pixels one mm takes.
    const QPoint origin = m_view->mapFromScene(scene->printableOrigin());
    const QPoint shift =
        m_view->viewport()->mapTo(this->parentWidget(), QPoint(0, 0)) - this->mapTo(this->parentWidget(), QPoint(0, 0));
    const double zero = horizontal ? origin.x() + shift.x() : origin.y() + shift.y();
    const double perMm = kPxPerMm * m_view->transform().m11();
    const int length = horizontal ? width() : height();
    int labelEvery = 10;
    while (labelEvery * perMm < 40) {
        labelEvery *= 2;
    }
    const int tickEvery = perMm < 2.5 ? (perMm < 1.0 ? 10 : 5) : 1;
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const int first = int(std::floor(-zero / perMm));
    const int last = int(std::ceil((length - zero) / perMm));
    for (int mm = first - (first % tickEvery); mm <= last; mm += tickEvery) {
        const double at = zero + mm * perMm;
        if (at < 0 || at > length) {
            continue;
        }
        const int size = mm % 10 == 0 ? 10 : (mm % 5 == 0 ? 6 : 3);
        const int thick = horizontal ? height() : width();
        if (horizontal) {
            painter.drawLine(QPointF(at, thick - 1), QPointF(at, thick - 1 - size));
        } else {
            painter.drawLine(QPointF(thick - 1, at), QPointF(thick - 1 - size, at));
        }
        if (mm % labelEvery == 0) {
            const QString label = QString::number(mm);
            if (horizontal) {
                painter.drawText(QPointF(at + 2, 9), label);
            } else {
                painter.drawText(QRectF(0, at + 1, thick - 4, 10), Qt::AlignLeft | Qt::AlignTop, label);
            }
        }
    }
}

} // namespace ruduzav::report
