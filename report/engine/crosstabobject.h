#pragma once

#include "report/engine/bandlayout.h"
#include "report/engine/pagemodel.h"
#include "report/engine/templatemodel.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ruduzav::report {

struct XmlElement;

/// A cross-tab over a dataset: the distinct values of the row fields down the left, of the column fields
/// across the top, and in each cell the cell fields summed up (sum, count, least, greatest or mean) over
/// the records of that row and column, with totals on the right and at the bottom.
struct CrossTabSettings
{
    enum class Function { None, Sum, Min, Max, Avg, Count };
    enum class Sort { Ascending, Descending, None };

    QString dataSetName;
    QStringList rowFields;
    QStringList columnFields;
    QStringList cellFields;
    std::vector<Function> functions;
    std::vector<Sort> rowSort;
    std::vector<Sort> columnSort;
    bool showRowTotal = true;
    bool showColumnTotal = true;
    bool showRowHeader = true;
    bool showColumnHeader = true;
    bool showCorner = true;
    /// Cell width limits in px; 0 maximum: no limit.
    double minWidth = 0;
    double maxWidth = 200;

    /// How each part looks (the designer's sample memos); the texts of corner and total memos are printed.
    std::optional<View> cell;
    std::optional<View> rowHeader;
    std::optional<View> columnHeader;
    std::optional<View> rowTotal;
    std::optional<View> columnTotal;
    std::optional<View> corner;
    std::optional<View> cellHeader;
};

class CrossTabObject
{
public:
    using ViewReader = std::function<std::optional<View>(const XmlElement&)>;

    /// The cross-tab of a dataset cross-tab element; its sample memos are read with readView.
    static std::shared_ptr<CrossTabSettings> read(const XmlElement& element, int codePage,
                                                  const std::function<void(const QString&)>& warn,
                                                  const ViewReader& readView);

    /// The cross-tab laid out from topLeftMm as framed text items, at most availableWidthMm wide (columns that do
    /// not fit are left out with a warning); *heightMm receives its height.
    static std::vector<PageItem> layout(const View& view, const QPointF& topLeftMm, double availableWidthMm,
                                        BandLayout::Context& context, double* heightMm);
};

} // namespace ruduzav::report
