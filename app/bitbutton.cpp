#include "app/bitbutton.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace ruduzav {
namespace {

const QColor kFrame(0, 60, 116);
const QColor kFace(244, 244, 240);
const QColor kHotFace(226, 236, 246);
const QColor kDownFace(204, 220, 236);
constexpr int kGlyph = 16;
constexpr int kGap = 4;

} // namespace

BitButton::BitButton(const QIcon& glyph, const QString& text, QWidget* parent) : QPushButton(glyph, text, parent)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(kGlyph, kGlyph));
}

namespace {

// The text as drawn: a mnemonic's "&" is not shown.
QString shownText(QString text)
{
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
}

} // namespace

QSize BitButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(shownText(text()));
    return {textWidth + kGlyph + kGap + 14, qMax(25, fontMetrics().height() + 8)};
}

void BitButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    QColor face = kFace;
    if (isDown()) {
        face = kDownFace;
    } else if (underMouse() && isEnabled()) {
        face = kHotFace;
    }
    painter.fillRect(frame, face);
    painter.setPen(isEnabled() ? kFrame : QColor(Qt::gray));
    painter.drawRect(frame);
    if (hasFocus()) {
        painter.setPen(QPen(kFrame, 1, Qt::DotLine));
        painter.drawRect(frame.adjusted(2, 2, -2, -2));
    }

    const int textWidth = fontMetrics().horizontalAdvance(shownText(text()));
    const int contentWidth = (icon().isNull() ? 0 : kGlyph + kGap) + textWidth;
    int x = qMax(3, (width() - contentWidth) / 2);
    if (!icon().isNull()) {
        icon().paint(&painter, QRect(x, (height() - kGlyph) / 2, kGlyph, kGlyph), Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x += kGlyph + kGap;
    }
    painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(Qt::gray));
    painter.drawText(QRect(x, 0, width() - x - 2, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic,
                     text());
}

} // namespace ruduzav
