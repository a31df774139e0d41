#include "report/designer/preparedpage.h"

#include "common/error.h"
#include "report/designer/designdocument.h"
#include "report/engine/documentrtf.h"
#include "report/engine/reportengine.h"
#include "report/engine/richtext.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QtEndian>
#include <map>

namespace ruduzav::report {

namespace {

using Attributes = std::vector<std::pair<QByteArray, QByteArray>>;

QByteArray px(double mm)
{
    return DesignDocument::formatNumber(mm * kPxPerMm);
}

QByteArray penStyleName(const PenSpec& pen)
{
    if (pen.doubleLine) {
        return "fsDouble";
    }
    switch (pen.style) {
    case Qt::DashLine:
        return "fsDash";
    case Qt::DotLine:
        return "fsDot";
    case Qt::DashDotLine:
        return "fsDashDot";
    case Qt::DashDotDotLine:
        return "fsDashDotDot";
    default:
        return "fsSolid";
    }
}

void addPen(Attributes& a, const PenSpec& pen, const std::vector<PenSpec>& sides = {})
{
    a.emplace_back("Frame.Color", DesignDocument::formatColor(pen.color));
    a.emplace_back("Frame.Style", penStyleName(pen));
    a.emplace_back("Frame.Width", DesignDocument::formatNumber(pen.widthMm * kPxPerMm));
    if (sides.size() != 4) {
        return;
    }
    // Each side's own line, as the newer designer writes it.
    static const char* const prefixes[] = {"Frame.LeftLine.", "Frame.RightLine.", "Frame.TopLine.",
                                           "Frame.BottomLine."};
    for (size_t side = 0; side < 4; ++side) {
        const QByteArray prefix(prefixes[side]);
        a.emplace_back(prefix + "Color", DesignDocument::formatColor(sides[side].color));
        a.emplace_back(prefix + "Style", penStyleName(sides[side]));
        a.emplace_back(prefix + "Width", DesignDocument::formatNumber(sides[side].widthMm * kPxPerMm));
    }
}

const char* const kGradientStyles[] = {"gsHorizontal", "gsVertical",   "gsElliptic",
                                       "gsRectangle",  "gsVertCenter", "gsHorizCenter"};

void addFill(Attributes& a, const QColor& fill, const GradientSpec& gradient = GradientSpec())
{
    if (!fill.isValid()) {
        return;
    }
    if (gradient.endColor.isValid()) {
        a.emplace_back("FillType", "ftGradient");
        a.emplace_back("Fill.StartColor", DesignDocument::formatColor(fill));
        a.emplace_back("Fill.EndColor", DesignDocument::formatColor(gradient.endColor));
        a.emplace_back("Fill.GradientStyle", kGradientStyles[std::clamp(int(gradient.style), 0, 5)]);
        return;
    }
    a.emplace_back("FillType", "ftBrush");
    a.emplace_back("Fill.BackColor", DesignDocument::formatColor(fill));
}

QString escapedMarkup(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&') {
            out += QLatin1String("&amp;");
        } else if (c == u'<') {
            out += QLatin1String("&lt;");
        } else if (c == u'>') {
            out += QLatin1String("&gt;");
        } else {
            out += c;
        }
    }
    return out;
}

