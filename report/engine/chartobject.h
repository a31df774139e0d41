#pragma once

#include "report/engine/bandlayout.h"
#include "report/engine/pagemodel.h"
#include "report/engine/templatemodel.h"

#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ruduzav::report {

struct XmlElement;

/// One series of a chart object: how it is drawn (from the chart's own stored settings) and where its
/// points come from (the designer's series list).
struct ChartSeries
{
    enum class Kind { Bar, HorizBar, Line, Area, Pie, Point };
    enum class Source { DataSet, Band, Fixed };
    enum class Sort { None, Ascending, Descending };

    Kind kind = Kind::Bar;
    QString name;
    QString title;
    /// Invalid: the next colour of the chart's palette.
    QColor color;
    bool colorEachPoint = false;
    bool marks = true;
    /// What a mark shows: "smsValue", "smsLabel", "smsPercent", "smsLabelValue", "smsLabelPercent" ...
    QString marksStyle;
    /// Bars of several series: "mbSide" (default), "mbNone" (over each other), "mbStacked", "mbStacked100".
    QString multiBar;
    bool showInLegend = true;
    double lineWidthPx = 1.0;
    bool pointer = false;

    Source source = Source::DataSet;
    /// Dataset alias or band name the points come from.
    QString dataName;
    /// Label (x) and value (y) expressions; for fixed data the values themselves, separated by ";".
    QString labels;
    QString values;
    Sort sort = Sort::None;
    int topN = 0;
    QString topNCaption;
};

/// A chart object: its series and the chart's look.
struct ChartSettings
{
    std::vector<ChartSeries> series;
    QString title;
    bool legend = true;
    /// Invalid: transparent. The chart object's own fill, when it has one, is drawn instead.
    QColor background;
};

/// Reads chart objects of the templates and draws them as page items.
class ChartObject
{
public:
    /// The chart of a chart object element: the chart's stored settings (a binary component stream in
    /// PropData) and the series list (in PropData or as child elements). Series of kinds not drawn are
    /// named through warn and left out.
    static std::shared_ptr<ChartSettings> read(const XmlElement& element, int codePage,
                                               const std::function<void(const QString&)>& warn);

    /// The chart drawn into rectMm (mm, on the band): bars, lines and points as shapes and lines, filled areas
    /// and pie slices as a picture, titles, axis labels, marks and the legend as text.
    static std::vector<PageItem> layout(const View& view, const QRectF& rectMm, BandLayout::Context& context);
};

} // namespace ruduzav::report
