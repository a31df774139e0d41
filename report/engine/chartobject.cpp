/*
 * Reads a chart object from a report template and lays it out as plain page items.
 * ChartObject::read decodes the hex PropData attribute and parses the binary component stream
 * stored under "Chart" into a StreamObject tree. Each recognised series child becomes a
 * ChartSeries, paired by position with the designer's series data list. ChartObject::layout later
 * fetches each series' points through the context's records callback. It then draws the title, the
 * legend, and either one pie or an axis chart of bars, lines, areas and points into a Drawing,
 * which collects text, line, shape and picture items in millimetres. Problems are reported through
 * warn callbacks and never stop the report.
 */
#include "report/engine/chartobject.h"

#include "common/textcodec.h"
#include "report/engine/designstrings.h"
#include "report/engine/propdata.h"
#include "report/engine/templatereader.h"
#include "report/engine/textblock.h"
#include "report/engine/valueformat.h"
#include "report/engine/xmlscanner.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace ruduzav::report {

namespace {

/// One object of a binary component stream ("TPF0"): class, name, properties and owned objects.
struct StreamObject
{
    // Class name as written in the stream, compared case-insensitively against kSeriesClasses when
    // series are picked out.
    QByteArray className;
    // Object name, used in warnings after being cut to 60 bytes.
    QByteArray name;
    // Properties in stream order, looked up with PropData::find by dotted names such as
    // "Title.Visible".
    std::vector<PropEntry> properties;
    // Owned objects in stream order; for the chart these are series mixed with other objects, and
    // the order drives pairing with the series data list.
    std::vector<StreamObject> children;
};

// Bounds recursion in readObject so a stream that nests objects without end fails instead of
// exhausting the stack.
constexpr int kMaxObjectDepth = 16;

// Reads a string prefixed by one length byte (0 to 255 bytes) and moves pos past it; it fails,
// leaving pos unchanged, when the prefix or the bytes it announces run past the end.
bool readShort(const QByteArray& bytes, qsizetype& pos, QByteArray& out)
{
    if (pos >= bytes.size()) {
        return false;
    }
    const int length = quint8(bytes.at(pos));
    if (bytes.size() - pos - 1 < length) {
        return false;
    }
    out = bytes.mid(pos + 1, length);
    pos += 1 + length;
    return true;
}

// Reads one object: an optional flag byte, class and name strings, the property list, then child
// objects until a zero byte. On success pos sits just after that terminator. Any failure returns
// false with pos left partway, so callers must discard the object.
bool readObject(const QByteArray& bytes, qsizetype& pos, StreamObject& object, int depth)
{
    if (depth > kMaxObjectDepth || pos >= bytes.size()) {
        return false;
    }
    const quint8 first = quint8(bytes.at(pos));
    if ((first & 0xF0) == 0xF0) { // filer flags; a child position follows as an integer value
        ++pos;
        // With bit 0x02 set a typed integer follows: type byte 0x02, 0x03 or 0x04 carries 1, 2 or
        // 4 bytes, and any other type byte is rejected. The value itself is skipped, not kept.
        if (first & 0x02) {
            if (pos >= bytes.size()) {
                return false;
            }
            const quint8 type = quint8(bytes.at(pos));
            const int size = type == 0x02 ? 1 : type == 0x03 ? 2 : type == 0x04 ? 4 : -1;
            if (size < 0 || bytes.size() - pos - 1 < size) {
                return false;
            }
            pos += 1 + size;
        }
    }
    if (!readShort(bytes, pos, object.className) || !readShort(bytes, pos, object.name)) {
        return false;
    }
    bool damaged = false;
    // decodeBinary advances pos over the properties; a damaged list fails the whole object because
    // the child boundaries after it can no longer be trusted.
    object.properties = PropData::decodeBinary(bytes, &pos, &damaged);
    if (damaged) {
        return false;
    }
    // A zero byte ends the child list, so a stream that ends without it still stops at the end of
    // the data.
    while (pos < bytes.size() && bytes.at(pos) != 0) {
        StreamObject child;
        if (!readObject(bytes, pos, child, depth + 1)) {
            return false;
        }
        object.children.push_back(std::move(child));
    }
    // Skips the zero terminator of the child list.
    ++pos;
    return true;
}

// A string property decoded with the template's code page; a string list is decoded item by item
// and joined with newlines. Any other type, or a missing property, gives the fallback.
QString propText(const std::vector<PropEntry>& props, const char* name, int codePage, const QString& fallback = {})
{
    const PropValue* value = PropData::find(props, name);
    if (!value) {
        return fallback;
    }
    if (value->type == PropValue::Type::List) {
        QStringList lines;
        for (const PropValue& item : value->items) {
            lines << DesignStrings::decode(item.bytes, codePage);
        }
        return lines.join(u'\n');
    }
    return value->type == PropValue::Type::String ? DesignStrings::decode(value->bytes, codePage) : fallback;
}

// Only a Boolean-typed value counts; an integer 0 or 1 stored under the same name gives the
// fallback.
bool propBool(const std::vector<PropEntry>& props, const char* name, bool fallback)
{
    const PropValue* value = PropData::find(props, name);
    return value && value->type == PropValue::Type::Boolean ? value->integer != 0 : fallback;
}

// Integer and float values are both accepted as double; strings fall back.
double propNumber(const std::vector<PropEntry>& props, const char* name, double fallback)
{
    const PropValue* value = PropData::find(props, name);
    if (!value) {
        return fallback;
    }
    return value->type == PropValue::Type::Integer ? double(value->integer)
           : value->type == PropValue::Type::Float ? value->number
                                                   : fallback;
}

// An integer colour is turned back into its decimal text so the same parseColor handles both
// integer and string forms.
QColor propColor(const std::vector<PropEntry>& props, const char* name, const QColor& fallback)
{
    const PropValue* value = PropData::find(props, name);
    if (!value) {
        return fallback;
    }
    if (value->type == PropValue::Type::Integer) {
        return TemplateReader::parseColor(QByteArray::number(value->integer));
    }
    if (value->type == PropValue::Type::String) {
        return TemplateReader::parseColor(value->bytes);
    }
    return fallback;
}

struct KindName
{
    const char* className;
    ChartSeries::Kind kind;
};

// Stream class names the drawing supports; a fast line series is drawn as a plain line.
const KindName kSeriesClasses[] = {
    {"TBarSeries", ChartSeries::Kind::Bar},     {"THorizBarSeries", ChartSeries::Kind::HorizBar},
    {"TLineSeries", ChartSeries::Kind::Line},   {"TFastLineSeries", ChartSeries::Kind::Line},
    {"TAreaSeries", ChartSeries::Kind::Area},   {"TPieSeries", ChartSeries::Kind::Pie},
    {"TPointSeries", ChartSeries::Kind::Point},
};

// The designer's series list: items of XML attribute text (older files, in PropData) or child elements.
std::vector<std::vector<std::pair<QString, QString>>> seriesItems(const XmlElement& element,
                                                                  const std::vector<PropEntry>& props, int codePage)
{
    // Items from the PropData list come first, then those from child elements. A series takes the
    // item at its own position, so this order decides which series gets which data.
    std::vector<std::vector<std::pair<QString, QString>>> items;
    if (const PropValue* list = PropData::find(props, "SeriesData")) {
        for (const PropValue& item : list->items) {
            if (item.type == PropValue::Type::String) {
                items.push_back(DesignStrings::attributes(DesignStrings::decode(item.bytes, codePage)));
            }
        }
    }
    // Attribute names are kept as Latin-1 and their values decoded with the code page; each
    // element becomes one item.
    auto fromElement = [&](const XmlElement& item) {
        std::vector<std::pair<QString, QString>> attributes;
        for (const auto& [key, value] : item.attributes) {
            attributes.emplace_back(QString::fromLatin1(key), DesignStrings::decode(value, codePage));
        }
        items.push_back(std::move(attributes));
    };
    // Items are taken both from children of a SeriesData element and from TfrxSeriesItem elements
    // written directly under the chart.
    for (const auto& child : element.children) {
        if (child->name.compare("SeriesData", Qt::CaseInsensitive) == 0) {
            for (const auto& item : child->children) {
                fromElement(*item);
            }
        } else if (child->name.compare("TfrxSeriesItem", Qt::CaseInsensitive) == 0) {
            fromElement(*child);
        }
    }
    return items;
}

// Case-insensitive lookup that returns the first match, or an empty string when the name is
// absent.
QString attribute(const std::vector<std::pair<QString, QString>>& attributes, const char* name)
{
    for (const auto& [key, value] : attributes) {
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// Fills the data source, the label and value expressions, the sort order and the top-N cut of a
// series from one series data item.
void applySeriesData(ChartSeries& series, const std::vector<std::pair<QString, QString>>& item)
{
    const QString type = attribute(item, "DataType").trimmed();
    // DataType is accepted as a name or as its ordinal text. Anything else, empty included, is
    // treated as a dataset. For a band only the last dotted part is kept, so "Page1.MasterData1"
    // becomes "MasterData1".
    if (type.compare(QLatin1String("dtBandData"), Qt::CaseInsensitive) == 0 || type == QLatin1String("1")) {
        series.source = ChartSeries::Source::Band;
        series.dataName = attribute(item, "DataBand").section(u'.', -1);
    } else if (type.compare(QLatin1String("dtFixedData"), Qt::CaseInsensitive) == 0 || type == QLatin1String("2")) {
        series.source = ChartSeries::Source::Fixed;
    } else {
        series.source = ChartSeries::Source::DataSet;
        series.dataName = attribute(item, "DataSetName");
        if (series.dataName.isEmpty()) {
            series.dataName = attribute(item, "DataSet").section(u'.', -1);
        }
    }
    // Returns the first of several alternative attribute names whose value is not blank, so files
    // that use different names for the same setting all read.
    auto first = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const QString value = attribute(item, name);
            if (!value.trimmed().isEmpty()) {
                return value;
            }
        }
        return QString();
    };
    series.labels = first({"Source1", "XSource", "XValues"});
    series.values = first({"Source2", "YSource", "YValues"});
    // Sort names are compared in lower case; unknown or empty values mean no sorting.
    const QString sort = attribute(item, "SortOrder").trimmed().toLower();
    series.sort = sort == QLatin1String("soascending")    ? ChartSeries::Sort::Ascending
                  : sort == QLatin1String("sodescending") ? ChartSeries::Sort::Descending
                                                          : ChartSeries::Sort::None;
    double topN = 0;
    // A TopN that does not parse leaves the series default. A parsed one is truncated to int and
    // clamped to 0..100000, so a negative TopN becomes 0, which disables the cut.
    if (TemplateReader::parseNumber(attribute(item, "TopN").toLatin1(), &topN)) {
        series.topN = std::clamp(int(topN), 0, 100000);
    }
    series.topNCaption = attribute(item, "TopNCaption");
}

// ---- drawing ----

const QRgb kPalette[] = {0xFF0000, 0x008000, 0xFFFF00, 0x0000FF, 0x808080, 0xFF00FF, 0x008080, 0x000080,
                         0x800000, 0x00FF00, 0x808000, 0x800080, 0xC0C0C0, 0x00FFFF, 0x000000};

// Colours cycle through the 15-entry palette, so index 15 gets the first colour again.
QColor paletteColor(size_t index)
{
    return QColor::fromRgb(kPalette[index % (sizeof(kPalette) / sizeof(kPalette[0]))]);
}

// One label and value pair as plotted; the label is what the legend and the category axis show.
struct Point
{
    QString label;
    double value = 0;
};

/// Everything the drawing of one chart collects.
class Drawing
{
public:
    // Chart text uses the view's font family at a fixed 8 points whatever size the view sets. The
    // view is held by reference and must outlive the Drawing.
    Drawing(const View& view, const QRectF& rect) : m_view(view), m_rect(rect)
    {
        m_font.family = view.font.family;
        m_font.pointSize = 8;
    }

