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

namespace ruduzav::report {

namespace {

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

struct KeyLess
{
    const std::vector<CrossTabSpec::Sort>* sort;
    bool operator()(const Key& a, const Key& b) const
    {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const CrossTabSpec::Sort order = i < sort->size() ? (*sort)[i] : CrossTabSpec::Sort::Ascending;
            int c = compare(a[i], b[i]);
            if (c == 0) {
                c = ValueFormat::defaultText(a[i]).compare(ValueFormat::defaultText(b[i]));
            }
            if (c != 0) {
                return order == CrossTabSpec::Sort::Descending ? c > 0 : c < 0;
            }
        }
        return false;
    }
};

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

    QVariant result(CrossTabSpec::Function function) const
    {
        switch (function) {
        case CrossTabSpec::Function::Sum:
            return count ? QVariant(sum) : QVariant();
        case CrossTabSpec::Function::Count:
            return double(count);
        case CrossTabSpec::Function::Avg:
            return count ? QVariant(sum / count) : QVariant();
        case CrossTabSpec::Function::Min:
            return min;
        case CrossTabSpec::Function::Max:
        case CrossTabSpec::Function::None:
            return max;
        }
        return {};
    }
};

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

std::shared_ptr<CrossTabSpec> CrossTabObject::read(const XmlElement& element, int codePage,
                                                   const std::function<void(const QString&)>& warn,
                                                   const ViewReader& readView)
{
    auto spec = std::make_shared<CrossTabSpec>();
    auto text = [&](const char* name) {
        const QByteArray* value = element.attribute(name);
        return value ? DesignStrings::decode(*value, codePage) : QString();
    };
    spec->dataSetName = text("DataSetName");
    if (spec->dataSetName.isEmpty()) {
        spec->dataSetName = text("DataSet").section(u'.', -1);
    }
    spec->rowFields = lines(text("RowFields.Text"));
    spec->columnFields = lines(text("ColumnFields.Text"));
    spec->cellFields = lines(text("CellFields.Text"));
    spec->showRowTotal = boolean(element, "ShowRowTotal", true);
    spec->showColumnTotal = boolean(element, "ShowColumnTotal", true);
    spec->showRowHeader = boolean(element, "ShowRowHeader", true);
    spec->showColumnHeader = boolean(element, "ShowColumnHeader", true);
    spec->showCorner = boolean(element, "ShowCorner", true);
    double number = 0;
    if (const QByteArray* v = element.attribute("MinWidth"); v && TemplateReader::parseNumber(*v, &number)) {
        spec->minWidth = std::clamp(number, 0.0, 5000.0);
    }
    if (const QByteArray* v = element.attribute("MaxWidth"); v && TemplateReader::parseNumber(*v, &number)) {
        spec->maxWidth = std::clamp(number, 0.0, 5000.0);
    }
    const QString name = text("Name");
    if (spec->rowFields.isEmpty() || spec->columnFields.isEmpty() || spec->cellFields.isEmpty()) {
        warn(QStringLiteral("Çapraz tablonun satır, sütun ya da hücre alanı yok, basılmadı: ") + name);
    } else if (spec->rowFields.size() > 1 || spec->columnFields.size() > 1) {
        warn(QStringLiteral("Çapraz tablonun iç düzeylerinin ara toplamları basılmadı: ") + name);
    }

    // The sample memos: a small XML document in the Memos attribute (its numbered items written <item 1/>), or
    // the same groups as child elements.
    XmlDocument memoDocument;
    const XmlElement* memos = &element;
    if (const QByteArray* stored = element.attribute("Memos"); stored && !stored->trimmed().isEmpty()) {
        QByteArray xml = *stored;
        static const QRegularExpression numbered(QStringLiteral("<item\\s+(-?\\d+)\\s*/>"));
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
    auto group = [&](const char* groupName) -> const XmlElement* {
        for (const auto& child : memos->children) {
            if (child->name.compare(groupName, Qt::CaseInsensitive) == 0) {
                return child.get();
            }
        }
        return nullptr;
    };
    auto firstMemo = [&](const char* groupName) -> std::optional<View> {
        const XmlElement* g = group(groupName);
        if (!g || g->children.empty() || !readView) {
            return std::nullopt;
        }
        return readView(*g->children.front());
    };
    spec->cell = firstMemo("cellmemos");
    spec->cellHeader = firstMemo("cellheadermemos");
    spec->columnHeader = firstMemo("columnmemos");
    spec->columnTotal = firstMemo("columntotalmemos");
    spec->rowHeader = firstMemo("rowmemos");
    spec->rowTotal = firstMemo("rowtotalmemos");
    spec->corner = firstMemo("cornermemos");
    for (const int f : numbers(group("cellfunctions"))) {
        spec->functions.push_back(f >= 0 && f <= 5 ? CrossTabSpec::Function(f) : CrossTabSpec::Function::Sum);
    }
    for (const int s : numbers(group("rowsort"))) {
        spec->rowSort.push_back(s >= 0 && s <= 2 ? CrossTabSpec::Sort(s) : CrossTabSpec::Sort::Ascending);
    }
    for (const int s : numbers(group("columnsort"))) {
        spec->columnSort.push_back(s >= 0 && s <= 2 ? CrossTabSpec::Sort(s) : CrossTabSpec::Sort::Ascending);
    }
    return spec;
}

std::vector<PageItem> CrossTabObject::layout(const View& view, const QPointF& topLeftMm, double availableWidthMm,
                                             BandLayout::Context& context, double* heightMm)
{
    std::vector<PageItem> items;
    *heightMm = 0;
    if (!view.crossTab) {
        return items;
    }
    const CrossTabSpec& spec = *view.crossTab;
    const size_t rowLevels = size_t(spec.rowFields.size());
    const size_t columnLevels = size_t(spec.columnFields.size());
    const size_t cellLevels = size_t(spec.cellFields.size());
    if (!rowLevels || !columnLevels || !cellLevels) {
        return items;
    }
    QStringList expressions;
    for (const QStringList* fields : {&spec.rowFields, &spec.columnFields, &spec.cellFields}) {
        for (const QString& field : *fields) {
            expressions << u'<' + spec.dataSetName + QStringLiteral(".\"") + field + QStringLiteral("\">");
        }
    }
    std::vector<std::vector<QVariant>> records;
    if (!context.records || !context.records(spec.dataSetName, false, expressions, &records)) {
        context.warn(QStringLiteral("Çapraz tablonun veri kümesi bulunamadı: ") + view.name + QStringLiteral(" (") +
                     spec.dataSetName + u')');
        return items;
    }

    // Sum up: one accumulator per row, column and cell field; totals under empty keys.
    using Cells = std::vector<Accumulator>;
    std::map<Key, std::map<Key, Cells, KeyLess>, KeyLess> table{KeyLess{&spec.rowSort}};
    std::map<Key, Cells, KeyLess> columnTotals{KeyLess{&spec.columnSort}};
    std::map<Key, Cells, KeyLess> rowTotals{KeyLess{&spec.rowSort}};
    Cells grand(cellLevels);
    for (const auto& record : records) {
        Key row(record.begin(), record.begin() + qsizetype(rowLevels));
        Key column(record.begin() + qsizetype(rowLevels), record.begin() + qsizetype(rowLevels + columnLevels));
        auto& rowMap = table.try_emplace(row, std::map<Key, Cells, KeyLess>{KeyLess{&spec.columnSort}}).first->second;
        Cells& cell = rowMap.try_emplace(column, Cells(cellLevels)).first->second;
        Cells& columnTotal = columnTotals.try_emplace(column, Cells(cellLevels)).first->second;
        Cells& rowTotal = rowTotals.try_emplace(row, Cells(cellLevels)).first->second;
        for (size_t c = 0; c < cellLevels; ++c) {
            const QVariant& value = record[rowLevels + columnLevels + c];
            cell[c].add(value);
            columnTotal[c].add(value);
            rowTotal[c].add(value);
            grand[c].add(value);
        }
    }
    std::vector<Key> rows;
    for (const auto& entry : rowTotals) {
        rows.push_back(entry.first);
    }
    std::vector<Key> columns;
    for (const auto& entry : columnTotals) {
        columns.push_back(entry.first);
    }

    const View fallback = defaultStyle(view);
    const View& cellStyle = spec.cell ? *spec.cell : fallback;
    const View& rowStyle = spec.rowHeader ? *spec.rowHeader : fallback;
    const View& columnStyle = spec.columnHeader ? *spec.columnHeader : fallback;
    const View& rowTotalStyle = spec.rowTotal ? *spec.rowTotal : rowStyle;
    const View& columnTotalStyle = spec.columnTotal ? *spec.columnTotal : columnStyle;
    const View& cornerStyle = spec.corner ? *spec.corner : fallback;
    const View& cellHeaderStyle = spec.cellHeader ? *spec.cellHeader : columnStyle;
    const QString rowTotalText =
        spec.rowTotal && !spec.rowTotal->text.trimmed().isEmpty() ? spec.rowTotal->text : QStringLiteral("Grand Total");
    const QString columnTotalText = spec.columnTotal && !spec.columnTotal->text.trimmed().isEmpty()
                                        ? spec.columnTotal->text
                                        : QStringLiteral("Grand Total");
    auto function = [&](size_t c) {
        return c < spec.functions.size() ? spec.functions[c] : CrossTabSpec::Function::Sum;
    };
    auto cellText = [&](const Cells* cells, size_t c) {
        if (!cells) {
            return QString();
        }
        return ValueFormat::format((*cells)[c].result(function(c)), cellStyle.format, cellStyle.hideZeros);
    };

    // The grid of texts: header rows, then one row per row key, then the total row.
    struct Cell
    {
        QString text;
        const View* style;
    };
    const bool cellHeaders = cellLevels > 1;
    const size_t headerRows = (spec.showColumnHeader ? columnLevels : 0) + (cellHeaders ? 1 : 0);
    const size_t leftColumns = spec.showRowHeader ? rowLevels : 0;
    const size_t dataColumns = (columns.size() + (spec.showColumnTotal ? 1 : 0)) * cellLevels;
    std::vector<std::vector<Cell>> grid;
    auto newRow = [&]() -> std::vector<Cell>& {
        grid.emplace_back(leftColumns + dataColumns, Cell{QString(), &cellStyle});
        return grid.back();
    };
    for (size_t level = 0; level < headerRows; ++level) {
        auto& row = newRow();
        const bool cellHeaderRow = cellHeaders && level == headerRows - 1;
        for (size_t l = 0; l < leftColumns; ++l) {
            row[l] = {level == 0 && spec.showCorner ? (spec.corner && !spec.corner->text.trimmed().isEmpty() && l == 0
                                                           ? spec.corner->text
                                                           : spec.rowFields.at(qsizetype(l)))
                                                    : QString(),
                      &cornerStyle};
        }
        for (size_t k = 0; k < columns.size() + (spec.showColumnTotal ? 1 : 0); ++k) {
            const bool total = k == columns.size();
            for (size_t c = 0; c < cellLevels; ++c) {
                Cell& cell = row[leftColumns + k * cellLevels + c];
                if (cellHeaderRow) {
                    cell = {spec.cellFields.at(qsizetype(c)), &cellHeaderStyle};
                } else if (total) {
                    cell = {level == 0 ? columnTotalText : QString(), &columnTotalStyle};
                } else {
                    cell = {ValueFormat::defaultText(columns[k][level]), &columnStyle};
                }
            }
        }
    }
    for (const Key& key : rows) {
        auto& row = newRow();
        for (size_t l = 0; l < leftColumns; ++l) {
            row[l] = {ValueFormat::defaultText(key[l]), &rowStyle};
        }
        const auto& rowMap = table.at(key);
        for (size_t k = 0; k < columns.size(); ++k) {
            const auto found = rowMap.find(columns[k]);
            for (size_t c = 0; c < cellLevels; ++c) {
                row[leftColumns + k * cellLevels + c] = {cellText(found == rowMap.end() ? nullptr : &found->second, c),
                                                         &cellStyle};
            }
        }
        if (spec.showColumnTotal) {
            for (size_t c = 0; c < cellLevels; ++c) {
                row[leftColumns + columns.size() * cellLevels + c] = {cellText(&rowTotals.at(key), c),
                                                                      &columnTotalStyle};
            }
        }
    }
    if (spec.showRowTotal) {
        auto& row = newRow();
        for (size_t l = 0; l < leftColumns; ++l) {
            row[l] = {l == 0 ? rowTotalText : QString(), &rowTotalStyle};
        }
        for (size_t k = 0; k < columns.size(); ++k) {
            for (size_t c = 0; c < cellLevels; ++c) {
                row[leftColumns + k * cellLevels + c] = {cellText(&columnTotals.at(columns[k]), c), &rowTotalStyle};
            }
        }
        if (spec.showColumnTotal) {
            for (size_t c = 0; c < cellLevels; ++c) {
                row[leftColumns + columns.size() * cellLevels + c] = {cellText(&grand, c), &rowTotalStyle};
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
    std::vector<double> widths(columnCount, spec.minWidth / kPxPerMm);
    for (const auto& row : grid) {
        for (size_t c = 0; c < columnCount; ++c) {
            const TextStyle style = styleOf(*row[c].style);
            double width = 0;
            for (const QString& line : row[c].text.split(u'\n')) {
                width = std::max(width, QFontMetricsF(unitFont(style.font)).horizontalAdvance(line) / kUnitsPerMm);
            }
            width += 2 * style.gapXMm + 1.0;
            if (spec.maxWidth > 0) {
                width = std::min(width, spec.maxWidth / kPxPerMm);
            }
            widths[c] = std::max(widths[c], width);
        }
    }
    size_t shown = columnCount;
    double total = 0;
    for (size_t c = 0; c < columnCount; ++c) {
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
    double y = topLeftMm.y();
    for (const auto& row : grid) {
        double height = 0;
        for (size_t c = 0; c < shown; ++c) {
            const TextStyle style = styleOf(*row[c].style);
            const TextBlock block(row[c].text, style, std::max(0.1, widths[c] - 2 * style.gapXMm));
            height = std::max(height, block.heightMm() + 2 * style.gapYMm);
        }
        height = std::max(height, row[0].style->geometry.height() / kPxPerMm);
        double x = topLeftMm.x();
        for (size_t c = 0; c < shown; ++c) {
            const View& style = *row[c].style;
            PageItem item;
            item.kind = PageItem::Kind::Text;
            item.rect = QRectF(x, y, widths[c], height);
            item.text = row[c].text;
            item.style = styleOf(style);
            item.fill = style.fill;
            item.frameSides = style.frame.sides;
            item.pen.color = style.frame.color;
            item.pen.widthMm = style.frame.widthPx / kPxPerMm;
            item.pen.style = style.frame.style;
            items.push_back(std::move(item));
            x += widths[c];
        }
        y += height;
    }
    *heightMm = y - topLeftMm.y();
    return items;
}

} // namespace ruduzav::report
