/*
 * Builds a cross-tab table from a dataset and lays it out as framed text page items. read() turns
 * a cross-tab element's attributes and memo groups (an XML string in Memos, or child elements)
 * into CrossTabSettings: field lists, visibility flags, width limits, per-part styles, cell
 * functions and sort orders. layout() takes those settings from view.crossTab and fetches each
 * record's row, column and cell values through context.records. It adds every record into all
 * prefix combinations of its row and column keys, so cells, subtotals and grand totals come from
 * one map. It then orders the keys, builds a grid of styled texts, sizes columns and rows, merges
 * repeated outer headers and emits one PageItem per visible cell.
 */
#include "report/engine/crosstabobject.h"

#include "report/engine/designstrings.h"
#include "report/engine/templatereader.h"
#include "report/engine/textblock.h"
#include "report/engine/valueformat.h"
#include "report/engine/xmlscanner.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>

namespace ruduzav::report {

namespace {

// Splits on runs of CR/LF, trims each piece and drops blank ones, e.g. "Region\r\n  City \r\n\r\n"
// gives ["Region", "City"].
QStringList lines(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts)) {
        if (!line.trimmed().isEmpty()) {
            out << line.trimmed();
        }
    }
    return out;
}

// Accepts true/false/1/0 in any case after trimming; a missing attribute or any other value such
// as "yes" gives fallback.
bool boolean(const XmlElement& element, const char* name, bool fallback)
{
    const QByteArray* value = element.attribute(name);
    if (!value) {
        return fallback;
    }
    const QByteArray v = value->trimmed().toLower();
    return v == "true" || v == "1" ? true : v == "false" || v == "0" ? false : fallback;
}

// The numbers of a group's items: <item 1/> in the designer's memo list, or <item Value="1"/>.
std::vector<int> numbers(const XmlElement* group)
{
    // An item with neither attribute, or with a value that does not parse, is skipped, so later
    // numbers move up a position; int() drops any fraction.
    std::vector<int> out;
    if (!group) {
        return out;
    }
    for (const auto& item : group->children) {
        double number = 0;
        const QByteArray* value = item->attribute("v");
        if (!value) {
            value = item->attribute("Value");
        }
        if (value && TemplateReader::parseNumber(*value, &number)) {
            out.push_back(int(number));
        }
    }
    return out;
}

// Values in the order the cross-tab shows them: numbers by size, dates by time, texts alphabetically.
int compare(const QVariant& a, const QVariant& b)
{
    // Numeric order applies only when both values convert and neither is a string, so the texts
    // "10" and "9" compare as text, not as 10 and 9.
    double x = 0;
    double y = 0;
    if (ValueFormat::toNumber(a, &x) && ValueFormat::toNumber(b, &y) && a.typeId() != QMetaType::QString &&
        b.typeId() != QMetaType::QString) {
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        return a.toDateTime() < b.toDateTime() ? -1 : a.toDateTime() > b.toDateTime() ? 1 : 0;
    }
    return ValueFormat::defaultText(a).localeAwareCompare(ValueFormat::defaultText(b));
}

using Key = std::vector<QVariant>;

// Compares keys level by level, each level in its own order from sort (Ascending beyond its
// length); a key that is a prefix of another sorts first.
struct KeyLess
{
    const std::vector<CrossTabSettings::Sort>* sort;
    bool operator()(const Key& a, const Key& b) const
    {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const CrossTabSettings::Sort order = i < sort->size() ? (*sort)[i] : CrossTabSettings::Sort::Ascending;
            int c = compare(a[i], b[i]);
            if (c == 0) {
                // Values equal under compare() but with different texts stay apart, so the sets
                // and the map keep them as separate keys.
                c = ValueFormat::defaultText(a[i]).compare(ValueFormat::defaultText(b[i]));
            }
            if (c != 0) {
                return order == CrossTabSettings::Sort::Descending ? c > 0 : c < 0;
            }
        }
        return a.size() < b.size();
    }
};

