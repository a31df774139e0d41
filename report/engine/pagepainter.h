#pragma once

#include "report/engine/pagemodel.h"

class QPainter;

namespace ruduzav::report {

/// Paints rendered pages; the preview, the printer, PDF and pictures all draw through this.
class PagePainter
{
public:
    /// Paints page with its top-left paper corner at the painter's origin, at devicePerMm device units per mm.
    static void paint(QPainter* painter, const RenderedPage& page, double devicePerMm);
    /// Paints one item; the painter's units are already 1/100 mm.
    static void paintItem(QPainter* painter, const PageItem& item);
};

} // namespace ruduzav::report