    // Items in the order they were added; later items are drawn over earlier ones, which is why
    // the axes come last.
    std::vector<PageItem> items;

    // Width in millimetres, measured on the font from unitFont and converted by kUnitsPerMm, with
    // 1 mm of slack so that unclipped text does not touch its neighbours.
    double textWidth(const QString& text, const FontSpec& font) const
    {
        return QFontMetricsF(unitFont(font)).horizontalAdvance(text) / kUnitsPerMm + 1.0;
    }
    // Line height in millimetres with 0.6 mm of slack; every row and label box in the chart is
    // sized from this.
    double lineHeight(const FontSpec& font) const { return QFontMetricsF(unitFont(font)).height() / kUnitsPerMm + 0.6; }

    void text(const QString& content, const QRectF& rect, HAlign align, const FontSpec& font,
              VAlign valign = VAlign::Top)
    {
        PageItem item;
        item.kind = PageItem::Kind::Text;
        item.rect = rect;
        item.text = content;
        item.style.font = font;
        item.style.hAlign = align;
        item.style.vAlign = valign;
        // Labels never wrap and are not clipped, so text longer than its box still prints in full
        // past the box edges.
        item.style.wordWrap = false;
        item.style.gapXMm = 0.3;
        item.style.clipped = false;
        items.push_back(std::move(item));
    }

