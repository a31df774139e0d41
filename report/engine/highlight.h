#pragma once

#include "report/engine/bandlayout.h"
#include "report/engine/pagemodel.h"
#include "report/engine/templatemodel.h"

namespace ruduzav::report {

/// Conditional looks of text objects, decided anew for every printed band.
class Highlights
{
public:
    /// Applies to item (a text item of view, before it is measured) every highlight whose condition holds for
    /// the current records, in the template's order; returns false when one of them hides the object.
    static bool apply(const View& view, PageItem& item, BandLayout::Context& context);
};

} // namespace ruduzav::report
