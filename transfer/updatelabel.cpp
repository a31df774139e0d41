#include "transfer/updatelabel.h"

#include <QPainter>

namespace ruduzav {

EffectLabel::EffectLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    m_blinkTimer.setInterval(250);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        m_textShown = !m_textShown;
        update();
    });
}

void EffectLabel::setTextStyle(TextStyle style)
{
    m_style = style;
    update();
}

void EffectLabel::setBlinking(bool on)
{
    m_textShown = true;
    if (on) {
        m_blinkTimer.start();
    } else {
        m_blinkTimer.stop();
    }
    update();
}

void EffectLabel::paintEvent(QPaintEvent*)
{
    if (!m_textShown || text().isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    const QRect area = contentsRect();
    const int flags = int(alignment()) | Qt::TextSingleLine;
    auto draw = [&](const QPoint& offset, const QColor& colour) {
        painter.setPen(colour);
        painter.drawText(area.translated(offset), flags, text());
    };
    switch (m_style) {
    case TextStyle::Shadow:
        draw({2, 2}, QColor(128, 128, 128));
        break;
    case TextStyle::Raised:
        draw({-1, -1}, Qt::white);
        draw({1, 1}, QColor(128, 128, 128));
        break;
    case TextStyle::Plain:
        break;
    }
    draw({0, 0}, palette().color(QPalette::WindowText));
}

} // namespace ruduzav