    void line(const QPointF& a, const QPointF& b, const QColor& color, double widthMm)
    {
        PageItem item;
        item.kind = PageItem::Kind::Line;
        item.line = QLineF(a, b);
        // The bounding box of the line, normalised so that lines drawn right to left or bottom to
        // top still have a positive size.
        item.rect = QRectF(a, b).normalized();
        item.pen.color = color;
        item.pen.widthMm = widthMm;
        items.push_back(std::move(item));
    }

    // Every filled shape gets a thin black outline of 0.1 mm.
    void box(const QRectF& rect, const QColor& fill, ShapeKind shape = ShapeKind::Rectangle)
    {
        PageItem item;
        item.kind = PageItem::Kind::Shape;
        item.shape = shape;
        item.rect = rect.normalized();
        item.fill = fill;
        item.pen.color = QColor(Qt::black);
        item.pen.widthMm = 0.1;
        items.push_back(std::move(item));
    }

    // Filled polygons (areas, pie slices) go on a picture over the rectangle they cover.
    void picture(const QRectF& rect, const std::function<void(QPainter&, double)>& paint)
    {
        // Rasterised at 8 pixels per mm; the callback receives this scale to turn its millimetre
        // coordinates into pixels.
        constexpr double kPixelsPerMm = 8.0;
        const QSize size(std::max(1, int(std::ceil(rect.width() * kPixelsPerMm))),
                         std::max(1, int(std::ceil(rect.height() * kPixelsPerMm))));
        // Anything over 8000 pixels on a side (1000 mm) is silently skipped rather than allocating
        // a huge image.
        if (size.width() > 8000 || size.height() > 8000) {
            return;
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, kPixelsPerMm);
        painter.end();
        PageItem item;
        item.kind = PageItem::Kind::Picture;
        item.rect = rect;
        item.imageRect = rect;
        item.image = std::move(image);
        items.push_back(std::move(item));
    }