// A text printed with runs in other fonts, written back as the markup that prints it so.
QString textMarkup(const QString& text, const TextStyle& style)
{
    QString out;
    int at = 0;
    const FontSpec& base = style.font;
    for (const TextSpan& span : style.spans) {
        const int start = std::clamp(span.start, at, int(text.size()));
        const int end = std::clamp(span.start + span.length, start, int(text.size()));
        out += escapedMarkup(QStringView(text).mid(at, start - at));
        QStringList closing;
        auto open = [&](bool on, const char* tag) {
            if (on) {
                out += u'<' + QLatin1String(tag) + u'>';
                closing.prepend(QStringLiteral("</") + QLatin1String(tag) + u'>');
            }
        };
        open(span.bold && !base.bold, "b");
        open(span.italic && !base.italic, "i");
        open(span.underline && !base.underline, "u");
        open(span.strikeOut && !base.strikeOut, "s");
        open(span.vertical < 0, "sub");
        open(span.vertical > 0, "sup");
        QString font;
        if (span.color.isValid()) {
            font += QStringLiteral(" color=\"%1\"").arg(span.color.name(QColor::HexRgb));
        }
        if (span.pointSize > 0 && span.advanceMm <= 0) {
            font += QStringLiteral(" size=\"%1\"").arg(span.pointSize);
        }
        if (!span.family.isEmpty()) {
            font +=
                QStringLiteral(" face=\"%1\"").arg(escapedMarkup(span.family).replace(u'"', QLatin1String("&quot;")));
        }
        if (!font.isEmpty()) {
            out += QStringLiteral("<font") + font + u'>';
            closing.prepend(QStringLiteral("</font>"));
        }
        out += escapedMarkup(QStringView(text).mid(start, end - start));
        out += closing.join(QString());
        at = end;
    }
    out += escapedMarkup(QStringView(text).mid(at));
    return out;
}

Attributes geometry(const QString& name, const QRectF& rect)
{
    return {{"Name", name.toUtf8()},
            {"Left", px(rect.left())},
            {"Top", px(rect.top())},
            {"Width", px(std::max(0.0, rect.width()))},
            {"Height", px(std::max(0.0, rect.height()))}};
}

QByteArray binaryProperty(const QByteArray& name, const QByteArray& bytes)
{
    QByteArray stream;
    stream += char(name.size());
    stream += name;
    stream += char(0x0A);
    char length[4];
    qToLittleEndian<quint32>(quint32(bytes.size()), length);
    stream += QByteArray(length, 4);
    stream += bytes;
    stream += char(0);
    return stream.toHex().toUpper();
}

void appendElement(QByteArray& out, const char* cls, const Attributes& attributes)
{
    auto element = std::make_unique<XmlElement>();
    element->name = cls;
    element->attributes = attributes;
    out += "    " + DesignDocument::elementBytes(*element);
}

const char* const kHAlign[] = {"haLeft", "haRight", "haCenter", "haBlock"};
const char* const kVAlign[] = {"vaTop", "vaBottom", "vaCenter"};
const char* const kShapes[] = {"skRectangle", "skRoundRectangle", "skEllipse",  "skTriangle",
                               "skDiamond",   "skDiagonal1",      "skDiagonal2"};

// A box with a frame on some sides and a fill: an empty memo draws exactly that.
void appendBox(QByteArray& out, const QString& name, const PageItem& item)
{
    Attributes a = geometry(name, item.rect);
    a.emplace_back("Frame.Typ", QByteArray::number(item.frameSides));
    addPen(a, item.pen, item.sidePens);
    addFill(a, item.fill, item.gradient);
    a.emplace_back("Text", QByteArray());
    appendElement(out, "TfrxMemoView", a);
}

// The rich text an item shows: the RTF the document was read from when the item shows all of it, else
// the part it shows.
QByteArray itemRtf(const PageItem& item)
{
    if (!item.document) {
        return QByteArray("{\\rtf1\\ansi }");
    }
    const double shownPx = (item.rect.height() - item.gapYMm) * kPxPerMm;
    const QByteArray source = RichText::source(item.document.get());
    if (!source.isEmpty() && item.docOffsetPx <= 0 && item.document->size().height() <= shownPx + 0.5) {
        return source;
    }
    return PreparedPageTemplate::documentRtf(*item.document, item.docOffsetPx, shownPx);
}

int objectNumber(const QByteArray& name, QByteArray* prefix)
{
    qsizetype digits = name.size();
    while (digits > 0 && name.at(digits - 1) >= '0' && name.at(digits - 1) <= '9') {
        --digits;
    }
    *prefix = name.left(digits);
    bool ok = false;
    const int number = name.mid(digits).toInt(&ok);
    return ok ? number : 0;
}