// Null values are ignored completely; count counts every other value, sum only those that convert
// to numbers, and min/max follow compare(), so they can be texts or dates.
struct Accumulator
{
    double sum = 0;
    int count = 0;
    QVariant min;
    QVariant max;

    void add(const QVariant& value)
    {
        if (value.isNull()) {
            return;
        }
        ++count;
        double number = 0;
        if (ValueFormat::toNumber(value, &number)) {
            sum += number;
        }
        if (!min.isValid() || compare(value, min) < 0) {
            min = value;
        }
        if (!max.isValid() || compare(value, max) > 0) {
            max = value;
        }
    }

    // Sum, Avg, Min and Max give an invalid value when nothing was added, Count gives 0; Avg
    // divides the numeric sum by the count of all non-null values; None reports the maximum.
    QVariant result(CrossTabSettings::Function function) const
    {
        switch (function) {
        case CrossTabSettings::Function::Sum:
            return count ? QVariant(sum) : QVariant();
        case CrossTabSettings::Function::Count:
            return double(count);
        case CrossTabSettings::Function::Avg:
            return count ? QVariant(sum / count) : QVariant();
        case CrossTabSettings::Function::Min:
            return min;
        case CrossTabSettings::Function::Max:
        case CrossTabSettings::Function::None:
            return max;
        }
        return {};
    }
};

// The style used for any part without its own memo: the owner's font, a 1 px frame and text
// centred both ways.
View defaultStyle(const View& owner)
{
    View style;
    style.font = owner.font;
    style.frame.sides = 15;
    style.frame.widthPx = 1;
    style.hAlign = HAlign::Center;
    style.vAlign = VAlign::Center;
    return style;
}

} // namespace

