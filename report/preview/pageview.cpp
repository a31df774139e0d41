#include "report/preview/pageview.h"

#include "report/engine/pagepainter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace ruduzav::report {

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setBackgroundRole(QPalette::Dark);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

void PageView::setPages(const std::vector<RenderedPage>* pages)
{
    m_pages = pages;
    if (m_highlightPage >= pageCount()) {
        m_highlightPage = -1;
        m_highlight = QRectF();
    }
    relayout();
}

double PageView::pixelsPerMm() const
{
    return viewport()->logicalDpiX() / 25.4 * m_zoom;
}

void PageView::relayout()
{
    m_tops.clear();
    const double perMm = pixelsPerMm();
    double y = kBorder;
    double widest = 0;
    if (m_pages) {
        m_tops.reserve(m_pages->size());
        for (const RenderedPage& page : *m_pages) {
            m_tops.push_back(y);
            y += std::ceil(page.paperMm.height() * perMm) + kBorder;
            widest = std::max(widest, std::ceil(page.paperMm.width() * perMm));
        }
    }
    m_strip = QSizeF(widest + 2 * kBorder, y);
    m_lastInSight = -1;
    updateScrollBars();
    viewport()->update();
}

void PageView::updateScrollBars()
{
    const QSize room = viewport()->size();
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    vertical->setRange(0, std::max(0, int(std::ceil(m_strip.height())) - room.height()));
    vertical->setPageStep(std::max(1, room.height()));
    horizontal->setRange(0, std::max(0, int(std::ceil(m_strip.width())) - room.width()));
    horizontal->setPageStep(std::max(1, room.width()));
}

void PageView::setZoom(double zoom)
{
    zoom = std::clamp(zoom, 0.1, 8.0);
    // The page at the top of the viewport stays there, at the same point of it.
    const int page = pageInSight();
    const double yMm =
        page >= 0 && page < pageCount() ? (verticalScrollBar()->value() - m_tops[size_t(page)]) / pixelsPerMm() : 0.0;
    const QScrollBar* horizontal = horizontalScrollBar();
    const double xShare = horizontal->maximum() > 0 ? double(horizontal->value()) / horizontal->maximum() : 0.5;
    m_zoom = zoom;
    relayout();
    if (page >= 0 && page < pageCount()) {
        verticalScrollBar()->setValue(int(std::lround(m_tops[size_t(page)] + yMm * pixelsPerMm())));
    }
    horizontalScrollBar()->setValue(int(std::lround(xShare * horizontalScrollBar()->maximum())));
}

QPointF PageView::stripOrigin() const
{
    // A strip narrower than the viewport stands in its middle.
    const double x = m_strip.width() < viewport()->width() ? (viewport()->width() - m_strip.width()) / 2.0
                                                           : -double(horizontalScrollBar()->value());
    return QPointF(std::floor(x), -double(verticalScrollBar()->value()));
}

QRectF PageView::sheetInStrip(int page) const
{
    if (!m_pages || page < 0 || page >= pageCount()) {
        return QRectF();
    }
    const QSizeF paper = (*m_pages)[size_t(page)].paperMm * pixelsPerMm();
    return QRectF(std::floor((m_strip.width() - paper.width()) / 2.0), m_tops[size_t(page)], paper.width(),
                  paper.height());
}

QRectF PageView::sheetInViewport(int page) const
{
    return sheetInStrip(page).translated(stripOrigin());
}

QPointF PageView::toStrip(int page, const QPointF& mm) const
{
    return sheetInStrip(page).topLeft() + mm * pixelsPerMm();
}

QPointF PageView::toViewport(int page, const QPointF& mm) const
{
    return toStrip(page, mm) + stripOrigin();
}

int PageView::pageInSight() const
{
    if (m_tops.empty()) {
        return -1;
    }
    const QScrollBar* vertical = verticalScrollBar();
    if (vertical->maximum() > 0 && vertical->value() >= vertical->maximum()) {
        return pageCount() - 1;
    }
    const double y = vertical->value() + viewport()->height() / 3.0;
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return std::max(0, int(after - m_tops.begin()) - 1);
}

void PageView::scrollToPage(int page, double yMm)
{
    if (page < 0 || page >= pageCount()) {
        return;
    }
    verticalScrollBar()->setValue(
        int(std::lround(m_tops[size_t(page)] + std::max(0.0, yMm) * pixelsPerMm() - kBorder)));
}

void PageView::ensureVisible(int page, const QRectF& rectMm)
{
    if (page < 0 || page >= pageCount()) {
        return;
    }
    const QRectF wanted =
        QRectF(toStrip(page, rectMm.topLeft()), toStrip(page, rectMm.bottomRight())).adjusted(-40, -60, 40, 60);
    auto bring = [](QScrollBar* bar, double from, double to, int room) {
        if (to - from > room || from < bar->value()) {
            bar->setValue(int(std::floor(from)));
        } else if (to > bar->value() + room) {
            bar->setValue(int(std::ceil(to - room)));
        }
    };
    bring(verticalScrollBar(), wanted.top(), wanted.bottom(), viewport()->height());
    if (m_strip.width() > viewport()->width()) {
        bring(horizontalScrollBar(), wanted.left(), wanted.right(), viewport()->width());
    }
}

void PageView::setHighlight(int page, const QRectF& rectMm)
{
    m_highlightPage = rectMm.isEmpty() ? -1 : page;
    m_highlight = rectMm.isEmpty() ? QRectF() : rectMm;
    viewport()->update();
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
    const int page = pageInSight();
    if (page != m_lastInSight) {
        m_lastInSight = page;
        Q_EMIT pageInSightChanged(page);
    }
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (!m_pages || m_tops.empty()) {
        return;
    }
    const double perMm = pixelsPerMm();
    const QPointF origin = stripOrigin();
    // Only the pages that reach into the part to paint: the first one that ends below its top on.
    const double fromY = event->rect().top() - origin.y();
    const double toY = event->rect().bottom() + 1 - origin.y();
    int first = int(std::upper_bound(m_tops.begin(), m_tops.end(), fromY) - m_tops.begin()) - 1;
    first = std::max(0, first);
    for (int i = first; i < pageCount() && m_tops[size_t(i)] < toY; ++i) {
        const QRectF sheet = sheetInViewport(i);
        if (!sheet.intersects(QRectF(event->rect()).adjusted(-4, -4, 4, 4))) {
            continue;
        }
        painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 80));
        painter.fillRect(sheet, Qt::white);
        painter.save();
        painter.setClipRect(sheet);
        painter.translate(sheet.topLeft());
        PagePainter::paint(&painter, (*m_pages)[size_t(i)], perMm);
        painter.restore();
        if (i == m_highlightPage && !m_highlight.isEmpty()) {
            // A translucent marker over the found text, with a frame so it shows on coloured backgrounds too.
            const QRectF mark(toViewport(i, m_highlight.topLeft()), toViewport(i, m_highlight.bottomRight()));
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(230, 120, 0), 2));
            painter.setBrush(QColor(255, 220, 0, 110));
            painter.drawRect(mark.adjusted(-2, -1, 2, 1));
            painter.restore();
        }
    }
}

} // namespace ruduzav::report
