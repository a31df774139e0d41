#pragma once

#include "report/engine/bandlayout.h"
#include "report/engine/pagemodel.h"
#include "report/engine/templatemodel.h"

#include <QPointF>
#include <vector>

namespace ruduzav::report {

/// The table object laid out as text items with frames: one item per cell, a merged cell spanning its
/// columns and rows, rows that ask for it grown to the text of their cells.
class TableObject
{
public:
    /// The cells of view's table with the table's top-left corner at topLeftMm (mm, on the band); *heightMm
    /// receives the table's height after the rows have grown. Texts are expanded like memo texts; failures
    /// go to failures.
    static std::vector<PageItem> layout(const View& view, const QPointF& topLeftMm, BandLayout::Context& context,
                                        QStringList* failures, double* heightMm);
};

} // namespace ruduzav::report
