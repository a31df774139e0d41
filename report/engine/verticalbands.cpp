#include "report/engine/verticalbands.h"

namespace ruduzav::report {

namespace {

constexpr double kEpsilon = 0.001;

// The objects of vertical that lie in band's height, moved to band's coordinates.
std::vector<View> crossing(const Band& vertical, const Band& band)
{
    std::vector<View> views;
    for (const View& view : vertical.views) {
        const double top = vertical.top + view.geometry.top();
        if (top >= band.top - kEpsilon && top < band.top + band.height - kEpsilon) {
            View moved = view;
            moved.geometry.moveTop(top - band.top);
            views.push_back(std::move(moved));
        }
    }
    return views;
}

bool crossedByAny(const TemplatePage& page, const Band& vertical, const View& view)
{
    const double top = vertical.top + view.geometry.top();
    for (const Band& band : page.bands) {
        if (top >= band.top - kEpsilon && top < band.top + band.height - kEpsilon) {
            return true;
        }
    }
    return false;
}

} // namespace

void VerticalBands::cross(const TemplatePage& page, const Band& band, double widthMm, BandInstance& instance,
                          BandLayout::Context& context, const ForEachRecord& forEachRecord)
{
    if (page.verticalBands.empty()) {
        return;
    }
    // Each band keeps its place on the design surface, moved right by the records printed before it beyond the
    // one the designer drew.
    double shift = 0;
    bool overflow = false;
    auto place = [&](const Band& vertical, const std::vector<View>& views, double x) {
        const double cellWidth = vertical.width / kPxPerMm;
        if (x + cellWidth > widthMm + 0.01) {
            overflow = true;
            return;
        }
        BandInstance cell = BandLayout::layoutViews(views, band.height, vertical.width, band.stretched, vertical.fill,
                                                    FrameSpec(), context);
        cell.translate(x, 0.0);
        instance.heightMm = std::max(instance.heightMm, cell.heightMm);
        for (PageItem& item : cell.items) {
            instance.items.push_back(std::move(item));
        }
    };
    for (const Band& vertical : page.verticalBands) {
        const double start = vertical.left / kPxPerMm + shift;
        const double cellWidth = vertical.width / kPxPerMm;
        if (!isDataBand(vertical.kind)) {
            const std::vector<View> views = crossing(vertical, band);
            if (vertical.visible && !views.empty()) {
                place(vertical, views, start);
            }
            continue;
        }
        const std::vector<View> views = crossing(vertical, band);
        int printed = 0;
        const bool known = forEachRecord(vertical, [&] {
            if (vertical.visible && !views.empty()) {
                place(vertical, views, start + printed * cellWidth);
            }
            ++printed;
            return !overflow; // records past the page's right edge are not laid out
        });
        if (!known) {
            context.warn(
                QStringLiteral("Dikey bandın veri kümesi bulunamadı: ") + vertical.name +
                (vertical.dataSetName.isEmpty() ? QString() : QStringLiteral(" (") + vertical.dataSetName + u')'));
        }
        shift += (printed - 1) * cellWidth;
    }
    if (overflow) {
        context.warn(QStringLiteral("Dikey bant sayfa genişliğine sığmadı, sağda kalan kayıtlar basılmadı: ") +
                     band.name);
    }
}

void VerticalBands::checkCovered(const TemplatePage& page, BandLayout::Context& context)
{
    for (const Band& vertical : page.verticalBands) {
        for (const View& view : vertical.views) {
            if (!crossedByAny(page, vertical, view)) {
                context.warn(QStringLiteral("Dikey bandın hiçbir yatay bantla kesişmeyen nesnesi basılmadı: ") +
                             vertical.name + u'.' + view.name);
            }
        }
    }
}

} // namespace ruduzav::report