std::shared_ptr<CrossTabSettings> CrossTabObject::read(const XmlElement& element, int codePage,
                                                       const std::function<void(const QString&)>& warn,
                                                       const ViewReader& readView)
{
    auto settings = std::make_shared<CrossTabSettings>();
    auto text = [&](const char* name) {
        const QByteArray* value = element.attribute(name);
        return value ? DesignStrings::decode(*value, codePage) : QString();
    };
    // DataSetName wins; otherwise the last dot-separated part of DataSet is used, e.g.
    // "Module.Orders" gives "Orders".
    settings->dataSetName = text("DataSetName");
    if (settings->dataSetName.isEmpty()) {
        settings->dataSetName = text("DataSet").section(u'.', -1);
    }
    settings->rowFields = lines(text("RowFields.Text"));
    settings->columnFields = lines(text("ColumnFields.Text"));
    settings->cellFields = lines(text("CellFields.Text"));
    // All five flags default to true when the attribute is absent or unreadable.
    settings->showRowTotal = boolean(element, "ShowRowTotal", true);
    settings->showColumnTotal = boolean(element, "ShowColumnTotal", true);
    settings->showRowHeader = boolean(element, "ShowRowHeader", true);
    settings->showColumnHeader = boolean(element, "ShowColumnHeader", true);
    settings->showCorner = boolean(element, "ShowCorner", true);
    double number = 0;
    // Limits are in pixels (layout divides them by kPxPerMm) and are clamped to 0..5000; a missing
    // value keeps the struct's default.
    if (const QByteArray* v = element.attribute("MinWidth"); v && TemplateReader::parseNumber(*v, &number)) {
        settings->minWidth = std::clamp(number, 0.0, 5000.0);
    }
    if (const QByteArray* v = element.attribute("MaxWidth"); v && TemplateReader::parseNumber(*v, &number)) {
        settings->maxWidth = std::clamp(number, 0.0, 5000.0);
    }
    const QString name = text("Name");
    // Only a warning; the settings are still returned, and layout() then produces nothing for
    // them.
    if (settings->rowFields.isEmpty() || settings->columnFields.isEmpty() || settings->cellFields.isEmpty()) {
        warn(QStringLiteral("Çapraz tablonun satır, sütun ya da hücre alanı yok, basılmadı: ") + name);
    }

    // The sample memos: a small XML document in the Memos attribute (its numbered items written <item 1/>), or
    // the same groups as child elements.
    XmlDocument memoDocument;
    // Starts at the element itself so the groups can be found as child elements when there is no
    // Memos attribute.
    const XmlElement* memos = &element;
    if (const QByteArray* stored = element.attribute("Memos"); stored && !stored->trimmed().isEmpty()) {
        QByteArray xml = *stored;
        static const QRegularExpression numbered(QStringLiteral("<item\\s+(-?\\d+)\\s*/>"));
        // A bare "<item 1/>" is not well-formed XML, so each becomes "<item v="1"/>", the
        // attribute numbers() reads first.
        xml = QString::fromUtf8(xml).replace(numbered, QStringLiteral("<item v=\"\\1\"/>")).toUtf8();
        const qsizetype declaration = xml.indexOf("?>");
        if (xml.trimmed().startsWith("<?xml") && declaration > 0) {
            xml = xml.mid(declaration + 2); // the stored declaration names UTF-16; the text is ours now
        }
        try {
            memoDocument = XmlScanner::parse("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>" + xml);
            memos = memoDocument.root.get();
        } catch (...) {
            warn(QStringLiteral("Çapraz tablonun biçim bilgisi okunamadı, varsayılan biçim kullanıldı: ") + name);
        }
    }
    // The first child whose name matches, ignoring case, or null.
    auto group = [&](const char* groupName) -> const XmlElement* {
        for (const auto& child : memos->children) {
            if (child->name.compare(groupName, Qt::CaseInsensitive) == 0) {
                return child.get();
            }
        }
        return nullptr;
    };
    // Only the first memo of a group is used, as the style of that whole part; a missing or empty
    // group, or no readView, leaves the part to layout()'s fallbacks.
    auto firstMemo = [&](const char* groupName) -> std::optional<View> {
        const XmlElement* g = group(groupName);
        if (!g || g->children.empty() || !readView) {
            return std::nullopt;
        }
        return readView(*g->children.front());
    };
    settings->cell = firstMemo("cellmemos");
    settings->cellHeader = firstMemo("cellheadermemos");
    settings->columnHeader = firstMemo("columnmemos");
    settings->columnTotal = firstMemo("columntotalmemos");
    settings->rowHeader = firstMemo("rowmemos");
    settings->rowTotal = firstMemo("rowtotalmemos");
    settings->corner = firstMemo("cornermemos");
    // The position in the list matches the cell field index; values outside 0..5, e.g. 7, become
    // Sum.
    for (const int f : numbers(group("cellfunctions"))) {
        settings->functions.push_back(f >= 0 && f <= 5 ? CrossTabSettings::Function(f)
                                                       : CrossTabSettings::Function::Sum);
    }
    // Values outside 0..2 become Ascending; position i sets the order of row level i.
    for (const int s : numbers(group("rowsort"))) {
        settings->rowSort.push_back(s >= 0 && s <= 2 ? CrossTabSettings::Sort(s) : CrossTabSettings::Sort::Ascending);
    }
    for (const int s : numbers(group("columnsort"))) {
        settings->columnSort.push_back(s >= 0 && s <= 2 ? CrossTabSettings::Sort(s)
                                                        : CrossTabSettings::Sort::Ascending);
    }
    return settings;
}

