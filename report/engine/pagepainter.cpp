#include "report/engine/pagepainter.h"

#include "report/engine/richtext.h"
#include "report/engine/textblock.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace ruduzav::report {

namespace {

QPen makePen(const PenSpec& style)
{
    QPen pen(style.color);
    pen.setWidthF(std::max(style.widthMm * kUnitsPerMm, 0.0));
    pen.setStyle(style.style);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QRectF units(const QRectF& mm)
{
    return QRectF(mm.left() * kUnitsPerMm, mm.top() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm);
}

QPointF units(const QPointF& mm)
{
    return mm * kUnitsPerMm;
}

// Fills r (painting units) with the item's background: its colour, or its gradient.
void paintFill(QPainter* painter, const QRectF& r, const PageItem& item)
{
    if (!item.fill.isValid()) {
        return;
    }
    const GradientSpec& g = item.gradient;
    if (!g.endColor.isValid() || r.isEmpty()) {
        painter->fillRect(r, item.fill);
        return;
    }
    using Style = GradientSpec::Style;
    switch (g.style) {
    case Style::Horizontal:
    case Style::Vertical:
    case Style::VertCenter:
    case Style::HorizCenter: {
        const bool across = g.style == Style::Horizontal || g.style == Style::HorizCenter;
        QLinearGradient linear(r.topLeft(), across ? r.topRight() : r.bottomLeft());
        linear.setColorAt(0, item.fill);
        if (g.style == Style::VertCenter || g.style == Style::HorizCenter) {
            // From both edges to the middle.
            linear.setColorAt(0.5, g.endColor);
            linear.setColorAt(1, item.fill);
        } else {
            linear.setColorAt(1, g.endColor);
        }
        painter->fillRect(r, QBrush(linear));
        break;
    }
    case Style::Elliptic: {
        // From the box's edges (and beyond, in its corners) to the end colour at its centre.
        QRadialGradient radial(QPointF(0, 0), 1.0);
        radial.setColorAt(0, g.endColor);
        radial.setColorAt(1, item.fill);
        QBrush brush(radial);
        QTransform transform;
        transform.translate(r.center().x(), r.center().y());
        transform.scale(r.width() / 2, r.height() / 2);
        brush.setTransform(transform);
        painter->fillRect(r, brush);
        break;
    }
    case Style::Rectangle: {
        // Nested rectangles: each side's quarter runs from its edge to the centre.
        const QPointF c = r.center();
        const QPointF corners[] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
        const QPointF edges[] = {QPointF(c.x(), r.top()), QPointF(r.right(), c.y()), QPointF(c.x(), r.bottom()),
                                 QPointF(r.left(), c.y())};
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setRenderHint(QPainter::Antialiasing, false);
        for (int side = 0; side < 4; ++side) {
            const QPointF edge = edges[side];
            const QPointF toCentre = side % 2 == 0 ? QPointF(edge.x(), c.y()) : QPointF(c.x(), edge.y());
            QLinearGradient linear(edge, toCentre);
            linear.setColorAt(0, item.fill);
            linear.setColorAt(1, g.endColor);
            painter->setBrush(QBrush(linear));
            painter->drawPolygon(QPolygonF({corners[side], corners[(side + 1) % 4], c}));
        }
        painter->restore();
        break;
    }
    }
}

// A frame whose sides each have their own pen; a double side is two lines a width apart.
void drawSides(QPainter* painter, const PageItem& item)
{
    const QRectF r = units(item.rect);
    const QLineF sides[] = {QLineF(r.topLeft(), r.bottomLeft()), QLineF(r.topRight(), r.bottomRight()),
                            QLineF(r.topLeft(), r.topRight()), QLineF(r.bottomLeft(), r.bottomRight())};
    // Outward from the box for each side: the second line of a double side goes inward.
    const QPointF inward[] = {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)};
    painter->setBrush(Qt::NoBrush);
    for (int side = 0; side < 4; ++side) {
        if (!(item.frameSides & (1 << side))) {
            continue;
        }
        PenSpec style = item.sidePens[size_t(side)];
        if (style.widthMm <= 0) {
            style.widthMm = 1.0 / kPxPerMm;
        }
        painter->setPen(makePen(style));
        painter->drawLine(sides[side]);
        if (style.doubleLine) {
            const double gap = style.widthMm * 2 * kUnitsPerMm;
            painter->drawLine(sides[side].translated(inward[side] * gap));
        }
    }
}

void drawFrame(QPainter* painter, const PageItem& item)
{
    if (!item.frameSides) {
        return;
    }
    if (item.sidePens.size() == 4) {
        drawSides(painter, item);
        return;
    }
    PenSpec style = item.pen;
    if (style.widthMm <= 0) {
        style.widthMm = 1.0 / kPxPerMm;
    }
    painter->setPen(makePen(style));
    painter->setBrush(Qt::NoBrush);
    const QRectF r = units(item.rect);
    if (item.frameSides & 1) {
        painter->drawLine(r.topLeft(), r.bottomLeft());
    }
    if (item.frameSides & 2) {
        painter->drawLine(r.topRight(), r.bottomRight());
    }
    if (item.frameSides & 4) {
        painter->drawLine(r.topLeft(), r.topRight());
    }
    if (item.frameSides & 8) {
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    }
}

void drawShape(QPainter* painter, const PageItem& item)
{
    const QRectF r = units(item.rect);
    const bool outline = item.frameSides == 0 && item.pen.widthMm > 0;
    if (item.gradient.endColor.isValid() && item.fill.isValid()) {
        // The gradient fills the shape's outline; the outline itself is drawn over it below.
        QPainterPath path;
        switch (item.shape) {
        case ShapeKind::RoundRectangle:
            path.addRoundedRect(r, item.cornerMm * kUnitsPerMm, item.cornerMm * kUnitsPerMm);
            break;
        case ShapeKind::Ellipse:
            path.addEllipse(r);
            break;
        default:
            path.addRect(r);
            break;
        }
        painter->save();
        painter->setClipPath(path, Qt::IntersectClip);
        paintFill(painter, r, item);
        painter->restore();
        painter->setBrush(Qt::NoBrush);
    } else {
        painter->setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
    }
    painter->setPen(outline ? makePen(item.pen) : QPen(Qt::NoPen));
    switch (item.shape) {
    case ShapeKind::Rectangle:
        painter->drawRect(r);
        break;
    case ShapeKind::RoundRectangle: {
        const double radius = item.cornerMm * kUnitsPerMm;
        painter->drawRoundedRect(r, radius, radius);
        break;
    }
    case ShapeKind::Ellipse:
        painter->drawEllipse(r);
        break;
    case ShapeKind::Triangle:
        painter->drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    case ShapeKind::Diamond:
        painter->drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                        QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    case ShapeKind::Diagonal1:
        painter->drawLine(r.bottomLeft(), r.topRight());
        break;
    case ShapeKind::Diagonal2:
        painter->drawLine(r.topLeft(), r.bottomRight());
        break;
    }
}

void drawText(QPainter* painter, const PageItem& item)
{
    if (item.text.isEmpty()) {
        return;
    }
    const TextStyle& style = item.style;
    const double width = std::max(0.1, item.rect.width() - 2 * style.gapXMm);
    const TextBlock block(item.text, style, width);
    double top = item.rect.top() + style.gapYMm;
    const double room = item.rect.height() - 2 * style.gapYMm;
    if (style.vAlign == VAlign::Bottom) {
        top += room - block.heightMm();
    } else if (style.vAlign == VAlign::Center) {
        top += (room - block.heightMm()) / 2;
    }
    painter->setPen(style.font.color);
    if (!style.clipped) {
        block.draw(painter, units(QPointF(item.rect.left() + style.gapXMm, top)));
        return;
    }
    // Lines wholly outside the box are left out, so they are not in a PDF's text either.
    const QRectF box = units(item.rect);
    painter->save();
    painter->setClipRect(box, Qt::IntersectClip);
    block.draw(painter, units(QPointF(item.rect.left() + style.gapXMm, top)), box);
    painter->restore();
}

} // namespace

