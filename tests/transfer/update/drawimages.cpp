// Draws the two pictures of the update dialog into a folder (default: transfer/images of the sources).
// Run by hand after changing a picture: update_drawimages [folder]
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

const QColor Key(255, 0, 255); // the background colour the window's outline cuts away
const QColor Navy(0, 60, 116);

QPainterPath outline(const QRectF& area)
{
    // A body with rounded corners and a raised top part on the left that carries the names.
    QPainterPath body;
    body.addRoundedRect(area.adjusted(0, 14, 0, 0), 16, 16);
    QPainterPath top;
    top.addRoundedRect(QRectF(area.left(), area.top(), 300, 60), 16, 16);
    QPainterPath shape = body.united(top);
    return shape.simplified();
}

QImage background()
{
    const QRectF area(0, 0, 346, 201);
    QImage image(346, 201, QImage::Format_RGB32);
    image.fill(Key);
    const QPainterPath shape = outline(area.adjusted(0, 0, -1, -1));
    QPainter p(&image);

    // The outline itself is drawn hard-edged, so no blended pixel of the cut-away colour stays at the edge.
    p.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient face(0, 0, 0, 201);
    face.setColorAt(0.0, QColor(238, 244, 251));
    face.setColorAt(1.0, QColor(190, 209, 232));
    p.fillPath(shape, face);

    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipPath(shape);
    // Soft waves at the bottom right.
    for (int i = 0; i < 5; ++i) {
        QColor wave(255, 255, 255, 70 - i * 10);
        p.setPen(QPen(wave, 10 - i));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(380, 250), 120 + i * 24, 90 + i * 20);
    }
    QRadialGradient glow(QPointF(60, 40), 120);
    glow.setColorAt(0.0, QColor(255, 255, 255, 160));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(area, glow);
    // A rule under the names.
    QLinearGradient rule(104, 0, 336, 0);
    rule.setColorAt(0.0, QColor(0, 60, 116, 200));
    rule.setColorAt(1.0, QColor(0, 60, 116, 0));
    p.fillRect(QRectF(104, 82, 232, 2), rule);
    p.setClipping(false);

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Navy, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline(area.adjusted(1, 1, -2, -2)));
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.drawPath(outline(area.adjusted(3, 3, -4, -4)));
    p.end();

    // Whatever is outside the shape keeps the exact key colour.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!shape.contains(QPointF(x + 0.5, y + 0.5)) && image.pixelColor(x, y) != Navy) {
                image.setPixelColor(x, y, Key);
            }
        }
    }
    return image;
}

QPainterPath arrowArc(const QPointF& centre, qreal radius, qreal startDeg, qreal spanDeg)
{
    QPainterPath path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcMoveTo(box, startDeg);
    path.arcTo(box, startDeg, spanDeg);
    return path;
}

void arrowHead(QPainter& p, const QPointF& centre, qreal radius, qreal atDeg, bool clockwise, const QColor& colour)
{
    const qreal a = qDegreesToRadians(atDeg);
    const QPointF tip(centre.x() + radius * qCos(a), centre.y() - radius * qSin(a));
    // Tangent direction of travel along the arc.
    const qreal dir = clockwise ? -1.0 : 1.0;
    const QPointF tangent(-qSin(a) * dir, -qCos(a) * dir);
    const QPointF normal(qCos(a), -qSin(a));
    QPolygonF head;
    head << tip + tangent * 26 << tip - normal * 22 << tip + normal * 22;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

QImage programPicture()
{
    QImage image(356, 312, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);

    // Tile.
    QLinearGradient tile(0, 0, 0, 312);
    tile.setColorAt(0.0, QColor(40, 120, 200));
    tile.setColorAt(1.0, QColor(0, 60, 116));
    p.setPen(QPen(QColor(0, 40, 80), 4));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(6, 6, 344, 300), 44, 44);
    QLinearGradient shine(0, 6, 0, 150);
    shine.setColorAt(0.0, QColor(255, 255, 255, 90));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawRoundedRect(QRectF(14, 12, 328, 140), 38, 38);

    // A report sheet with a folded corner and text lines.
    QPainterPath sheet;
    sheet.moveTo(62, 40);
    sheet.lineTo(190, 40);
    sheet.lineTo(236, 86);
    sheet.lineTo(236, 272);
    sheet.lineTo(62, 272);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0, 40, 80, 120), 3));
    p.setBrush(QColor(250, 252, 255));
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(190, 40);
    fold.lineTo(190, 86);
    fold.lineTo(236, 86);
    fold.closeSubpath();
    p.setBrush(QColor(200, 218, 238));
    p.drawPath(fold);
    p.setPen(QPen(QColor(120, 140, 170), 8, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 7; ++i) {
        const int y = 110 + i * 22;
        p.drawLine(84, y, i % 3 == 2 ? 170 : 214, y);
    }
    p.setPen(QPen(QColor(200, 30, 40), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(84, 70, 150, 70);

    // The update mark: two arrows chasing each other round a green disc.
    const QPointF centre(262, 212);
    QRadialGradient disc(centre - QPointF(20, 20), 90);
    disc.setColorAt(0.0, QColor(120, 220, 120));
    disc.setColorAt(1.0, QColor(20, 130, 40));
    p.setPen(QPen(QColor(255, 255, 255), 6));
    p.setBrush(disc);
    p.drawEllipse(centre, 74, 74);
    const QColor arrow(255, 255, 255);
    p.setPen(QPen(arrow, 14, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrowArc(centre, 44, 200, -140));
    p.drawPath(arrowArc(centre, 44, 20, -140));
    arrowHead(p, centre, 44, 60, true, arrow);
    arrowHead(p, centre, 44, 240, true, arrow);
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(RUDUZAV_SOURCE_DIR "/transfer/images");
    QDir().mkpath(folder);
    const bool ok = background().save(QDir(folder).filePath(QStringLiteral("online_back.png"))) &&
                    programPicture().save(QDir(folder).filePath(QStringLiteral("program.png")));
    std::printf("%s\n", ok ? "written" : "failed");
    return ok ? 0 : 1;
}