// What the object of that name drew of the original item: a picture's or shape's box is an object of its
// own beside the picture.
PageItem contribution(const PageItem& item, const QByteArray& prefix)
{
    PageItem part = item;
    if (prefix == "Box" && item.kind == PageItem::Kind::Picture) {
        part.kind = PageItem::Kind::Text;
        part.text.clear();
        part.image = QImage();
    } else if (prefix == "Picture") {
        part.fill = QColor();
        part.frameSides = 0;
    }
    return part;
}

void translateItem(PageItem& item, double dx, double dy)
{
    item.rect.translate(dx, dy);
    item.imageRect.translate(dx, dy);
    item.line.translate(dx, dy);
}

// How an object differs from the one it was: not at all, only in its place, or otherwise.
enum class Change { None, Moved, Other };

Change changeOf(const XmlElement& before, const XmlElement& after, double* dxMm, double* dyMm)
{
    if (before.attributes.size() != after.attributes.size() || !after.children.empty() || !before.children.empty()) {
        return Change::Other;
    }
    bool moved = false;
    for (size_t i = 0; i < before.attributes.size(); ++i) {
        const auto& [name, value] = before.attributes[i];
        if (after.attributes[i].first != name) {
            return Change::Other;
        }
        if (after.attributes[i].second == value) {
            continue;
        }
        if (name == "Left" || name == "Top") {
            moved = true;
            continue;
        }
        return Change::Other;
    }
    *dxMm = (DesignDocument::number(after, "Left", 0) - DesignDocument::number(before, "Left", 0)) / kPxPerMm;
    *dyMm = (DesignDocument::number(after, "Top", 0) - DesignDocument::number(before, "Top", 0)) / kPxPerMm;
    return moved ? Change::Moved : Change::None;
}

// The items one object prepares to on its own, on the page of the edited template.
std::vector<PageItem> prepareObject(const DesignDocument& doc, const XmlElement& page, const XmlElement& object)
{
    auto root = DesignDocument::clone(*doc.root());
    root->children.clear();
    for (const auto& child : doc.root()->children) {
        if (child.get() == &page) {
            auto onlyObject = std::make_unique<XmlElement>();
            onlyObject->name = page.name;
            onlyObject->attributes = page.attributes;
            onlyObject->children.push_back(DesignDocument::clone(object));
            root->children.push_back(std::move(onlyObject));
        } else if (!DesignDocument::isPage(*child)) {
            root->children.push_back(DesignDocument::clone(*child));
        }
    }
    ReportEngine engine;
    engine.loadFromBytes("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n" +
                         DesignDocument::elementBytes(*root));
    PreparedReport prepared = engine.prepare();
    return prepared.pages.empty() ? std::vector<PageItem>() : std::move(prepared.pages.front().items);
}

} // namespace