    const View& m_view;
    QRectF m_rect;
    FontSpec m_font;
};

// Picks a grid step near a fifth of the range, rounded up to 1, 2, 5 or 10 times a power of ten.
// For range 37: raw 7.4, magnitude 1, fraction 7.4, step 10. For range 0.3: raw 0.06, magnitude
// 0.01, fraction 6, step 0.1.
double niceStep(double range)
{
    // Written as a negated comparison so zero, negative and NaN ranges all give a step of 1.
    if (!(range > 0)) {
        return 1;
    }
    const double raw = range / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return nice * magnitude;
}

QString numberText(double value)
{
    // Values within 1e-12 of zero print as 0, so tick values such as low + k * step show no
    // rounding residue near zero.
    return ValueFormat::defaultText(QVariant(std::abs(value) < 1e-12 ? 0.0 : value));
}

// Mark text for one point by the series' marks style. Without a style, non-pie series show the
// value; pies, and styles not listed here, show the label, or the value when the label is empty.
// The percent uses total, so a total of 0 gives "0 %".
QString markText(const ChartSeries& series, const Point& point, double total)
{
    const QString value = numberText(point.value);
    const QString percent =
        ValueFormat::formatFloat(QStringLiteral("0.##"), total != 0 ? point.value * 100 / total : 0) +
        QStringLiteral(" %");
    // Style names are compared in lower case, so any capitalisation in the file works.
    const QString style = series.marksStyle.toLower();
    if (style == QLatin1String("smsvalue")) {
        return value;
    }
    if (style == QLatin1String("smspercent")) {
        return percent;
    }
    if (style == QLatin1String("smslabelvalue")) {
        return point.label + u' ' + value;
    }
    if (style == QLatin1String("smslabelpercent")) {
        return point.label + u' ' + percent;
    }
    if (style.isEmpty() && series.kind != ChartSeries::Kind::Pie) {
        return value;
    }
    return point.label.isEmpty() ? value : point.label;
}

// The points of a series, sorted and cut to the top N as the series asks.
std::vector<Point> seriesPoints(const View& view, const ChartSeries& series, BandLayout::Context& context)
{
    // Collects raw points, then applies sorting and the top-N cut the same way for every source.
    std::vector<Point> points;
    if (series.source == ChartSeries::Source::Fixed) {
        // Fixed data holds semicolon-separated lists; a value that does not parse is dropped, and
        // the label at the same position goes with it.
        const QStringList labels = series.labels.split(u';');
        const QStringList values = series.values.split(u';', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < values.size(); ++i) {
            double number = 0;
            if (TemplateReader::parseNumber(values.at(i).trimmed().toLatin1(), &number)) {
                points.push_back({labels.value(i).trimmed(), number});
            }
        }
    } else if (series.values.trimmed().isEmpty()) {
        // A series with no value expression is reported and yields no points, so it draws nothing.
        context.warn(QStringLiteral("Grafik serisinin değer ifadesi yok: ") + view.name + u'.' + series.name);
    } else {
        std::vector<std::vector<QVariant>> rows;
        const bool band = series.source == ChartSeries::Source::Band;
        // The records callback is asked for exactly two expressions per row, label then value. A
        // missing callback or a failed lookup is reported and gives no points.
        if (!context.records || !context.records(series.dataName, band, {series.labels, series.values}, &rows)) {
            context.warn(QStringLiteral("Grafiğin verisi bulunamadı: ") + view.name + QStringLiteral(" (") +
                         series.dataName + u')');
            return points;
        }
        for (const auto& row : rows) {
            double number = 0;
            // Rows of another size, values that are not numbers, and infinite or NaN values are
            // skipped.
            if (row.size() == 2 && ValueFormat::toNumber(row[1], &number) && std::isfinite(number)) {
                points.push_back({ValueFormat::defaultText(row[0]), number});
            }
        }
    }
    if (series.sort != ChartSeries::Sort::None) {
        const bool ascending = series.sort == ChartSeries::Sort::Ascending;
        // A stable sort keeps points of equal value in source order.
        std::stable_sort(points.begin(), points.end(), [ascending](const Point& a, const Point& b) {
            return ascending ? a.value < b.value : a.value > b.value;
        });
    }
    // With values 50, 30, 10, 5, 5, TopN 2 and caption "Other", the points become 50, 30 and Other
    // 20. With an empty caption the remaining 20 is dropped.
    if (series.topN > 0 && points.size() > size_t(series.topN)) {
        Point rest{series.topNCaption, 0};
        for (size_t i = size_t(series.topN); i < points.size(); ++i) {
            rest.value += points[i].value;
        }
        points.resize(size_t(series.topN));
        if (!series.topNCaption.isEmpty()) {
            points.push_back(rest);
        }
    }
    return points;
}

// Draws one pie centred in the area, with optional mark labels placed around the rim.
void drawPie(Drawing& d, const ChartSeries& series, const std::vector<Point>& points, const QRectF& area,
             const FontSpec& font)
{
    // Negative values count as zero, both in the total and in the slice spans below.
    double total = 0;
    for (const Point& p : points) {
        total += std::max(0.0, p.value);
    }
    // Nothing is drawn when no point is positive, which also keeps the division by total away from
    // zero.
    if (total <= 0) {
        return;
    }
    // Reserves room around the pie for mark labels; the diameter never drops below 1 mm.
    const double markRoom = series.marks ? d.lineHeight(font) * 1.6 : 0.5;
    const double diameter = std::max(1.0, std::min(area.width(), area.height()) - 2 * markRoom);
    const QRectF pie(area.center().x() - diameter / 2, area.center().y() - diameter / 2, diameter, diameter);
    // Slices follow each other counter-clockwise from three o'clock.
    d.picture(pie, [&](QPainter& painter, double scale) {
        const QRectF r(0, 0, diameter * scale, diameter * scale);
        double start = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            // With values 1 and 3 the total is 4 and the spans are 90 and 270 degrees.
            // QPainter::drawPie takes sixteenths of a degree, hence the factor 16.
            const double span = std::max(0.0, points[i].value) * 360.0 / total;
            painter.setPen(QPen(Qt::black, 0.1 * scale));
            painter.setBrush(series.colorEachPoint || !series.color.isValid() ? paletteColor(i) : series.color);
            // The circle is inset by one pixel so its outline stays inside the image.
            painter.drawPie(r.adjusted(1, 1, -1, -1), int(std::lround(start * 16)), int(std::lround(span * 16)));
            start += span;
        }
    });
    if (!series.marks) {
        return;
    }
    // Repeats the span arithmetic of the painting callback so each label sits at the middle angle
    // of its slice.
    double start = 0;
    for (const Point& point : points) {
        const double span = std::max(0.0, point.value) * 360.0 / total;
        const double middle = qDegreesToRadians(start + span / 2);
        start += span;
        const QString label = markText(series, point, total);
        const double width = d.textWidth(label, font);
        const double height = d.lineHeight(font);
        const double radius = diameter / 2 + height * 0.6;
        // Y is subtracted because page y grows downward, which keeps the labels on the
        // counter-clockwise slices.
        const QPointF at(pie.center().x() + radius * std::cos(middle), pie.center().y() - radius * std::sin(middle));
        // Labels on the right half start at the anchor point and labels on the left half end
        // there, so text grows away from the pie.
        const double left = std::cos(middle) >= 0 ? at.x() : at.x() - width;
        d.text(label, QRectF(left, at.y() - height / 2, width, height), HAlign::Left, font);
    }
}

} // namespace

