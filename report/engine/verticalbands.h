#pragma once

#include "report/engine/bandlayout.h"
#include "report/engine/templatemodel.h"

#include <functional>

namespace ruduzav::report {

/// Bands that print across the page: where a horizontal band crosses them, their objects in that band's height
/// print once per record side by side (headers and footers once, before and after their records).
class VerticalBands
{
public:
    /// Calls body once per record a vertical data band prints (its dataset through its filter, or its row
    /// count), with that record current, until body returns false; false when the band has neither.
    using ForEachRecord = std::function<bool(const Band& band, const std::function<bool()>& body)>;

    /// Adds to instance (the horizontal band laid out widthMm wide) the cells of the page's vertical bands that
    /// cross band; cells past widthMm are left out with a warning.
    static void cross(const TemplatePage& page, const Band& band, double widthMm, BandInstance& instance,
                      BandLayout::Context& context, const ForEachRecord& forEachRecord);

    /// Warns once per page about vertical bands whose objects no horizontal band crosses (they cannot print).
    static void checkCovered(const TemplatePage& page, BandLayout::Context& context);
};

} // namespace ruduzav::report
