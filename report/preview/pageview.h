#pragma once

#include "report/engine/pagemodel.h"

#include <QAbstractScrollArea>
#include <vector>

namespace ruduzav::report {

/// The pages of a report as one strip, one below the other, scrolled through continuously at a zoom
/// factor (1.0 = real size on the screen). Only the pages in sight are painted. Positions are in strip
/// pixels: the strip's top-left corner is 0,0; the scroll bars say which part of it is in the viewport.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit PageView(QWidget* parent = nullptr);

    /// The pages shown (not owned; call again whenever the list or a page's paper changes).
    void setPages(const std::vector<RenderedPage>* pages);
    int pageCount() const { return int(m_tops.size()); }

    /// Keeps the page in sight at the top of the viewport where it stood.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }

    /// The page under the viewport's upper third (the last page once the strip is scrolled to its end).
    int pageInSight() const;
    /// Scrolls so that the point yMm of the page is a border's width below the viewport's top.
    void scrollToPage(int page, double yMm = 0.0);
    /// Scrolls as little as needed for the rectangle (mm on the page) to be in sight with some room round it.
    void ensureVisible(int page, const QRectF& rectMm);

    /// Marks a found text (mm on the page); an empty rectangle removes the mark.
    void setHighlight(int page, const QRectF& rectMm);
    QRectF highlight() const { return m_highlight; }
    int highlightPage() const { return m_highlightPage; }

    /// Where a point of a page (mm) lies in the strip, and in the viewport as it is scrolled now.
    QPointF toStrip(int page, const QPointF& mm) const;
    QPointF toViewport(int page, const QPointF& mm) const;
    /// The sheet of a page in the viewport as it is scrolled now.
    QRectF sheetInViewport(int page) const;
    /// Screen pixels per mm at the zoom in use.
    double pixelsPerMm() const;

    /// Space round the pages and between them (px).
    static constexpr int kBorder = 12;

Q_SIGNALS:
    /// The page in sight changed because the strip was scrolled.
    void pageInSightChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    void updateScrollBars();
    /// The sheet of a page in the strip.
    QRectF sheetInStrip(int page) const;
    QPointF stripOrigin() const;

    const std::vector<RenderedPage>* m_pages = nullptr;
    double m_zoom = 1.0;
    /// Top of each page's sheet in the strip (px); the strip's size.
    std::vector<double> m_tops;
    QSizeF m_strip;
    QRectF m_highlight;
    int m_highlightPage = -1;
    int m_lastInSight = -1;
};

} // namespace ruduzav::report