// Builds the chart settings from the template element, falling back and warning instead of
// failing. The returned settings are never null but may hold no series.
std::shared_ptr<ChartSettings> ChartObject::read(const XmlElement& element, int codePage,
                                                 const std::function<void(const QString&)>& warn)
{
    auto settings = std::make_shared<ChartSettings>();
    // A missing Name attribute leaves the object name empty in warnings.
    const QString objectName =
        DesignStrings::decode(element.attribute("Name") ? *element.attribute("Name") : QByteArray(), codePage);
    std::vector<PropEntry> props;
    if (const QByteArray* hex = element.attribute("PropData")) {
        bool damaged = false;
        // Damaged PropData is reported, and whatever decoded is still used.
        props = PropData::decode(*hex, &damaged);
        if (damaged) {
            warn(QStringLiteral("Grafik verisi bozuk: ") + objectName);
        }
    }
    StreamObject chart;
    bool chartRead = false;
    // The stream must start with the four signature bytes "TPF0"; reading starts right after them.
    if (const PropValue* stream = PropData::find(props, "Chart"); stream && stream->bytes.startsWith("TPF0")) {
        qsizetype pos = 4;
        chartRead = readObject(stream->bytes, pos, chart, 0);
    }
    if (!chartRead) {
        warn(QStringLiteral("Grafiğin ayarları okunamadı, basılmadı: ") + objectName);
        // Settings without series draw nothing in layout, so an unreadable chart prints blank.
        return settings;
    }
    // The title defaults to shown and is trimmed; a hidden title stays empty.
    settings->title = propBool(chart.properties, "Title.Visible", true)
                          ? propText(chart.properties, "Title.Text.Strings", codePage).trimmed()
                          : QString();
    settings->legend = propBool(chart.properties, "Legend.Visible", true);
    // The background defaults to light grey when the chart sets no colour.
    settings->background = propColor(chart.properties, "Color", QColor(0xF0, 0xF0, 0xF0));
    const auto data = seriesItems(element, props, codePage);
    size_t index = 0;
    for (const StreamObject& child : chart.children) {
        // The data list matches series by position. Unsupported series and inactive series still
        // use up their slot, while non-series children give their slot back at the decrement
        // below.
        const size_t dataIndex = index++;
        const KindName* known = nullptr;
        // The scan goes through the whole table and keeps the last case-insensitive match.
        for (const KindName& candidate : kSeriesClasses) {
            if (child.className.compare(candidate.className, Qt::CaseInsensitive) == 0) {
                known = &candidate;
            }
        }
        if (!known) {
            if (child.className.endsWith("Series")) {
                warn(QStringLiteral("Desteklenmeyen grafik türü basılmadı: ") + objectName + u'.' +
                     QString::fromLatin1(child.name.left(60)) + QStringLiteral(" (") +
                     QString::fromLatin1(child.className.left(60)) + u')');
            } else {
                --index; // tools, axes and the like hold no series data
            }
            continue;
        }
        if (!propBool(child.properties, "Active", true)) {
            continue;
        }
        ChartSeries series;
        series.kind = known->kind;
        series.name = QString::fromLatin1(child.name.left(60));
        series.title = propText(child.properties, "Title", codePage);
        series.color = propColor(child.properties, "SeriesColor", QColor());
        // Pies colour each slice separately unless the file says otherwise; other kinds default to
        // one colour per series.
        series.colorEachPoint = propBool(child.properties, "ColorEachPoint", series.kind == ChartSeries::Kind::Pie);
        // Bars and pies show marks unless the file turns them off; lines, areas and points do not.
        const bool marksByDefault = series.kind == ChartSeries::Kind::Bar ||
                                    series.kind == ChartSeries::Kind::HorizBar || series.kind == ChartSeries::Kind::Pie;
        series.marks = propBool(child.properties, "Marks.Visible", marksByDefault);
        series.marksStyle = propText(child.properties, "Marks.Style", codePage);
        series.multiBar = propText(child.properties, "MultiBar", codePage).trimmed().toLower();
        // The 100 % stacked mode is drawn as plain stacking, so the user is warned.
        if (series.multiBar == QLatin1String("mbstacked100")) {
            warn(QStringLiteral("Yüzdeli yığılmış çubuklar değerleriyle yığılmış basıldı: ") + objectName + u'.' +
                 series.name);
        }
        series.showInLegend = propBool(child.properties, "ShowInLegend", true);
        // Pen width in pixels, clamped to 0..50; layout turns it into millimetres with a 0.2 mm
        // minimum.
        series.lineWidthPx = std::clamp(propNumber(child.properties, "LinePen.Width", 1), 0.0, 50.0);
        series.pointer = propBool(child.properties, "Pointer.Visible", series.kind == ChartSeries::Kind::Point);
        // A series without a matching data item is reported and left out of the settings.
        if (dataIndex < data.size()) {
            applySeriesData(series, data[dataIndex]);
        } else {
            warn(QStringLiteral("Grafik serisinin verisi tanımlı değil: ") + objectName + u'.' + series.name);
            continue;
        }
        settings->series.push_back(std::move(series));
    }
    // A chart with a pie is drawn as that pie alone; its other series are named.
    const auto pie = std::find_if(settings->series.begin(), settings->series.end(),
                                  [](const ChartSeries& s) { return s.kind == ChartSeries::Kind::Pie; });
    // Only the first pie is drawn; every other series, a second pie included, gets a warning.
    if (pie != settings->series.end()) {
        for (const ChartSeries& other : settings->series) {
            if (&other != &*pie) {
                warn(QStringLiteral("Pasta grafiğinin yanındaki seri çizilmedi: ") + objectName + u'.' + other.name);
            }
        }
    }
    return settings;
}

