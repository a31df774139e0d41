#pragma once

#include "report/engine/pagemodel.h"

#include <QWidget>

namespace ruduzav::report {

/// Paints one rendered page at a zoom factor (1.0 = real size on the screen).
class PageView : public QWidget
{
    Q_OBJECT

public:
    explicit PageView(QWidget* parent = nullptr);

    void setPage(const RenderedPage* page);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    QSize sizeHint() const override;
    /// Marks a found text (mm on the page); an empty rectangle removes the mark.
    void setHighlight(const QRectF& rectMm);
    QRectF highlight() const { return m_highlight; }
    /// Where a point of the page (mm) lies in this widget.
    QPointF toWidget(const QPointF& mm) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double pixelsPerMm() const;

    const RenderedPage* m_page = nullptr;
    double m_zoom = 1.0;
    QRectF m_highlight;
};

} // namespace ruduzav::report
