#include "report/preview/pageview.h"

#include "report/engine/pagepainter.h"

#include <QPainter>
#include <cmath>

namespace ruduzav::report {

namespace {
constexpr int kBorder = 12;
}

PageView::PageView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageView::setPage(const RenderedPage* page)
{
    m_page = page;
    resize(sizeHint());
    updateGeometry();
    update();
}

void PageView::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    resize(sizeHint());
    updateGeometry();
    update();
}

void PageView::setHighlight(const QRectF& rectMm)
{
    m_highlight = rectMm;
    update();
}

QPointF PageView::toWidget(const QPointF& mm) const
{
    return QPointF(kBorder, kBorder) + mm * pixelsPerMm();
}

double PageView::pixelsPerMm() const
{
    return logicalDpiX() / 25.4 * m_zoom;
}

QSize PageView::sizeHint() const
{
    const QSizeF paper = m_page ? m_page->paperMm : QSizeF(210, 297);
    return QSize(int(std::ceil(paper.width() * pixelsPerMm())) + 2 * kBorder,
                 int(std::ceil(paper.height() * pixelsPerMm())) + 2 * kBorder);
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    if (!m_page) {
        return;
    }
    const double perMm = pixelsPerMm();
    const QRectF paper(kBorder, kBorder, m_page->paperMm.width() * perMm, m_page->paperMm.height() * perMm);
    painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 80));
    painter.fillRect(paper, Qt::white);
    painter.save();
    painter.translate(paper.topLeft());
    PagePainter::paint(&painter, *m_page, perMm);
    painter.restore();
    if (!m_highlight.isEmpty()) {
        // A translucent marker over the found text, with a frame so it shows on coloured backgrounds too.
        const QRectF mark(toWidget(m_highlight.topLeft()), toWidget(m_highlight.bottomRight()));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(230, 120, 0), 2));
        painter.setBrush(QColor(255, 220, 0, 110));
        painter.drawRect(mark.adjusted(-2, -1, 2, 1));
    }
}

} // namespace ruduzav::report