// Lays out title, legend, then either a pie or an axis chart inside rectMm. Each series' points
// are fetched once here, so record lookups and their warnings happen on every layout.
std::vector<PageItem> ChartObject::layout(const View& view, const QRectF& rectMm, BandLayout::Context& context)
{
    Drawing d(view, rectMm);
    // Charts smaller than 2 mm on either side, or without settings, produce no items.
    if (!view.chart || rectMm.width() < 2 || rectMm.height() < 2) {
        return {};
    }
    const ChartSettings& settings = *view.chart;
    const FontSpec font = d.m_font;
    QRectF inner = rectMm.adjusted(2, 2, -2, -2);
    if (!settings.title.isEmpty()) {
        FontSpec titleFont = font;
        titleFont.pointSize = 10;
        // The title is one 10-point line per newline-separated line, and the plot starts 1 mm
        // below it.
        const double height = d.lineHeight(titleFont) * (settings.title.count(u'\n') + 1);
        d.text(settings.title, QRectF(inner.left(), inner.top(), inner.width(), height), HAlign::Center, titleFont);
        inner.setTop(inner.top() + height + 1);
    }
    std::vector<std::vector<Point>> data;
    data.reserve(settings.series.size());
    for (const ChartSeries& series : settings.series) {
        data.push_back(seriesPoints(view, series, context));
    }
    const ChartSeries* pie = nullptr;
    size_t pieIndex = 0;
    for (size_t i = 0; i < settings.series.size(); ++i) {
        if (settings.series[i].kind == ChartSeries::Kind::Pie) {
            pie = &settings.series[i];
            pieIndex = i;
            break;
        }
    }
    // Legend: the points of a pie (or of a single series coloured by point), else the series.
    std::vector<std::pair<QString, QColor>> entries;
    // A legend by point lists a pie's slices, or the points of a lone series coloured by point,
    // using the same colour rule as the drawing.
    const bool byPoint = pie || (settings.series.size() == 1 && settings.series[0].colorEachPoint);
    if (byPoint && !settings.series.empty()) {
        const size_t s = pie ? pieIndex : 0;
        for (size_t i = 0; i < data[s].size(); ++i) {
            entries.emplace_back(data[s][i].label,
                                 settings.series[s].colorEachPoint || !settings.series[s].color.isValid()
                                     ? paletteColor(i)
                                     : settings.series[s].color);
        }
    } else {
        // Series hidden from the legend keep their index, so their colours in the legend and in
        // the chart still agree.
        for (size_t i = 0; i < settings.series.size(); ++i) {
            if (settings.series[i].showInLegend) {
                const ChartSeries& series = settings.series[i];
                entries.emplace_back(series.title.isEmpty() ? series.name : series.title,
                                     series.color.isValid() ? series.color : paletteColor(i));
            }
        }
    }
    if (settings.legend && !entries.empty()) {
        const double height = d.lineHeight(font);
        double width = 0;
        for (const auto& entry : entries) {
            width = std::max(width, d.textWidth(entry.first, font));
        }
        // The legend width is the widest label plus the swatch and gap, capped at a third of the
        // remaining width.
        width = std::min(width + height + 1.5, inner.width() / 3);
        // The legend is centred vertically; entries that would run below the area are dropped.
        const double total = std::min(inner.height(), height * double(entries.size()));
        double y = inner.center().y() - total / 2;
        const double x = inner.right() - width;
        for (const auto& [label, color] : entries) {
            if (y + height > inner.bottom() + 0.01) {
                break;
            }
            d.box(QRectF(x, y + height * 0.2, height * 0.6, height * 0.6), color);
            d.text(label, QRectF(x + height * 0.6 + 0.5, y, width - height * 0.6 - 0.5, height), HAlign::Left, font);
            y += height;
        }
        // The chart area shrinks to leave 2 mm left of the legend.
        inner.setRight(x - 2);
    }
    if (inner.width() < 2 || inner.height() < 2) {
        return std::move(d.items);
    }
    // The pie is drawn alone even though every series' points were fetched above.
    if (pie) {
        drawPie(d, *pie, data[pieIndex], inner, font);
        return std::move(d.items);
    }

    // Axis charts: categories along one axis, values along the other.
    bool horizontal = false;
    size_t categories = 0;
    double low = 0;
    double high = 0;
    // Bars of several series side by side, over each other or stacked, as the first bar series says.
    QString multiBar;
    // The first bar series decides how every bar series is placed.
    for (const ChartSeries& series : settings.series) {
        if (series.kind == ChartSeries::Kind::Bar || series.kind == ChartSeries::Kind::HorizBar) {
            multiBar = series.multiBar;
            break;
        }
    }
    const bool stacked = multiBar.startsWith(QLatin1String("mbstacked"));
    std::vector<double> stackUp;
    std::vector<double> stackDown;
    // The first pass finds the category count and the value range. Stacked bars add positive and
    // negative values on separate stacks, so the range covers the stack tops. Since low and high
    // start at 0, zero is always inside the range.
    for (size_t s = 0; s < settings.series.size(); ++s) {
        const bool bar =
            settings.series[s].kind == ChartSeries::Kind::Bar || settings.series[s].kind == ChartSeries::Kind::HorizBar;
        horizontal = horizontal || settings.series[s].kind == ChartSeries::Kind::HorizBar;
        categories = std::max(categories, data[s].size());
        stackUp.resize(categories, 0.0);
        stackDown.resize(categories, 0.0);
        for (size_t i = 0; i < data[s].size(); ++i) {
            const double v = data[s][i].value;
            if (stacked && bar) {
                (v >= 0 ? stackUp[i] : stackDown[i]) += v;
                low = std::min(low, stackDown[i]);
                high = std::max(high, stackUp[i]);
            } else {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    }
    // The stacks are cleared so the drawing pass can rebuild each bar's base in the same series
    // order.
    std::fill(stackUp.begin(), stackUp.end(), 0.0);
    std::fill(stackDown.begin(), stackDown.end(), 0.0);
    if (categories == 0) {
        return std::move(d.items);
    }
    const double step = niceStep(high - low);
    // The range widens to whole grid steps; the 1e-9 nudge keeps an exact multiple from moving one
    // step outward. Low -3 and high 37 give step 10, low -10 and high 40.
    low = std::floor(low / step + 1e-9) * step;
    high = std::ceil(high / step - 1e-9) * step;
    // All-zero data gives step 1 and low equal to high, so high becomes 1.
    if (high <= low) {
        high = low + step;
    }
    // Each category takes its label from the first series that has a non-empty label at that
    // index.
    std::vector<QString> labels(categories);
    for (size_t s = 0; s < settings.series.size(); ++s) {
        for (size_t i = 0; i < data[s].size(); ++i) {
            if (labels[i].isEmpty()) {
                labels[i] = data[s][i].label;
            }
        }
    }
    const double lineH = d.lineHeight(font);
    // The tick count is kept between 1 and 100 so the loops stay bounded.
    const int ticks = std::clamp(int(std::lround((high - low) / step)), 1, 100);
    double valueLabelWidth = 0;
    for (int k = 0; k <= ticks; ++k) {
        valueLabelWidth = std::max(valueLabelWidth, d.textWidth(numberText(low + k * step), font));
    }
    double categoryLabelWidth = 0;
    for (const QString& label : labels) {
        categoryLabelWidth = std::max(categoryLabelWidth, d.textWidth(label, font));
    }
    // Horizontal charts reserve the left side for category labels, capped at a third of the width;
    // vertical charts reserve it for value labels. Both keep one line at the bottom for the other
    // axis's labels.
    QRectF plot = horizontal ? inner.adjusted(std::min(categoryLabelWidth, inner.width() / 3) + 1, 0, 0, -(lineH + 1))
                             : inner.adjusted(valueLabelWidth + 1, 0, 0, -(lineH + 1));
    if (plot.width() < 1 || plot.height() < 1) {
        return std::move(d.items);
    }
    const QColor grid(0xC0, 0xC0, 0xC0);
    // Maps low..high onto the plot. With low -10 and high 40, the value 0 sits at t 0.2; vertical
    // charts measure it up from the bottom.
    auto valuePos = [&](double v) {
        const double t = (v - low) / (high - low);
        return horizontal ? plot.left() + t * plot.width() : plot.bottom() - t * plot.height();
    };
    // Grid and value labels.
    for (int k = 0; k <= ticks; ++k) {
        const double v = low + k * step;
        const double at = valuePos(v);
        const QString label = numberText(v);
        if (horizontal) {
            d.line(QPointF(at, plot.top()), QPointF(at, plot.bottom()), grid, 0.1);
            const double w = d.textWidth(label, font);
            d.text(label, QRectF(at - w / 2, plot.bottom() + 0.5, w, lineH), HAlign::Center, font);
        } else {
            d.line(QPointF(plot.left(), at), QPointF(plot.right(), at), grid, 0.1);
            d.text(label, QRectF(inner.left(), at - lineH / 2, valueLabelWidth, lineH), HAlign::Right, font);
        }
    }
    // Each category gets an equal slot along the category axis.
    const double slot = (horizontal ? plot.height() : plot.width()) / double(categories);
    // Horizontal bars put the first point at the bottom, as the chart's own drawing does.
    auto slotCenter = [&](size_t i) {
        return horizontal ? plot.bottom() - (double(i) + 0.5) * slot : plot.left() + (double(i) + 0.5) * slot;
    };
    for (size_t i = 0; i < categories; ++i) {
        const double c = slotCenter(i);
        if (horizontal) {
            d.text(labels[i], QRectF(inner.left(), c - lineH / 2, plot.left() - inner.left() - 1, lineH), HAlign::Right,
                   font);
        } else {
            const double w = std::max(slot, d.textWidth(labels[i], font));
            d.text(labels[i], QRectF(c - w / 2, plot.bottom() + 0.5, w, lineH), HAlign::Center, font);
        }
    }
    // Bars side by side in each slot.
    size_t barSeries = 0;
    for (const ChartSeries& series : settings.series) {
        barSeries += series.kind == ChartSeries::Kind::Bar || series.kind == ChartSeries::Kind::HorizBar ? 1 : 0;
    }
    // Zero is always within low..high here, so this is the baseline where plain bars start.
    const double zero = valuePos(std::clamp(0.0, low, high));
    size_t barIndex = 0;
    for (size_t s = 0; s < settings.series.size(); ++s) {
        const ChartSeries& series = settings.series[s];
        const std::vector<Point>& points = data[s];
        const QColor own = series.color.isValid() ? series.color : paletteColor(s);
        auto colorOf = [&](size_t i) { return series.colorEachPoint ? paletteColor(i) : own; };
        auto at = [&](size_t i) {
            return horizontal ? QPointF(valuePos(points[i].value), slotCenter(i))
                              : QPointF(slotCenter(i), valuePos(points[i].value));
        };
        switch (series.kind) {
        case ChartSeries::Kind::Bar:
        case ChartSeries::Kind::HorizBar: {
            const double group = slot * 0.7;
            // Stacked and mbnone bars use the full 70 % group width; otherwise the series share
            // it. With a 10 mm slot and 2 bar series each bar is 3.5 mm, and the second starts 3.5
            // mm after the first.
            const bool together = stacked || multiBar == QLatin1String("mbnone");
            const double thickness = together ? group : group / double(std::max<size_t>(1, barSeries));
            for (size_t i = 0; i < points.size(); ++i) {
                const double from = slotCenter(i) - group / 2 + (together ? 0.0 : double(barIndex) * thickness);
                double base = 0;
                if (stacked) {
                    // Bases build up in series order, just like the range pass, so the segments
                    // meet the bar below them.
                    double& stack = points[i].value >= 0 ? stackUp[i] : stackDown[i];
                    base = stack;
                    stack += points[i].value;
                }
                const double v = valuePos(base + points[i].value);
                const double baseAt = stacked ? valuePos(base) : zero;
                const QRectF bar = horizontal ? QRectF(QPointF(baseAt, from), QPointF(v, from + thickness))
                                              : QRectF(QPointF(from, v), QPointF(from + thickness, baseAt));
                d.box(bar, colorOf(i));
                if (series.marks) {
                    // The total of 0 shown here makes percent styles read 0 % on axis charts.
                    const QString mark = markText(series, points[i], 0);
                    const double w = d.textWidth(mark, font);
                    if (horizontal) {
                        // The mark goes just past the outer end of the bar, whether the bar points
                        // up, down, left or right.
                        d.text(mark, QRectF(std::max(v, baseAt) + 0.5, from + thickness / 2 - lineH / 2, w, lineH),
                               HAlign::Left, font);
                    } else {
                        d.text(mark, QRectF(from + thickness / 2 - w / 2, std::min(v, baseAt) - lineH, w, lineH),
                               HAlign::Center, font);
                    }
                }
            }
            ++barIndex;
            break;
        }
        case ChartSeries::Kind::Area:
            // An area needs two points. Its polygon runs from the baseline under the first point,
            // through the points, back to the baseline under the last, in pixels relative to the
            // plot's top-left corner.
            if (points.size() >= 2) {
                d.picture(plot, [&](QPainter& painter, double scale) {
                    QPolygonF polygon;
                    polygon << (QPointF(slotCenter(0), zero) - plot.topLeft()) * scale;
                    for (size_t i = 0; i < points.size(); ++i) {
                        polygon << (at(i) - plot.topLeft()) * scale;
                    }
                    polygon << (QPointF(slotCenter(points.size() - 1), zero) - plot.topLeft()) * scale;
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(own);
                    painter.drawPolygon(polygon);
                });
            }
            // An area falls through to get a black outline from the line case, and then its
            // markers and marks.
            [[fallthrough]];
        case ChartSeries::Kind::Line: {
            const double width = std::max(0.2, series.lineWidthPx / kPxPerMm);
            for (size_t i = 1; i < points.size(); ++i) {
                d.line(at(i - 1), at(i), series.kind == ChartSeries::Kind::Area ? QColor(Qt::black) : own, width);
            }
            // Line and area series reach the point case only when they have markers or marks to
            // draw.
            if (!series.pointer && !series.marks) {
                break;
            }
            [[fallthrough]];
        }
        case ChartSeries::Kind::Point:
            for (size_t i = 0; i < points.size(); ++i) {
                const QPointF p = at(i);
                if (series.pointer) {
                    // Markers are 2 mm circles centred on the point.
                    d.box(QRectF(p.x() - 1, p.y() - 1, 2, 2), colorOf(i), ShapeKind::Ellipse);
                }
                if (series.marks) {
                    const QString mark = markText(series, points[i], 0);
                    const double w = d.textWidth(mark, font);
                    d.text(mark, QRectF(p.x() - w / 2, p.y() - 1.2 - lineH, w, lineH), HAlign::Center, font);
                }
            }
            break;
        case ChartSeries::Kind::Pie:
            break;
        }
    }
    // Axes over the bars.
    d.line(plot.bottomLeft(), horizontal ? plot.topLeft() : plot.topLeft(), QColor(Qt::black), 0.2);
    // The axes come last so they lie over the grid and the bars.
    d.line(plot.bottomLeft(), plot.bottomRight(), QColor(Qt::black), 0.2);
    return std::move(d.items);
}

} // namespace ruduzav::report
