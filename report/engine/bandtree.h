#pragma once

#include "report/engine/templatemodel.h"

#include <vector>

namespace ruduzav::report {

struct GroupNode
{
    const Band* header = nullptr;
    const Band* footer = nullptr;
};

/// A data band with what belongs to it, as the designer links them by their order on the design surface.
struct DataNode
{
    const Band* band = nullptr;
    const Band* header = nullptr;
    const Band* footer = nullptr;
    /// Outermost first.
    std::vector<GroupNode> groups;
    std::vector<DataNode> details;
};

/// The bands of one template page, sorted into their roles.
struct BandTree
{
    const Band* reportTitle = nullptr;
    const Band* reportSummary = nullptr;
    const Band* pageHeader = nullptr;
    const Band* pageFooter = nullptr;
    const Band* columnHeader = nullptr;
    const Band* columnFooter = nullptr;
    const Band* overlay = nullptr;
    std::vector<DataNode> masters;

    /// Builds the tree: headers, footers and group bands bind to data bands by design position; a data band
    /// one level deeper after a data band becomes its detail.
    static BandTree build(const TemplatePage& page, QStringList* warnings);
    static const Band* findBand(const TemplatePage& page, const QString& name);
};

} // namespace ruduzav::report
