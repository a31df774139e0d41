/*
 * Sorts the bands of one template page into a BandTree. Page-level roles keep the first band of
 * each kind. The other bands flow in order of their top edge: pending headers and group headers
 * attach to the next data band, and data bands nest under the most recent band one level up.
 * Footers attach backwards to the most recent data node that still lacks one. The tree holds
 * pointers into page.bands, so the page must outlive it, and bands that cannot be bound are
 * reported through warnings when it is not null.
 */
#include "report/engine/bandtree.h"

#include "report/engine/datasource.h"

#include <algorithm>

namespace ruduzav::report {

namespace {

// The node of the most recent data band at the given level in the tree being built.
DataNode* lastAtLevel(std::vector<DataNode>& roots, int level)
{
    // Follows the last node at each level down from the roots, so level 2 is
    // roots.back().details.back().details.back(). The result is null as soon as a list on that
    // chain is empty.
    std::vector<DataNode>* list = &roots;
    DataNode* node = nullptr;
    for (int l = 0; l <= level; ++l) {
        if (list->empty()) {
            return nullptr;
        }
        node = &list->back();
        list = &node->details;
    }
    return node;
}

} // namespace

const Band* BandTree::findBand(const TemplatePage& page, const QString& name)
{
    // An empty name matches nothing, even a band whose name is empty. Otherwise the first band in
    // template order that sameName accepts wins.
    if (name.isEmpty()) {
        return nullptr;
    }
    for (const Band& band : page.bands) {
        if (sameName(band.name, name)) {
            return &band;
        }
    }
    return nullptr;
}

BandTree BandTree::build(const TemplatePage& page, QStringList* warnings)
{
    BandTree tree;
    std::vector<const Band*> flow;
    for (const Band& band : page.bands) {
        switch (band.kind) {
        case BandKind::ReportTitle:
            // The first band of each page-level kind is kept, and later duplicates are ignored
            // without a warning.
            tree.reportTitle = tree.reportTitle ? tree.reportTitle : &band;
            break;
        case BandKind::ReportSummary:
            tree.reportSummary = tree.reportSummary ? tree.reportSummary : &band;
            break;
        case BandKind::PageHeader:
            tree.pageHeader = tree.pageHeader ? tree.pageHeader : &band;
            break;
        case BandKind::PageFooter:
            tree.pageFooter = tree.pageFooter ? tree.pageFooter : &band;
            break;
        case BandKind::ColumnHeader:
            tree.columnHeader = tree.columnHeader ? tree.columnHeader : &band;
            break;
        case BandKind::ColumnFooter:
            tree.columnFooter = tree.columnFooter ? tree.columnFooter : &band;
            break;
        case BandKind::Overlay:
            tree.overlay = tree.overlay ? tree.overlay : &band;
            break;
        case BandKind::Child:
            break;
        default:
            flow.push_back(&band);
            break;
        }
    }
    // The sort is stable, so bands with equal top keep their template order, which decides where
    // headers and footers bind.
    std::stable_sort(flow.begin(), flow.end(), [](const Band* a, const Band* b) { return a->top < b->top; });

    const Band* pendingHeader = nullptr;
    std::vector<GroupNode> pendingGroups;
    for (const Band* band : flow) {
        if (band->kind == BandKind::Header) {
            // A second Header before any data band replaces the first one.
            pendingHeader = band;
        } else if (band->kind == BandKind::GroupHeader) {
            pendingGroups.push_back(GroupNode{band, nullptr});
        } else if (isDataBand(band->kind)) {
            DataNode node;
            node.band = band;
            node.header = pendingHeader;
            node.groups = std::move(pendingGroups);
            pendingHeader = nullptr;
            pendingGroups.clear();
            int level = dataLevel(band->kind);
            DataNode* parent = nullptr;
            // Example: a level-2 band after only a level-0 master finds no level-1 node, so it
            // drops to level 1 and becomes that master's detail.
            while (level > 0 && !(parent = lastAtLevel(tree.masters, level - 1))) {
                --level; // a detail without a master above it prints as a master
            }
            if (level > 0 && parent) {
                parent->details.push_back(std::move(node));
            } else {
                tree.masters.push_back(std::move(node));
            }
        } else if (band->kind == BandKind::Footer) {
            // Binds to the most recent data band that has no footer yet, innermost first.
            bool bound = false;
            // Levels are searched deepest first, so a footer after a detail closes the detail and
            // the next footer closes its master.
            for (int level = 5; level >= 0 && !bound; --level) {
                DataNode* node = lastAtLevel(tree.masters, level);
                if (node && !node->footer) {
                    node->footer = band;
                    bound = true;
                }
            }
            if (!bound && warnings) {
                warnings->append(QStringLiteral("Veri bandı olmayan alt bilgi bandı atlandı: ") + band->name);
            }
        } else if (band->kind == BandKind::GroupFooter) {
            bool bound = false;
            for (int level = 5; level >= 0 && !bound; --level) {
                DataNode* node = lastAtLevel(tree.masters, level);
                if (!node) {
                    continue;
                }
                // Within the node, the innermost group still without a footer takes it.
                for (auto it = node->groups.rbegin(); it != node->groups.rend(); ++it) {
                    if (!it->footer) {
                        it->footer = band;
                        bound = true;
                        break;
                    }
                }
            }
            if (!bound && warnings) {
                warnings->append(QStringLiteral("Grup başlığı olmayan grup alt bandı atlandı: ") + band->name);
            }
        }
    }
    if (pendingHeader && warnings) {
        warnings->append(QStringLiteral("Veri bandı olmayan başlık bandı atlandı: ") + pendingHeader->name);
    }
    return tree;
}

} // namespace ruduzav::report
