#pragma once

#include "report/engine/expression.h"
#include "report/engine/pagemodel.h"

#include <QImage>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace ruduzav::report {

/// One printed instance of a band: its items in mm relative to the band's top-left corner.
struct BandInstance
{
    double heightMm = 0.0;
    std::vector<PageItem> items;

    /// The highest cut position <= limitMm that cuts no text line; 0 when nothing fits above limitMm.
    double findBreak(double limitMm) const;
    /// Splits at cutMm: this keeps what lies above, the result holds the rest moved up by cutMm.
    BandInstance splitAt(double cutMm);
    void translate(double dxMm, double dyMm);
};

/// Lays out one band for the current records: evaluates texts, measures stretched objects, shifts the
/// objects below them and grows the band.
class BandLayout
{
public:
    struct Context
    {
        NameResolver* names = nullptr;
        /// Reports expressions that failed and objects that could not be shown.
        std::function<void(const QString&)> warn;
        /// Field lookup for objects bound to a dataset and field; false when unknown.
        std::function<bool(const QString& dataSet, const QString& field, QVariant* value)> field;
        /// Pictures stored in the template, decoded once per report.
        std::map<const View*, QImage>* imageCache = nullptr;
        /// The picture a file link names, for a place of placeMm; null (and warned about) when it cannot be shown.
        std::function<QImage(const View& view, const QString& link, const QSizeF& placeMm)> pictureFile;
        /// Lays out the page a subreport object names, for widthPx; its items in mm from the object's top-left.
        std::function<BandInstance(const View& view, double widthPx)> subreport;
        /// The values of expressions for every record of a dataset (band false) or for the records a data band
        /// prints (band true: its dataset through its filter), in record order; false when there is no such
        /// dataset or band. An expression that fails is warned about and gives a null value.
        std::function<bool(const QString& name, bool band, const QStringList& expressions,
                           std::vector<std::vector<QVariant>>* rows)>
            records;
    };

    static BandInstance layout(const Band& band, double widthPx, Context& context);
    static BandInstance layoutViews(const std::vector<View>& views, double designHeightPx, double widthPx,
                                    bool stretched, const QColor& fill, const FrameSpec& frame, Context& context,
                                    const GradientSpec& gradient = GradientSpec());
};

} // namespace ruduzav::report
