#include "report/engine/tableobject.h"

#include "report/engine/expression.h"
#include "report/engine/highlight.h"
#include "report/engine/textblock.h"
#include "report/engine/valueformat.h"

#include <algorithm>

namespace ruduzav::report {

namespace {

QString cellText(const View& cell, BandLayout::Context& context, QStringList* failures)
{
    if (!cell.dataField.isEmpty() && !cell.dataSetName.isEmpty()) {
        QVariant value;
        if (!(context.field && context.field(cell.dataSetName, cell.dataField, &value))) {
            context.warn(cell.name + QStringLiteral(": ") + cell.dataSetName + QStringLiteral(" veri kümesinde ") +
                         cell.dataField + QStringLiteral(" alanı yok"));
        }
        return ValueFormat::format(value, cell.format, cell.hideZeros);
    }
    if (!cell.allowExpressions || !context.names) {
        return cell.text;
    }
    size_t index = 0;
    return TextExpander::expand(
        cell.text, cell.openDelimiter, cell.closeDelimiter, *context.names,
        [&cell, &index](const QVariant& value) {
            const size_t i = index++;
            const bool own = i < cell.formats.size() && cell.formats[i].kind != DisplayFormat::Kind::Text;
            return ValueFormat::format(value, own ? cell.formats[i] : cell.format, cell.hideZeros);
        },
        failures);
}

TextStyle styleOf(const View& cell)
{
    TextStyle style;
    style.font = cell.font;
    style.hAlign = cell.hAlign;
    style.vAlign = cell.vAlign;
    style.wordWrap = cell.wordWrap;
    style.gapXMm = cell.gapX / kPxPerMm;
    style.gapYMm = cell.gapY / kPxPerMm;
    style.lineSpacingMm = cell.lineSpacing / kPxPerMm;
    return style;
}

double textHeight(const QString& text, const TextStyle& style, double widthMm)
{
    const TextBlock block(text, style, std::max(0.1, widthMm - 2 * style.gapXMm));
    return block.heightMm() + 2 * style.gapYMm;
}

} // namespace

std::vector<PageItem> TableObject::layout(const View& view, const QPointF& topLeftMm, BandLayout::Context& context,
                                          QStringList* failures, double* heightMm)
{
    std::vector<PageItem> items;
    *heightMm = 0;
    if (!view.table) {
        return items;
    }
    const TableSpec& table = *view.table;
    const size_t columns = table.columnWidths.size();
    const size_t rows = table.rowHeights.size();
    std::vector<double> left(columns + 1, topLeftMm.x());
    for (size_t c = 0; c < columns; ++c) {
        left[c + 1] = left[c] + table.columnWidths[c] / kPxPerMm;
    }
    std::vector<double> height(rows);
    for (size_t r = 0; r < rows; ++r) {
        height[r] = table.rowHeights[r] / kPxPerMm;
    }

    // Texts first: the rows that grow need them.
    std::vector<QString> texts(table.cells.size());
    std::vector<bool> covered(table.cells.size(), false);
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < columns; ++c) {
            const size_t i = r * columns + c;
            const TableCell* cell = table.cell(r, c);
            if (!cell || covered[i]) {
                continue;
            }
            for (size_t dr = 0; dr < size_t(cell->rowSpan); ++dr) {
                for (size_t dc = 0; dc < size_t(cell->colSpan); ++dc) {
                    if (dr || dc) {
                        covered[(r + dr) * columns + c + dc] = true;
                    }
                }
            }
            if (cell->view.visible && cell->view.printable) {
                texts[i] = cellText(cell->view, context, failures);
            }
        }
    }
    // Rows that grow: first to their single-row cells, then the last row of a merged cell takes what the
    // merged cell still needs.
    for (const int pass : {1, 2}) {
        for (size_t r = 0; r < rows; ++r) {
            for (size_t c = 0; c < columns; ++c) {
                const size_t i = r * columns + c;
                const TableCell* cell = table.cell(r, c);
                if (!cell || covered[i] || texts[i].isEmpty() || (cell->rowSpan > 1) != (pass == 2)) {
                    continue;
                }
                const size_t last = r + size_t(cell->rowSpan) - 1;
                if (!table.rowAutoSize[last]) {
                    continue;
                }
                double spanned = 0;
                for (size_t k = r; k <= last; ++k) {
                    spanned += height[k];
                }
                const double width = left[c + size_t(cell->colSpan)] - left[c];
                const double needed = textHeight(texts[i], styleOf(cell->view), width);
                if (needed > spanned) {
                    height[last] += needed - spanned;
                }
            }
        }
    }
    std::vector<double> top(rows + 1, topLeftMm.y());
    for (size_t r = 0; r < rows; ++r) {
        top[r + 1] = top[r] + height[r];
    }
    *heightMm = top[rows] - topLeftMm.y();

    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < columns; ++c) {
            const size_t i = r * columns + c;
            const TableCell* cell = table.cell(r, c);
            if (!cell || covered[i] || !cell->view.visible || !cell->view.printable) {
                continue;
            }
            const View& v = cell->view;
            PageItem item;
            item.kind = PageItem::Kind::Text;
            item.rect = QRectF(QPointF(left[c], top[r]),
                               QPointF(left[c + size_t(cell->colSpan)], top[r + size_t(cell->rowSpan)]));
            item.text = texts[i];
            item.style = styleOf(v);
            item.fill = v.fill;
            item.frameSides = v.frame.sides;
            item.pen.color = v.frame.color;
            item.pen.widthMm = v.frame.widthPx / kPxPerMm;
            item.pen.style = v.frame.style;
            item.pen.doubleLine = v.frame.doubleLine;
            if (!v.highlights.empty() && !Highlights::apply(v, item, context)) {
                continue;
            }
            items.push_back(std::move(item));
        }
    }
    return items;
}

} // namespace ruduzav::report
