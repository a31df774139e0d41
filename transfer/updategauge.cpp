#include "transfer/updategauge.h"

#include <QPainter>

#include <limits>

namespace ruduzav {

namespace {

const QColor SkyBlue(166, 202, 240);
const QColor Frame(0, 60, 116);
constexpr int BusyBlockWidth = 60;

} // namespace

UpdateGauge::UpdateGauge(QWidget* parent) : QWidget(parent)
{
    m_busyTimer.setInterval(40);
    connect(&m_busyTimer, &QTimer::timeout, this, [this] {
        m_busyOffset = (m_busyOffset + 6) % (width() + BusyBlockWidth);
        update();
    });
}

void UpdateGauge::setRange(qint64 minimum, qint64 maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_busyOffset = 0;
    setProgress(m_progress);
    updateAnimation();
    update();
}

void UpdateGauge::setProgress(qint64 progress)
{
    m_progress = isBusy() ? m_minimum : qBound(m_minimum, progress, m_maximum);
    update();
}

int UpdateGauge::percentDone() const
{
    if (isBusy() || m_maximum == m_minimum) {
        return 0;
    }
    // Fractions of a percent are dropped, so 100 % shows only once everything is there.
    const qint64 done = m_progress - m_minimum;
    const qint64 range = m_maximum - m_minimum;
    if (range > std::numeric_limits<qint64>::max() / 100) {
        return qBound(0, int(done / (range / 100)), 100);
    }
    return int(done * 100 / range);
}

QString UpdateGauge::text() const
{
    return isBusy() ? QString() : QStringLiteral("%1%").arg(percentDone());
}

void UpdateGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(inner, Qt::white);

    QRect fill;
    if (isBusy()) {
        fill = QRect(inner.left() + m_busyOffset - BusyBlockWidth, inner.top(), BusyBlockWidth, inner.height());
    } else if (m_maximum > m_minimum) {
        const double done = double(m_progress - m_minimum) / double(m_maximum - m_minimum);
        fill = QRect(inner.left(), inner.top(), int(inner.width() * done), inner.height());
    }
    fill = fill.intersected(inner);
    if (!fill.isEmpty()) {
        painter.fillRect(fill, SkyBlue);
    }
    painter.setPen(Frame);
    painter.drawRect(frame);

    if (!isBusy()) {
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(Qt::black);
        painter.drawText(inner, Qt::AlignCenter, text());
    }
}

void UpdateGauge::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateAnimation();
}

void UpdateGauge::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

void UpdateGauge::updateAnimation()
{
    if (isBusy() && isVisible()) {
        m_busyTimer.start();
    } else {
        m_busyTimer.stop();
    }
}

} // namespace ruduzav