std::vector<PageItem> CrossTabObject::layout(const View& view, const QPointF& topLeftMm, double availableWidthMm,
                                             BandLayout::Context& context, double* heightMm)
{
    std::vector<PageItem> items;
    *heightMm = 0;
    if (!view.crossTab) {
        return items;
    }
    const CrossTabSettings& settings = *view.crossTab;
    const size_t rowLevels = size_t(settings.rowFields.size());
    const size_t columnLevels = size_t(settings.columnFields.size());
    const size_t cellLevels = size_t(settings.cellFields.size());
    if (!rowLevels || !columnLevels || !cellLevels) {
        return items;
    }
    QStringList expressions;
    // One expression per field, e.g. <Orders."Region">, in the order rows, columns, cells; records
    // are sliced by this position below.
    for (const QStringList* fields : {&settings.rowFields, &settings.columnFields, &settings.cellFields}) {
        for (const QString& field : *fields) {
            expressions << u'<' + settings.dataSetName + QStringLiteral(".\"") + field + QStringLiteral("\">");
        }
    }
    std::vector<std::vector<QVariant>> records;
    // A missing callback or a failed lookup both warn and produce no items.
    if (!context.records || !context.records(settings.dataSetName, false, expressions, &records)) {
        context.warn(QStringLiteral("Çapraz tablonun veri kümesi bulunamadı: ") + view.name + QStringLiteral(" (") +
                     settings.dataSetName + u')');
        return items;
    }

    // Sum up by every leading part of the row values and of the column values: all of them give the cells,
    // fewer the subtotals of the outer levels, none the grand totals.
    using Cells = std::vector<Accumulator>;
    // The comparers point into settings, which outlives the map and sets built in this call.
    const KeyLess rowLess{&settings.rowSort};
    const KeyLess columnLess{&settings.columnSort};
    auto pairLess = [&](const std::pair<Key, Key>& a, const std::pair<Key, Key>& b) {
        if (rowLess(a.first, b.first)) {
            return true;
        }
        if (rowLess(b.first, a.first)) {
            return false;
        }
        return columnLess(a.second, b.second);
    };
    // Keyed by a pair (row prefix, column prefix); each entry holds one Accumulator per cell
    // field.
    std::map<std::pair<Key, Key>, Cells, decltype(pairLess)> sums(pairLess);
    std::set<Key, KeyLess> rowKeys(rowLess);
    std::set<Key, KeyLess> columnKeys(columnLess);
    for (const auto& record : records) {
        const Key row(record.begin(), record.begin() + qsizetype(rowLevels));
        const Key column(record.begin() + qsizetype(rowLevels), record.begin() + qsizetype(rowLevels + columnLevels));
        rowKeys.insert(row);
        columnKeys.insert(column);
        // Example with rows [A, B] and column [X]: the record goes into ([A,B],[X]) the cell,
        // ([A],[X]) A's subtotal, ([],[X]) the column's grand total, ([A,B],[]), ([A],[]) and
        // ([],[]), six entries in all.
        for (size_t a = 0; a <= rowLevels; ++a) {
            for (size_t b = 0; b <= columnLevels; ++b) {
                // try_emplace creates the accumulators only the first time a pair is seen.
                Cells& cells = sums.try_emplace({Key(row.begin(), row.begin() + qsizetype(a)),
                                                 Key(column.begin(), column.begin() + qsizetype(b))},
                                                Cells(cellLevels))
                                   .first->second;
                for (size_t c = 0; c < cellLevels; ++c) {
                    // Cell values follow the row and column values in each record, as the
                    // expressions were listed.
                    cells[c].add(record[rowLevels + columnLevels + c]);
                }
            }
        }
    }
    // The lines and columns in order, each subtotal after the last entry of its outer value, the grand total last.
    auto withTotals = [](const std::set<Key, KeyLess>& keys, size_t levels, const KeyLess& less, bool grand) {
        std::vector<Key> entries;
        const std::vector<Key> sorted(keys.begin(), keys.end());
        for (size_t i = 0; i < sorted.size(); ++i) {
            entries.push_back(sorted[i]);
            // Runs from the deepest prefix outward, so with 3 levels [A,B] comes before [A]; with
            // one level nothing runs, and a < levels stops the unsigned start levels - 1 from
            // running when levels is 0.
            for (size_t a = levels - 1; a >= 1 && a < levels; --a) {
                const Key prefix(sorted[i].begin(), sorted[i].begin() + qsizetype(a));
                // Keys are sorted, so a prefix that sorts before the next key's prefix means the
                // next key begins a new outer value.
                const bool last = i + 1 == sorted.size() ||
                                  less(prefix, Key(sorted[i + 1].begin(), sorted[i + 1].begin() + qsizetype(a)));
                if (last) {
                    entries.push_back(prefix);
                }
            }
        }
        if (grand) {
            entries.emplace_back();
        }
        return entries;
    };
    const std::vector<Key> lines = withTotals(rowKeys, rowLevels, rowLess, settings.showRowTotal);
    const std::vector<Key> columns = withTotals(columnKeys, columnLevels, columnLess, settings.showColumnTotal);

    // Parts without a memo use the default style; totals fall back to their header style and cell
    // headers to the column header style.
    const View fallback = defaultStyle(view);
    const View& cellStyle = settings.cell ? *settings.cell : fallback;
    const View& rowStyle = settings.rowHeader ? *settings.rowHeader : fallback;
    const View& columnStyle = settings.columnHeader ? *settings.columnHeader : fallback;
    const View& rowTotalStyle = settings.rowTotal ? *settings.rowTotal : rowStyle;
    const View& columnTotalStyle = settings.columnTotal ? *settings.columnTotal : columnStyle;
    const View& cornerStyle = settings.corner ? *settings.corner : fallback;
    const View& cellHeaderStyle = settings.cellHeader ? *settings.cellHeader : columnStyle;
    // A total memo's text is the grand-total caption only when it is not blank; subtotals are
    // always captioned "Total".
    const QString rowTotalText = settings.rowTotal && !settings.rowTotal->text.trimmed().isEmpty()
                                     ? settings.rowTotal->text
                                     : QStringLiteral("Grand Total");
    const QString columnTotalText = settings.columnTotal && !settings.columnTotal->text.trimmed().isEmpty()
                                        ? settings.columnTotal->text
                                        : QStringLiteral("Grand Total");
    const QString subtotalText = QStringLiteral("Total");
    auto function = [&](size_t c) {
        return c < settings.functions.size() ? settings.functions[c] : CrossTabSettings::Function::Sum;
    };
    // A row and column pair that never occurred together gives an empty cell.
    auto cellText = [&](const Key& line, const Key& column, size_t c) {
        const auto found = sums.find({line, column});
        if (found == sums.end()) {
            return QString();
        }
        return ValueFormat::format(found->second[c].result(function(c)), cellStyle.format, cellStyle.hideZeros);
    };
    // A header's text at one level: the value there, the total's caption at the first level it sums over.
    auto headerText = [](const Key& key, size_t level, size_t levels, const QString& grand, const QString& sub) {
        if (level < key.size()) {
            return ValueFormat::defaultText(key[level]);
        }
        return level == key.size() && key.size() < levels ? (key.empty() ? grand : sub) : QString();
    };

    // The grid of texts: header rows, then one row per line.
    struct Cell
    {
        QString text;
        const View* style;
    };
    // The row naming the cell fields appears only when there is more than one cell field, so
    // headerRows can be 0.
    const bool cellHeaders = cellLevels > 1;
    const size_t headerRows = (settings.showColumnHeader ? columnLevels : 0) + (cellHeaders ? 1 : 0);
    const size_t leftColumns = settings.showRowHeader ? rowLevels : 0;
    const size_t dataColumns = columns.size() * cellLevels;
    std::vector<std::vector<Cell>> grid;
    auto newRow = [&]() -> std::vector<Cell>& {
        // Every cell starts empty with the cell style; the loops below fill them in.
        grid.emplace_back(leftColumns + dataColumns, Cell{QString(), &cellStyle});
        return grid.back();
    };
    for (size_t level = 0; level < headerRows; ++level) {
        auto& row = newRow();
        const bool cellHeaderRow = cellHeaders && level == headerRows - 1;
        for (size_t l = 0; l < leftColumns; ++l) {
            // Corner texts only on the first header row: column 0 takes the corner memo's text
            // when not blank, otherwise each left column shows its row field name.
            row[l] = {level == 0 && settings.showCorner
                          ? (settings.corner && !settings.corner->text.trimmed().isEmpty() && l == 0
                                 ? settings.corner->text
                                 : settings.rowFields.at(qsizetype(l)))
                          : QString(),
                      &cornerStyle};
        }
        for (size_t k = 0; k < columns.size(); ++k) {
            const bool total = columns[k].size() < columnLevels;
            for (size_t c = 0; c < cellLevels; ++c) {
                Cell& cell = row[leftColumns + k * cellLevels + c];
                if (cellHeaderRow) {
                    // The cell field names repeat under every column key.
                    cell = {settings.cellFields.at(qsizetype(c)), &cellHeaderStyle};
                } else {
                    cell = {headerText(columns[k], level, columnLevels, columnTotalText, subtotalText),
                            total ? &columnTotalStyle : &columnStyle};
                }
            }
        }
    }
    for (const Key& line : lines) {
        auto& row = newRow();
        const bool totalLine = line.size() < rowLevels;
        for (size_t l = 0; l < leftColumns; ++l) {
            row[l] = {headerText(line, l, rowLevels, rowTotalText, subtotalText),
                      totalLine ? &rowTotalStyle : &rowStyle};
        }
        for (size_t k = 0; k < columns.size(); ++k) {
            const bool totalColumn = columns[k].size() < columnLevels;
            for (size_t c = 0; c < cellLevels; ++c) {
                // A total line's style takes precedence over a total column's, so grand-total
                // corners use the row total style.
                row[leftColumns + k * cellLevels + c] = {cellText(line, columns[k], c), totalLine ? &rowTotalStyle
                                                                                        : totalColumn
                                                                                            ? &columnTotalStyle
                                                                                            : &cellStyle};
            }
        }
    }

    // Column widths from the texts, within the designer's limits; row heights from the tallest text.
    auto styleOf = [](const View& v) {
        TextStyle style;
        style.font = v.font;
        style.hAlign = v.hAlign;
        style.vAlign = v.vAlign;
        style.wordWrap = v.wordWrap;
        style.gapXMm = v.gapX / kPxPerMm;
        style.gapYMm = v.gapY / kPxPerMm;
        style.lineSpacingMm = v.lineSpacing / kPxPerMm;
        return style;
    };
    const size_t columnCount = leftColumns + dataColumns;
    // Every column starts at the minimum width, converted from pixels to mm.
    std::vector<double> widths(columnCount, settings.minWidth / kPxPerMm);
    for (const auto& row : grid) {
        for (size_t c = 0; c < columnCount; ++c) {
            const TextStyle style = styleOf(*row[c].style);
            double width = 0;
            for (const QString& line : row[c].text.split(u'\n')) {
                // A column is as wide as its widest cell; e.g. a 20 mm line with 1 mm gaps needs
                // 23 mm, cut to the maximum when one is set.
                width = std::max(width, QFontMetricsF(unitFont(style.font)).horizontalAdvance(line) / kUnitsPerMm);
            }
            width += 2 * style.gapXMm + 1.0;
            if (settings.maxWidth > 0) {
                width = std::min(width, settings.maxWidth / kPxPerMm);
            }
            widths[c] = std::max(widths[c], width);
        }
    }
    size_t shown = columnCount;
    double total = 0;
    for (size_t c = 0; c < columnCount; ++c) {
        // Columns are taken left to right until one would pass the available width by more than
        // 0.01 mm; the row headers and the first data column are always kept, and all columns
        // after the first overflow are dropped.
        if (total + widths[c] > availableWidthMm + 0.01 && c > leftColumns) {
            shown = c;
            break;
        }
        total += widths[c];
    }
    if (shown < columnCount) {
        context.warn(QStringLiteral("Çapraz tablo sayfaya sığmadı, sağdaki %1 sütun basılmadı: %2")
                         .arg(columnCount - shown)
                         .arg(view.name));
    }
    std::vector<double> heights;
    heights.reserve(grid.size());
    for (const auto& row : grid) {
        double height = 0;
        for (size_t c = 0; c < shown; ++c) {
            const TextStyle style = styleOf(*row[c].style);
            // Heights come from the text wrapped to the column width less its gaps (at least 0.1
            // mm), and only shown columns count.
            const TextBlock block(row[c].text, style, std::max(0.1, widths[c] - 2 * style.gapXMm));
            height = std::max(height, block.heightMm() + 2 * style.gapYMm);
        }
        // The first cell's memo height is the row's minimum.
        heights.push_back(std::max(height, row[0].style->geometry.height() / kPxPerMm));
    }
    // An outer value is one cell over all its entries (and their subtotal): down the left, across the top.
    auto samePrefix = [](const Key& a, const Key& b, size_t level, const KeyLess& less) {
        if (a.size() <= level || b.size() <= level) {
            return false;
        }
        const Key x(a.begin(), a.begin() + qsizetype(level + 1));
        const Key y(b.begin(), b.begin() + qsizetype(level + 1));
        return !less(x, y) && !less(y, x);
    };
    std::vector<std::vector<size_t>> down(grid.size(), std::vector<size_t>(columnCount, 1));
    std::vector<std::vector<size_t>> across(grid.size(), std::vector<size_t>(columnCount, 1));
    std::vector<std::vector<bool>> covered(grid.size(), std::vector<bool>(columnCount, false));
    // The innermost row level is never merged, since its values differ from line to line.
    for (size_t l = 0; l + 1 < leftColumns; ++l) {
        for (size_t i = 0; i < lines.size();) {
            size_t n = 1;
            while (i + n < lines.size() && samePrefix(lines[i], lines[i + n], l, rowLess)) {
                ++n;
            }
            // Example with lines [A,B1], [A,B2], [A], [C,D], [C], []: at level 0 A spans 3 rows, C
            // 2 and the grand total 1; rows under a span are marked covered.
            down[headerRows + i][l] = n;
            for (size_t k = 1; k < n; ++k) {
                covered[headerRows + i + k][l] = true;
            }
            i += n;
        }
    }
    // Column header rows come first in the grid, so row index equals level; the innermost level is
    // included, which spreads each column value across its cell field columns.
    const size_t valueRows = settings.showColumnHeader ? columnLevels : 0;
    for (size_t level = 0; level < valueRows; ++level) {
        for (size_t k = 0; k < columns.size();) {
            size_t n = 1;
            while (k + n < columns.size() && samePrefix(columns[k], columns[k + n], level, columnLess)) {
                ++n;
            }
            const size_t first = leftColumns + k * cellLevels;
            // Spans starting past the last shown column are skipped, and the others are cut at it.
            if (first < shown) {
                across[level][first] = std::min(n * cellLevels, shown - first);
                for (size_t j = first + 1; j < first + across[level][first]; ++j) {
                    covered[level][j] = true;
                }
            }
            k += n;
        }
    }
    double y = topLeftMm.y();
    for (size_t r = 0; r < grid.size(); ++r) {
        double x = topLeftMm.x();
        for (size_t c = 0; c < shown; ++c) {
            const double left = x;
            x += widths[c];
            // x still moves past covered cells, so later cells keep their positions.
            if (covered[r][c]) {
                continue;
            }
            double width = 0;
            // A spanning cell's rectangle is the sum of the widths and heights it covers.
            for (size_t j = c; j < c + across[r][c] && j < shown; ++j) {
                width += widths[j];
            }
            double height = 0;
            for (size_t i = r; i < r + down[r][c] && i < grid.size(); ++i) {
                height += heights[i];
            }
            const View& style = *grid[r][c].style;
            PageItem item;
            item.kind = PageItem::Kind::Text;
            item.rect = QRectF(left, y, width, height);
            item.text = grid[r][c].text;
            item.style = styleOf(style);
            item.fill = style.fill;
            item.frameSides = style.frame.sides;
            item.pen.color = style.frame.color;
            item.pen.widthMm = style.frame.widthPx / kPxPerMm;
            item.pen.style = style.frame.style;
            items.push_back(std::move(item));
        }
        y += heights[r];
    }
    *heightMm = y - topLeftMm.y();
    return items;
}

} // namespace ruduzav::report