QByteArray PreparedPageTemplate::toTemplate(const RenderedPage& page)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                     "<TfrxReport Version=\"6.9.14\" ScriptLanguage=\"PascalScript\" "
                     "ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\">\n";
    const QSizeF paper = page.paperMm;
    out += "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"" + DesignDocument::formatNumber(paper.width()) +
           "\" PaperHeight=\"" + DesignDocument::formatNumber(paper.height()) + "\" PaperSize=\"256\"" +
           (page.landscape ? QByteArray(" Orientation=\"poLandscape\"") : QByteArray()) +
           " LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\" Font.Charset=\"1\" "
           "Font.Color=\"0\" Font.Height=\"-13\" Font.Name=\"Arial\" Font.Style=\"0\">\n";
    int counter = 0;
    for (const PageItem& item : page.items) {
        ++counter;
        switch (item.kind) {
        case PageItem::Kind::Text: {
            const TextStyle& style = item.style;
            Attributes a = geometry(QStringLiteral("Memo%1").arg(counter), item.rect);
            a.emplace_back("AllowExpressions", "False");
            if (!style.spans.empty()) {
                a.emplace_back("AllowHTMLTags", "True");
            }
            a.emplace_back("Clipped", style.clipped ? "True" : "False");
            a.emplace_back("Font.Charset", "1");
            a.emplace_back("Font.Color", DesignDocument::formatColor(style.font.color));
            a.emplace_back("Font.Height", DesignDocument::formatNumber(-style.font.pointSize * 96.0 / 72.0));
            a.emplace_back("Font.Name", style.font.family.toUtf8());
            a.emplace_back("Font.Style",
                           QByteArray::number((style.font.bold ? 1 : 0) | (style.font.italic ? 2 : 0) |
                                              (style.font.underline ? 4 : 0) | (style.font.strikeOut ? 8 : 0)));
            a.emplace_back("Frame.Typ", QByteArray::number(item.frameSides));
            addPen(a, item.pen, item.sidePens);
            addFill(a, item.fill, item.gradient);
            a.emplace_back("GapX", px(style.gapXMm));
            a.emplace_back("GapY", px(style.gapYMm));
            a.emplace_back("HAlign", kHAlign[int(style.hAlign)]);
            a.emplace_back("LineSpacing", px(style.lineSpacingMm));
            a.emplace_back("ParentFont", "False");
            a.emplace_back("VAlign", kVAlign[int(style.vAlign)]);
            a.emplace_back("WordWrap", style.wordWrap ? "True" : "False");
            a.emplace_back("Text", (style.spans.empty() ? item.text : textMarkup(item.text, style)).toUtf8());
            appendElement(out, "TfrxMemoView", a);
            break;
        }
        case PageItem::Kind::RichText: {
            Attributes a = geometry(QStringLiteral("Rich%1").arg(counter), item.rect);
            a.emplace_back("AllowExpressions", "False");
            a.emplace_back("Frame.Typ", QByteArray::number(item.frameSides));
            addPen(a, item.pen, item.sidePens);
            addFill(a, item.fill, item.gradient);
            a.emplace_back("GapX", px(item.gapXMm));
            a.emplace_back("GapY", px(item.gapYMm));
            a.emplace_back("PropData", binaryProperty("RichEdit", itemRtf(item)));
            appendElement(out, "TfrxRichView", a);
            break;
        }
        case PageItem::Kind::Picture: {
            if (item.fill.isValid() || item.frameSides) {
                appendBox(out, QStringLiteral("Box%1").arg(counter), item);
            }
            if (item.image.isNull()) {
                break;
            }
            // The picture exactly where it was drawn: stretched over its own rectangle.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            item.image.save(&buffer, "PNG");
            const QByteArray payload = QByteArray(1, char(9)) + "TPngImage" + png;
            Attributes a = geometry(QStringLiteral("Picture%1").arg(counter), item.imageRect.intersected(item.rect));
            a.emplace_back("KeepAspectRatio", "False");
            a.emplace_back("Stretched", "True");
            a.emplace_back("Picture.PropData", binaryProperty("Data", payload));
            appendElement(out, "TfrxPictureView", a);
            break;
        }
        case PageItem::Kind::Line: {
            QLineF line = item.line;
            if (line.dx() < 0 || (line.dx() == 0 && line.dy() < 0)) {
                line = QLineF(line.p2(), line.p1());
            }
            Attributes a = geometry(QStringLiteral("Line%1").arg(counter),
                                    QRectF(line.p1(), QSizeF(line.dx(), std::abs(line.dy()))));
            a.emplace_back("Diagonal", "True");
            addPen(a, item.pen);
            appendElement(out, "TfrxLineView", a);
            break;
        }
        case PageItem::Kind::Shape: {
            if (item.frameSides) {
                appendBox(out, QStringLiteral("Box%1").arg(counter), item);
                break;
            }
            Attributes a = geometry(QStringLiteral("Shape%1").arg(counter), item.rect);
            a.emplace_back("Shape", kShapes[std::clamp(int(item.shape), 0, 6)]);
            if (item.shape == ShapeKind::RoundRectangle) {
                a.emplace_back("Curve", DesignDocument::formatNumber(item.cornerMm * kPxPerMm / 10));
            }
            addPen(a, item.pen);
            addFill(a, item.fill, item.gradient);
            appendElement(out, "TfrxShapeView", a);
            break;
        }
        }
    }
    out += "  </TfrxReportPage>\n</TfrxReport>\n";
    return out;
}

