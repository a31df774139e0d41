#include "app/glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace ruduzav {
namespace {

const QColor kInk(0, 60, 116);
const QColor kPaper(255, 255, 255);
const QColor kGreen(33, 161, 33);
const QColor kRed(196, 40, 40);

void drawPage(QPainter& p)
{
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(13.5, 5);
    page.lineTo(13.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawPath(page);
    p.drawLine(QPointF(10, 1.5), QPointF(10, 5));
    p.drawLine(QPointF(10, 5), QPointF(13.5, 5));
    p.setPen(QPen(QColor(120, 140, 170), 1));
    for (double y = 7.5; y < 13; y += 2) {
        p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
    }
}

} // namespace

QPixmap glyphPixmap(Glyph glyph, qreal devicePixelRatio)
{
    const int side = qRound(16 * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    case Glyph::Find:
        p.setPen(QPen(kInk, 2));
        p.setBrush(QColor(220, 235, 250));
        p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
        break;
    case Glyph::Clear:
        // An eraser lying across a line.
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(240, 150, 160));
        p.drawPolygon(QPolygonF({QPointF(2, 10), QPointF(8, 3), QPointF(14, 8), QPointF(8, 14)}));
        p.setBrush(kPaper);
        p.drawPolygon(QPolygonF({QPointF(2, 10), QPointF(5, 6.5), QPointF(11, 11.5), QPointF(8, 14)}));
        p.drawLine(QPointF(1, 15), QPointF(15, 15));
        break;
    case Glyph::Report:
        drawPage(p);
        break;
    case Glyph::SignedReport:
        drawPage(p);
        p.setPen(QPen(kRed, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(11, 11), 3.5, 3.5);
        p.setPen(QPen(kRed, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(9.3, 11), QPointF(10.6, 12.4), QPointF(12.8, 9.6)}));
        break;
    case Glyph::Deliver:
        p.setPen(QPen(kGreen, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
        break;
    }
    return pixmap;
}

QIcon moreItemsIcon(Qt::Orientation orientation)
{
    QIcon icon;
    for (const int width : {8, 16, 32}) {
        const int height = width * 5 / 8;
        QPixmap pixmap(orientation == Qt::Horizontal ? QSize(width, height) : QSize(height, width));
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        if (orientation == Qt::Vertical) {
            // Down the bar: the horizontal picture turned a quarter clockwise.
            p.translate(height, 0);
            p.rotate(90);
        }
        // Two chevrons in the grey of the style's own pictures, drawn on a 16 × 10 grid.
        const qreal scale = width / 16.0;
        p.scale(scale, scale);
        p.setPen(QPen(QColor(0x35, 0x36, 0x37), qMax(1.8, 1.2 / scale), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        for (const qreal left : {3.8, 9.8}) {
            p.drawPolyline(QPolygonF({QPointF(left, 0.3), QPointF(left + 3.4, 5), QPointF(left, 9.7)}));
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace ruduzav