void PagePainter::paintItem(QPainter* painter, const PageItem& item)
{
    if (item.fill.isValid() && item.kind != PageItem::Kind::Shape) {
        paintFill(painter, units(item.rect), item);
    }
    switch (item.kind) {
    case PageItem::Kind::Text:
        drawText(painter, item);
        break;
    case PageItem::Kind::RichText:
        if (item.document) {
            const QRectF content(item.rect.left() + item.gapXMm, item.rect.top() + item.gapYMm,
                                 std::max(0.0, item.rect.width() - 2 * item.gapXMm),
                                 std::max(0.0, item.rect.height() - item.gapYMm));
            RichText::draw(painter, item.document.get(), units(content), item.docOffsetPx);
        }
        break;
    case PageItem::Kind::Picture:
        if (!item.image.isNull()) {
            painter->save();
            painter->setClipRect(units(item.rect), Qt::IntersectClip);
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(units(item.imageRect), item.image);
            painter->restore();
        }
        break;
    case PageItem::Kind::Line: {
        PenSpec style = item.pen;
        if (style.widthMm <= 0) {
            style.widthMm = 1.0 / kPxPerMm;
        }
        painter->setPen(makePen(style));
        painter->drawLine(units(item.line.p1()), units(item.line.p2()));
        if (style.doubleLine) {
            const double gap = style.widthMm * 2 * kUnitsPerMm;
            const QLineF second = QLineF(units(item.line.p1()), units(item.line.p2())).translated(0, gap);
            painter->drawLine(second);
        }
        return;
    }
    case PageItem::Kind::Shape:
        drawShape(painter, item);
        break;
    }
    drawFrame(painter, item);
}

void PagePainter::paint(QPainter* painter, const RenderedPage& page, double devicePerMm)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->scale(devicePerMm / kUnitsPerMm, devicePerMm / kUnitsPerMm);
    for (const PageItem& item : page.items) {
        paintItem(painter, item);
    }
    painter->restore();
}

} // namespace ruduzav::report