RenderedPage PreparedPageTemplate::toPage(const QByteArray& templateBytes)
{
    ReportEngine engine;
    engine.loadFromBytes(templateBytes);
    PreparedReport prepared = engine.prepare();
    if (prepared.pages.empty()) {
        throw Error(QStringLiteral("Düzenlenen sayfa hazırlanamadı!"));
    }
    return std::move(prepared.pages.front());
}

RenderedPage PreparedPageTemplate::toPage(const QByteArray& templateBytes, const RenderedPage& original)
{
    const auto before = DesignDocument::fromBytes(toTemplate(original));
    const auto after = DesignDocument::fromBytes(templateBytes);
    const std::vector<XmlElement*> beforePages = before->pages();
    const std::vector<XmlElement*> afterPages = after->pages();
    // A second page, bands or new paper: the page is prepared again as a whole.
    if (beforePages.size() != 1 || afterPages.size() != 1 || !DesignDocument::bandsOf(*afterPages.front()).empty() ||
        beforePages.front()->attributes != afterPages.front()->attributes) {
        return toPage(templateBytes);
    }
    std::map<QByteArray, const XmlElement*> earlier;
    for (const XmlElement* object : DesignDocument::objectsOf(*beforePages.front())) {
        if (const QByteArray* name = object->attribute("Name")) {
            earlier.emplace(*name, object);
        }
    }
    RenderedPage page;
    page.paperMm = original.paperMm;
    page.landscape = original.landscape;
    for (const XmlElement* object : DesignDocument::objectsOf(*afterPages.front())) {
        const QByteArray* name = object->attribute("Name");
        const auto found = name ? earlier.find(*name) : earlier.end();
        QByteArray prefix;
        const int number = name ? objectNumber(*name, &prefix) : 0;
        if (found != earlier.end() && number >= 1 && number <= int(original.items.size())) {
            const PageItem& item = original.items[size_t(number - 1)];
            double dx = 0;
            double dy = 0;
            const Change change = changeOf(*found->second, *object, &dx, &dy);
            if (change != Change::Other) {
                // Untouched or only moved: exactly what it was, at its new place.
                PageItem part = contribution(item, prefix);
                translateItem(part, dx, dy);
                page.items.push_back(std::move(part));
                continue;
            }
            std::vector<PageItem> items = prepareObject(*after, *afterPages.front(), *object);
            // A rich text whose content is as it was keeps its document where its width is the same.
            if (prefix == "Rich" && item.document && items.size() == 1 && items.front().document &&
                DesignDocument::rawAttribute(*found->second, "PropData") ==
                    DesignDocument::rawAttribute(*object, "PropData") &&
                std::abs(items.front().document->textWidth() - item.document->textWidth()) < 1e-6) {
                items.front().document = item.document;
                items.front().docOffsetPx = item.docOffsetPx;
            }
            for (PageItem& part : items) {
                page.items.push_back(std::move(part));
            }
            continue;
        }
        for (PageItem& part : prepareObject(*after, *afterPages.front(), *object)) {
            page.items.push_back(std::move(part));
        }
    }
    return page;
}

QByteArray PreparedPageTemplate::documentRtf(const QTextDocument& doc, double fromPx, double heightPx)
{
    return DocumentRtf::file(doc, fromPx, fromPx + heightPx);
}

} // namespace ruduzav::report
