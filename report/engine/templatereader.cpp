#include "report/engine/templatereader.h"

#include "common/error.h"
#include "common/textcodec.h"
#include "report/engine/barcode.h"
#include "report/engine/chartobject.h"
#include "report/engine/crosstabobject.h"
#include "report/engine/inheritance.h"
#include "report/engine/propdata.h"
#include "report/engine/xmlscanner.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>

namespace ruduzav::report {

namespace {

struct ClassInfo
{
    const char* name;
    BandKind kind;
};

const ClassInfo kBandClasses[] = {
    {"TfrxReportTitle", BandKind::ReportTitle},
    {"TfrxReportSummary", BandKind::ReportSummary},
    {"TfrxPageHeader", BandKind::PageHeader},
    {"TfrxPageFooter", BandKind::PageFooter},
    {"TfrxHeader", BandKind::Header},
    {"TfrxFooter", BandKind::Footer},
    {"TfrxMasterData", BandKind::MasterData},
    {"TfrxDetailData", BandKind::DetailData},
    {"TfrxSubdetailData", BandKind::SubdetailData},
    {"TfrxDataBand4", BandKind::Data4},
    {"TfrxDataBand5", BandKind::Data5},
    {"TfrxDataBand6", BandKind::Data6},
    {"TfrxGroupHeader", BandKind::GroupHeader},
    {"TfrxGroupFooter", BandKind::GroupFooter},
    {"TfrxChild", BandKind::Child},
    {"TfrxColumnHeader", BandKind::ColumnHeader},
    {"TfrxColumnFooter", BandKind::ColumnFooter},
    {"TfrxOverlay", BandKind::Overlay},
};

// Strict UTF-8 check: old templates mix UTF-8 with the designer's ANSI code page.
bool isUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        int follow = 0;
        unsigned int code = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= follow) {
            return false;
        }
        for (int i = 1; i <= follow; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (p[i] & 0x3F);
        }
        if ((follow == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (follow == 3 && (code < 0x10000 || code > 0x10FFFF))) {
            return false;
        }
        p += follow + 1;
    }
    return true;
}

bool equalsIgnoreCase(const QByteArray& a, const char* b)
{
    const qsizetype n = qsizetype(std::strlen(b));
    return a.size() == n && qstrnicmp(a.constData(), b, n) == 0;
}

// Reads one element's attributes with the designer's value rules.
class Attributes
{
public:
    Attributes(const XmlElement& element, bool oldFormat, int codePage)
        : m_element(element), m_oldFormat(oldFormat), m_codePage(codePage)
    {
    }

    const QByteArray* raw(const char* name) const { return m_element.attribute(name); }
    bool has(const char* name) const { return raw(name) != nullptr; }

    QString text(const char* name, const QString& fallback = QString()) const
    {
        const QByteArray* value = raw(name);
        if (!value) {
            return fallback;
        }
        // Memo text is always UTF-8; other strings of old-format files are in the designer's code page.
        if (isUtf8(*value)) {
            return QString::fromUtf8(*value);
        }
        Q_UNUSED(m_oldFormat);
        return TextCodec::decode(*value, m_codePage);
    }

    double number(const char* name, double fallback) const
    {
        const QByteArray* value = raw(name);
        double result = fallback;
        if (value && TemplateReader::parseNumber(*value, &result)) {
            return result;
        }
        return fallback;
    }

    int integer(const char* name, int fallback) const
    {
        const double value = number(name, fallback);
        if (!std::isfinite(value) || value > 2147483647.0 || value < -2147483648.0) {
            return fallback;
        }
        return int(std::lround(value));
    }

    bool boolean(const char* name, bool fallback) const
    {
        const QByteArray* value = raw(name);
        if (!value) {
            return fallback;
        }
        const QByteArray v = value->trimmed().toLower();
        if (v == "true" || v == "1") {
            return true;
        }
        if (v == "false" || v == "0") {
            return false;
        }
        return fallback;
    }

    // An enumeration written by name (prefix dropped, case-insensitive) or by its ordinal.
    int enumeration(const char* name, std::initializer_list<const char*> names, int fallback) const
    {
        const QByteArray* value = raw(name);
        if (!value) {
            return fallback;
        }
        double ordinal = 0;
        if (TemplateReader::parseNumber(*value, &ordinal)) {
            const int index = int(ordinal);
            return index >= 0 && index < int(names.size()) ? index : fallback;
        }
        int index = 0;
        for (const char* candidate : names) {
            if (equalsIgnoreCase(value->trimmed(), candidate)) {
                return index;
            }
            ++index;
        }
        return fallback;
    }

    QColor color(const char* name, const QColor& fallback) const
    {
        const QByteArray* value = raw(name);
        return value ? TemplateReader::parseColor(*value) : fallback;
    }

private:
    const XmlElement& m_element;
    bool m_oldFormat;
    int m_codePage;
};

const std::initializer_list<const char*> kFrameStyleNames = {"fsSolid",      "fsDash",   "fsDot",    "fsDashDot",
                                                             "fsDashDotDot", "fsDouble", "fsAltDot", "fsSquare"};
const Qt::PenStyle kPenStyles[] = {Qt::SolidLine,      Qt::DashLine,  Qt::DotLine, Qt::DashDotLine,
                                   Qt::DashDotDotLine, Qt::SolidLine, Qt::DotLine, Qt::DotLine};

bool isTrivialScript(const QString& script)
{
    QString code = script;
    code.remove(QRegularExpression(QStringLiteral("\\{[^}]*\\}|\\(\\*.*?\\*\\)|//[^\\n]*"),
                                   QRegularExpression::DotMatchesEverythingOption));
    code = code.simplified().toLower();
    code.remove(u' ');
    return code.isEmpty() || code == QLatin1String("beginend.") || code == QLatin1String("{}");
}

class Reader
{
public:
    Template run(const QByteArray& data, const TemplateLoader& parents)
    {
        XmlDocument doc = XmlScanner::parse(data);
        if (!equalsIgnoreCase(doc.root->name, "TfrxReport") && !equalsIgnoreCase(doc.root->name, "inherited")) {
            throw Error(QStringLiteral("Rapor şablonu okunamadı: kök eleman TfrxReport değil!"));
        }
        if (equalsIgnoreCase(doc.root->name, "inherited")) {
            QStringList warnings;
            Inheritance::resolve(doc, parents, &warnings);
            for (const QString& text : warnings) {
                warn(text);
            }
        }
        const XmlElement& root = *doc.root;
        const bool inherited = equalsIgnoreCase(root.name, "inherited");
        m_template.oldFormat = !doc.hasStandalone;
        m_oldFormat = m_template.oldFormat;
        if (!doc.encoding.isEmpty() && doc.encoding != "utf-8" && doc.encoding != "utf8") {
            const int cp = doc.encoding.startsWith("windows-") ? doc.encoding.mid(8).toInt() : 0;
            if (TextCodec::isSupported(cp)) {
                m_codePage = cp;
            }
        }
        Attributes attrs(root, m_oldFormat, m_codePage);
        m_template.version = attrs.text("Version");
        m_template.printerName = attrs.text("PrintOptions.Printer");
        m_template.copies = std::clamp(attrs.integer("PrintOptions.Copies", 1), 1, 999);
        readScript(attrs);
        m_template.events = readEvents(root, QStringLiteral("rapor"), {"OnStartReport", "OnStopReport"});
        if (const QByteArray* propData = attrs.raw("PropData")) {
            readRootPropData(*propData);
        }
        for (const auto& child : root.children) {
            const QByteArray& name = child->name;
            if (equalsIgnoreCase(name, "Datasets")) {
                readDatasets(*child);
            } else if (equalsIgnoreCase(name, "Variables")) {
                readVariables(*child);
            } else if (equalsIgnoreCase(name, "TfrxReportPage") || (inherited && equalsIgnoreCase(name, "inherited"))) {
                readPage(*child);
            } else if (equalsIgnoreCase(name, "TfrxDataPage") || equalsIgnoreCase(name, "Style") ||
                       equalsIgnoreCase(name, "Watermarks")) {
                // design-time data components and styles: nothing to print
            } else if (equalsIgnoreCase(name, "TfrxDialogPage")) {
                warn(QStringLiteral("Diyalog sayfası atlandı: ") + nameOf(*child));
            } else {
                warn(QStringLiteral("Bilinmeyen eleman atlandı: ") + QString::fromLatin1(name));
            }
        }
        if (m_template.pages.empty()) {
            warn(QStringLiteral("Şablonda basılacak sayfa yok"));
        }
        return std::move(m_template);
    }

private:
    void warn(const QString& text)
    {
        if (!m_template.warnings.contains(text)) {
            m_template.warnings << text;
        }
    }

    QString nameOf(const XmlElement& element) const
    {
        return Attributes(element, m_oldFormat, m_codePage).text("Name");
    }

    // The script is kept verbatim (the designer shows and saves it); the engine runs PascalScript only.
    void readScript(const Attributes& attrs)
    {
        m_template.script = attrs.text("ScriptText.Text");
        m_template.scriptLanguage = attrs.text("ScriptLanguage");
        m_template.doublePass = attrs.boolean("EngineOptions.DoublePass", false);
        const QString language = m_template.scriptLanguage.trimmed();
        m_scriptRuns = language.isEmpty() || language.compare(QLatin1String("PascalScript"), Qt::CaseInsensitive) == 0;
        if (!m_scriptRuns && !isTrivialScript(m_template.script)) {
            warn(QStringLiteral("Şablonun betik dili desteklenmiyor, betik çalıştırılmadı: ") + language);
        }
    }

    // The events the engine runs are kept; the others (preview clicks, manual builds ...) are named.
    ScriptEvents readEvents(const XmlElement& element, const QString& owner,
                            std::initializer_list<const char*> supported = {"OnBeforePrint", "OnAfterPrint",
                                                                            "OnAfterData"})
    {
        ScriptEvents events;
        for (const auto& [key, value] : element.attributes) {
            if (key.size() > 2 && key.startsWith("On") && !value.trimmed().isEmpty() && !key.contains('.')) {
                bool runs = false;
                for (const char* name : supported) {
                    runs = runs || equalsIgnoreCase(key, name);
                }
                if (runs && m_scriptRuns) {
                    events.emplace_back(QString::fromLatin1(key), QString::fromUtf8(value).trimmed());
                } else {
                    warn(QStringLiteral("Betik olayı çalıştırılmadı: ") + owner + u'.' + QString::fromLatin1(key));
                }
            }
        }
        return events;
    }

    void addDataset(const QString& component, const QString& alias)
    {
        if (!alias.isEmpty() || !component.isEmpty()) {
            m_template.datasets.emplace_back(component, alias.isEmpty() ? component : alias);
        }
    }

    void readDatasets(const XmlElement& element)
    {
        for (const auto& item : element.children) {
            Attributes attrs(*item, m_oldFormat, m_codePage);
            addDataset(attrs.text("DataSet"), attrs.text("DataSetName"));
        }
    }

    void readVariables(const XmlElement& element)
    {
        for (const auto& item : element.children) {
            Attributes attrs(*item, m_oldFormat, m_codePage);
            const QString name = attrs.text("Name");
            if (!name.isEmpty() && !name.startsWith(u' ')) {
                m_template.variables.emplace_back(name, attrs.text("Value"));
            }
        }
    }

    static void collectStrings(const PropValue& value, std::vector<const PropValue*>& out, int depth)
    {
        for (const PropValue& item : value.items) {
            if (item.type == PropValue::Type::String) {
                out.push_back(&item);
            } else if (item.type == PropValue::Type::List && depth < 4) {
                collectStrings(item, out, depth + 1);
            }
        }
    }

    // A stream damaged before its dataset list ends: the pairs of names are still found in its bytes.
    void readDatasetsFromDamaged(const QByteArray& bytes)
    {
        const qsizetype start = bytes.indexOf("Datasets");
        if (start < 0) {
            return;
        }
        const qsizetype end = bytes.indexOf("Variables", start);
        const QString text = QString::fromLatin1(bytes.mid(start, end < 0 ? -1 : end - start));
        static const QRegularExpression pair(
            QStringLiteral("DataSet=\"([^\"]*)\"[^A-Za-z]{0,4}DataSetName=\"([^\"]*)\""));
        auto it = pair.globalMatch(text);
        while (it.hasNext()) {
            const auto match = it.next();
            addDataset(match.captured(1), match.captured(2));
        }
    }

    // Older designers keep the dataset and variable lists in the root's PropData, each item a string of
    // XML attributes.
    void readRootPropData(const QByteArray& hex)
    {
        bool damaged = false;
        const std::vector<PropEntry> entries = PropData::decode(hex, &damaged);
        if (damaged) {
            warn(QStringLiteral("Raporun ek verisi (PropData) bozuk; okunabilen kısmı kullanıldı"));
            if (!PropData::find(entries, "Datasets")) {
                readDatasetsFromDamaged(PropData::fromHex(hex));
            }
        }
        static const QRegularExpression attribute(QStringLiteral("([A-Za-z_.]+)\\s*=\\s*\"([^\"]*)\""));
        for (const char* listName : {"Datasets", "Variables"}) {
            const PropValue* list = PropData::find(entries, listName);
            if (!list) {
                continue;
            }
            // An item is a string of attributes, or (as most older designers write it) a list holding one.
            std::vector<const PropValue*> strings;
            collectStrings(*list, strings, 0);
            for (const PropValue* item : strings) {
                const QString text =
                    isUtf8(item->bytes) ? QString::fromUtf8(item->bytes) : TextCodec::decode(item->bytes, m_codePage);
                QString component, alias, name, value;
                auto it = attribute.globalMatch(text);
                while (it.hasNext()) {
                    const auto match = it.next();
                    const QString key = match.captured(1);
                    const QString val = match.captured(2).replace(QLatin1String("&#34;"), QLatin1String("\""));
                    if (key.compare(QLatin1String("DataSet"), Qt::CaseInsensitive) == 0) {
                        component = val;
                    } else if (key.compare(QLatin1String("DataSetName"), Qt::CaseInsensitive) == 0) {
                        alias = val;
                    } else if (key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
                        name = val;
                    } else if (key.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0) {
                        value = val;
                    }
                }
                if (std::strcmp(listName, "Datasets") == 0) {
                    addDataset(component, alias);
                } else if (!name.isEmpty() && !name.startsWith(u' ')) {
                    m_template.variables.emplace_back(name, value);
                }
            }
        }
    }

    FontSpec readFont(const Attributes& attrs, const FontSpec& parent)
    {
        FontSpec font = parent;
        const int charset = attrs.integer("Font.Charset", 1);
        Q_UNUSED(charset);
        if (attrs.has("Font.Name")) {
            font.family = attrs.text("Font.Name");
        }
        if (attrs.has("Font.Height")) {
            const double height = attrs.number("Font.Height", -13);
            font.pointSize = std::abs(height) * 72.0 / 96.0;
        } else if (attrs.has("Font.Size")) {
            font.pointSize = attrs.number("Font.Size", 10);
        }
        if (!(font.pointSize >= 1.0)) {
            font.pointSize = 1.0;
        }
        font.pointSize = std::min(font.pointSize, 400.0);
        if (attrs.has("Font.Style")) {
            const int style = attrs.integer("Font.Style", 0);
            font.bold = style & 1;
            font.italic = style & 2;
            font.underline = style & 4;
            font.strikeOut = style & 8;
        }
        if (attrs.has("Font.Color")) {
            QColor color = attrs.color("Font.Color", Qt::black);
            font.color = color.isValid() ? color : QColor(Qt::black);
        }
        return font;
    }

    static int frameSides(const QByteArray& value)
    {
        double number = 0;
        if (TemplateReader::parseNumber(value, &number)) {
            return int(number) & 15;
        }
        int sides = 0;
        const QByteArray lower = value.toLower();
        sides |= lower.contains("ftleft") ? 1 : 0;
        sides |= lower.contains("ftright") ? 2 : 0;
        sides |= lower.contains("fttop") ? 4 : 0;
        sides |= lower.contains("ftbottom") ? 8 : 0;
        return sides;
    }

    FrameSpec readFrame(const Attributes& attrs)
    {
        FrameSpec frame;
        if (const QByteArray* typ = attrs.raw("Frame.Typ")) {
            frame.sides = frameSides(*typ);
        }
        frame.widthPx = std::clamp(attrs.number("Frame.Width", 1.0), 0.0, 100.0);
        const QColor color = attrs.color("Frame.Color", Qt::black);
        frame.color = color.isValid() ? color : QColor(Qt::black);
        const int style = attrs.enumeration("Frame.Style", kFrameStyleNames, 0);
        frame.style = kPenStyles[style];
        frame.doubleLine = style == 5;
        // The newer designer's per-side lines: each starts as the whole frame and takes its own attributes.
        static const char* const sideNames[] = {"Frame.LeftLine.", "Frame.RightLine.", "Frame.TopLine.",
                                                "Frame.BottomLine."};
        const FrameLine whole{frame.widthPx, frame.color, frame.style, frame.doubleLine};
        std::vector<FrameLine> lines(4, whole);
        bool differs = false;
        for (int side = 0; side < 4; ++side) {
            const QByteArray prefix(sideNames[side]);
            FrameLine& line = lines[size_t(side)];
            line.widthPx = std::clamp(attrs.number(QByteArray(prefix + "Width").constData(), line.widthPx), 0.0, 100.0);
            const QColor sideColor = attrs.color(QByteArray(prefix + "Color").constData(), line.color);
            line.color = sideColor.isValid() ? sideColor : line.color;
            const int sideStyle = attrs.enumeration(QByteArray(prefix + "Style").constData(), kFrameStyleNames, -1);
            if (sideStyle >= 0) {
                line.style = kPenStyles[sideStyle];
                line.doubleLine = sideStyle == 5;
            }
            differs = differs || !(line == whole);
        }
        if (differs) {
            frame.lines = std::move(lines);
        }
        frame.dropShadow = attrs.boolean("Frame.DropShadow", false);
        frame.shadowWidthPx = std::clamp(attrs.number("Frame.ShadowWidth", 4.0), 0.0, 100.0);
        frame.shadowColor = attrs.color("Frame.ShadowColor", Qt::black); // clNone: a shadow that shows nothing
        return frame;
    }

    QColor readFill(const Attributes& attrs, GradientSpec* gradient, const QString& owner)
    {
        QColor fill;
        if (attrs.has("Color")) {
            fill = attrs.color("Color", QColor());
        }
        if (attrs.has("Fill.BackColor")) {
            fill = attrs.color("Fill.BackColor", QColor());
        }
        const int type = attrs.enumeration("FillType", {"ftBrush", "ftGradient", "ftGlass"}, 0);
        if (type == 1) {
            const QColor start = attrs.color("Fill.StartColor", QColor(Qt::white));
            const QColor end = attrs.color("Fill.EndColor", QColor(Qt::black));
            gradient->style = readGradientStyle(attrs, "Fill.GradientStyle");
            // A transparent end is the other colour throughout.
            fill = start.isValid() ? start : end;
            gradient->endColor = end.isValid() ? end : fill;
        } else if (type == 2) {
            // A glass fill is its colour with a sheen the engine does not draw.
            fill = attrs.color("Fill.Color", QColor(Qt::white));
            warn(QStringLiteral("Cam dolgu düz renkle basıldı: ") + owner);
        }
        return fill;
    }

    static GradientSpec::Style readGradientStyle(const Attributes& attrs, const char* name)
    {
        return GradientSpec::Style(attrs.enumeration(
            name, {"gsHorizontal", "gsVertical", "gsElliptic", "gsRectangle", "gsVertCenter", "gsHorizCenter"}, 0));
    }

    // The gradient object: a box filled from one colour to the other.
    void readGradient(const Attributes& attrs, View& view)
    {
        const QColor begin = attrs.color("BeginColor", QColor(Qt::white));
        const QColor end = attrs.color("EndColor", QColor(Qt::black));
        view.fill = begin.isValid() ? begin : end;
        view.gradient.endColor = end.isValid() ? end : view.fill;
        view.gradient.style = readGradientStyle(attrs, "Style");
        if (!view.fill.isValid()) {
            view.gradient.endColor = QColor(); // both transparent: nothing to fill
        }
    }

    /// signedSize: the designer stores lines drawn upward or leftward with a negative width or height.
    QRectF readGeometry(const Attributes& attrs, bool signedSize = false)
    {
        auto clampPx = [](double v) { return std::isfinite(v) ? std::clamp(v, -100000.0, 100000.0) : 0.0; };
        const double low = signedSize ? -100000.0 : 0.0;
        return QRectF(clampPx(attrs.number("Left", 0)), clampPx(attrs.number("Top", 0)),
                      std::max(low, clampPx(attrs.number("Width", 0))),
                      std::max(low, clampPx(attrs.number("Height", 0))));
    }

    void readPage(const XmlElement& element)
    {
        Attributes attrs(element, m_oldFormat, m_codePage);
        TemplatePage page;
        page.name = attrs.text("Name");
        auto mm = [&](const char* name, double fallback, double low, double high) {
            const double v = attrs.number(name, fallback);
            return std::isfinite(v) ? std::clamp(v, low, high) : fallback;
        };
        page.paperWidth = mm("PaperWidth", 210, 10, 5000);
        page.paperHeight = mm("PaperHeight", 297, 10, 5000);
        page.leftMargin = mm("LeftMargin", 10, 0, 1000);
        page.rightMargin = mm("RightMargin", 10, 0, 1000);
        page.topMargin = mm("TopMargin", 10, 0, 1000);
        page.bottomMargin = mm("BottomMargin", 10, 0, 1000);
        // Margins that leave no printable area are dropped rather than giving pages of nothing.
        if (page.leftMargin + page.rightMargin > page.paperWidth - 5) {
            page.leftMargin = page.rightMargin = 0;
        }
        if (page.topMargin + page.bottomMargin > page.paperHeight - 5) {
            page.topMargin = page.bottomMargin = 0;
        }
        page.landscape = attrs.enumeration("Orientation", {"poPortrait", "poLandscape"}, 0) == 1;
        page.titleBeforeHeader = attrs.boolean("TitleBeforeHeader", true);
        page.printIfEmpty = attrs.boolean("PrintIfEmpty", true);
        page.resetPageNumbers = attrs.boolean("ResetPageNumbers", false);
        page.dataSetName = datasetAlias(attrs);
        page.columns = std::clamp(attrs.integer("Columns", 1), 1, 20);
        page.columnWidth = std::clamp(attrs.number("ColumnWidth", 0), 0.0, 5000.0);
        for (const QString& position :
             attrs.text("ColumnPositions.Text")
                 .split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts)) {
            double value = 0;
            if (TemplateReader::parseNumber(position.toUtf8(), &value) && value >= 0 && value < 5000) {
                page.columnPositions.push_back(value);
            }
        }
        page.events = readEvents(element, page.name, {"OnBeforePrint", "OnManualBuild"});
        const FontSpec pageFont = readFont(attrs, FontSpec());
        for (const auto& child : element.children) {
            const XmlElement& e = *child;
            const ClassInfo* band = nullptr;
            for (const ClassInfo& info : kBandClasses) {
                if (equalsIgnoreCase(e.name, info.name)) {
                    band = &info;
                    break;
                }
            }
            if (band) {
                if (Attributes(e, m_oldFormat, m_codePage).boolean("Vertical", false)) {
                    readVerticalBand(e, band->kind, pageFont, page);
                    continue;
                }
                page.bands.push_back(readBand(e, band->kind, pageFont));
            } else if (std::optional<View> view = readView(e, pageFont)) {
                page.freeViews.push_back(std::move(*view));
            }
        }
        std::stable_sort(page.verticalBands.begin(), page.verticalBands.end(),
                         [](const Band& a, const Band& b) { return a.left < b.left; });
        m_template.pages.push_back(std::move(page));
    }

    // Bands that print across: data bands, their headers and footers. Other kinds have no across form.
    void readVerticalBand(const XmlElement& element, BandKind kind, const FontSpec& pageFont, TemplatePage& page)
    {
        if (!isDataBand(kind) && kind != BandKind::Header && kind != BandKind::Footer) {
            warn(QStringLiteral("Bu tür dikey bant desteklenmiyor, atlandı: ") + nameOf(element));
            return;
        }
        Band band = readBand(element, kind, pageFont);
        const QRectF geometry = readGeometry(Attributes(element, m_oldFormat, m_codePage));
        band.left = geometry.left();
        band.width = geometry.width();
        bool events = !band.events.empty();
        for (const View& view : band.views) {
            events = events || !view.events.empty();
        }
        if (events) {
            warn(QStringLiteral("Dikey bandın betik olayları çalıştırılmadı: ") + band.name);
        }
        page.verticalBands.push_back(std::move(band));
    }

    // The older designer's single highlight (Highlight.*) and the newer list (<Highlights><item>).
    void readHighlights(const XmlElement& element, View& view)
    {
        std::vector<const XmlElement*> items;
        XmlElement single;
        for (const auto& [key, value] : element.attributes) {
            if (key.size() > 10 && qstrnicmp(key.constData(), "Highlight.", 10) == 0) {
                single.attributes.emplace_back(key.mid(10), value);
            }
        }
        if (const QByteArray* condition = single.attribute("Condition"); condition && !condition->trimmed().isEmpty()) {
            items.push_back(&single);
        }
        for (const auto& child : element.children) {
            if (equalsIgnoreCase(child->name, "Highlights")) {
                for (const auto& item : child->children) {
                    items.push_back(item.get());
                }
            }
        }
        FontSpec defaultFont; // the designer's highlight font: Arial 10, red
        defaultFont.color = QColor(Qt::red);
        for (const XmlElement* item : items) {
            Attributes attrs(*item, m_oldFormat, m_codePage);
            Highlight highlight;
            highlight.condition = attrs.text("Condition").trimmed();
            if (highlight.condition.isEmpty()) {
                continue;
            }
            highlight.applyFont = attrs.boolean("ApplyFont", true);
            highlight.font = readFont(attrs, defaultFont);
            // The older single highlight changes the fill only where it names one; it keeps the object's own.
            const bool namesFill = item != &single || attrs.has("Color") || attrs.has("Fill.BackColor");
            highlight.applyFill = attrs.boolean("ApplyFill", namesFill);
            GradientSpec flat; // a highlight's fill is plain (named below when it is not)
            highlight.fill = readFill(attrs, &flat, view.name);
            highlight.applyFrame = attrs.boolean("ApplyFrame", false);
            highlight.frame = readFrame(attrs);
            if (highlight.applyFrame && highlight.frame.dropShadow) {
                warn(QStringLiteral("Vurgunun gölgesi basılmadı: ") + view.name);
            }
            highlight.visible = attrs.boolean("Visible", true);
            if (attrs.has("FillType") && attrs.enumeration("FillType", {"ftBrush", "ftGradient", "ftGlass"}, 0) != 0) {
                warn(QStringLiteral("Vurgunun geçişli dolgusu düz basıldı: ") + view.name);
            }
            view.highlights.push_back(std::move(highlight));
        }
    }

    QString datasetAlias(const Attributes& attrs)
    {
        QString alias = attrs.text("DataSetName");
        if (alias.isEmpty()) {
            const QString component = attrs.text("DataSet");
            for (const auto& [comp, name] : m_template.datasets) {
                if (comp.compare(component, Qt::CaseInsensitive) == 0) {
                    return name;
                }
            }
            alias = component.section(u'.', -1);
        }
        return alias;
    }

    Band readBand(const XmlElement& element, BandKind kind, const FontSpec& pageFont)
    {
        Attributes attrs(element, m_oldFormat, m_codePage);
        Band band;
        band.kind = kind;
        band.name = attrs.text("Name");
        const QRectF geometry = readGeometry(attrs);
        band.top = geometry.top();
        band.height = geometry.height();
        band.visible = attrs.boolean("Visible", true);
        band.stretched = attrs.boolean("Stretched", false);
        band.startNewPage = attrs.boolean("StartNewPage", false);
        band.allowSplit = attrs.boolean("AllowSplit", false);
        band.printOnFirstPage = attrs.boolean("PrintOnFirstPage", true);
        band.printOnLastPage = attrs.boolean("PrintOnLastPage", true);
        band.reprintOnNewPage = attrs.boolean("ReprintOnNewPage", false);
        band.dataSetName = isDataBand(kind) ? datasetAlias(attrs) : QString();
        band.rowCount = std::clamp(attrs.integer("RowCount", 0), 0, 100000);
        band.childName = attrs.text("Child");
        band.condition = attrs.text("Condition");
        band.filter = isDataBand(kind) ? attrs.text("Filter").trimmed() : QString();
        band.columns = isDataBand(kind) ? std::clamp(attrs.integer("Columns", 1), 1, 20) : 1;
        band.columnWidth = std::clamp(attrs.number("ColumnWidth", 0), 0.0, 100000.0);
        band.columnGap = std::clamp(attrs.number("ColumnGap", 0), 0.0, 100000.0);
        band.keepTogether = attrs.boolean("KeepTogether", false);
        band.keepHeader = isDataBand(kind) && attrs.boolean("KeepHeader", false);
        band.keepFooter = isDataBand(kind) && attrs.boolean("KeepFooter", false);
        band.printIfDetailEmpty = isDataBand(kind) && attrs.boolean("PrintIfDetailEmpty", false);
        band.footerAfterEach = isDataBand(kind) && attrs.boolean("FooterAfterEach", false);
        band.keepChild = attrs.boolean("KeepChild", false);
        band.printChildIfInvisible = attrs.boolean("PrintChildIfInvisible", false);
        band.outlineText = attrs.text("OutlineText");
        if (attrs.boolean("ResetPageNumbers", false)) {
            if (kind == BandKind::GroupHeader) {
                band.resetPageNumbers = true;
            } else {
                warn(QStringLiteral("Sayfa numaraları yalnız grup başlığında ve sayfada yeniden başlar, bantta "
                                    "başlatılmadı: ") +
                     band.name);
            }
        }
        band.fill = readFill(attrs, &band.gradient, band.name);
        band.frame = readFrame(attrs);
        if (band.frame.dropShadow) {
            warn(QStringLiteral("Bandın gölgesi basılmadı: ") + band.name);
        }
        band.events =
            readEvents(element, band.name, {"OnBeforePrint", "OnAfterPrint", "OnAfterData", "OnAfterCalcHeight"});
        const FontSpec bandFont = readFont(attrs, pageFont);
        for (const auto& child : element.children) {
            if (std::optional<View> view = readView(*child, bandFont)) {
                band.views.push_back(std::move(*view));
            }
        }
        return band;
    }

    std::optional<View> readView(const XmlElement& element, const FontSpec& parentFont)
    {
        const QByteArray& cls = element.name;
        View view;
        if (equalsIgnoreCase(cls, "TfrxMemoView") || equalsIgnoreCase(cls, "TfrxSysMemoView") ||
            equalsIgnoreCase(cls, "TfrxDMPMemoView") || equalsIgnoreCase(cls, "TfrxTableCell")) {
            view.kind = ViewKind::Memo;
        } else if (equalsIgnoreCase(cls, "TfrxGradientView")) {
            view.kind = ViewKind::Memo; // a box without text, filled with the gradient
        } else if (equalsIgnoreCase(cls, "TfrxRichView")) {
            view.kind = ViewKind::Rich;
        } else if (equalsIgnoreCase(cls, "TfrxPictureView")) {
            view.kind = ViewKind::Picture;
        } else if (equalsIgnoreCase(cls, "TfrxLineView")) {
            view.kind = ViewKind::Line;
        } else if (equalsIgnoreCase(cls, "TfrxShapeView")) {
            view.kind = ViewKind::Shape;
        } else if (equalsIgnoreCase(cls, "TfrxSubreport")) {
            view.kind = ViewKind::Subreport;
        } else if (equalsIgnoreCase(cls, "TfrxTableObject")) {
            view.kind = ViewKind::Table;
        } else if (equalsIgnoreCase(cls, "TfrxChartView")) {
            view.kind = ViewKind::Chart;
        } else if (equalsIgnoreCase(cls, "TfrxDBCrossView")) {
            view.kind = ViewKind::CrossTab;
        } else if (equalsIgnoreCase(cls, "TfrxBarCodeView") || equalsIgnoreCase(cls, "TfrxBarcode2DView")) {
            view.kind = ViewKind::Barcode;
            view.barcode.twoD = equalsIgnoreCase(cls, "TfrxBarcode2DView");
        } else {
            const QString name = nameOf(element);
            warn(QStringLiteral("Desteklenmeyen nesne atlandı: ") + (name.isEmpty() ? QString() : name + u' ') + u'(' +
                 QString::fromLatin1(cls.left(60)) + u')');
            return std::nullopt;
        }
        Attributes attrs(element, m_oldFormat, m_codePage);
        view.name = attrs.text("Name");
        view.geometry = readGeometry(attrs, view.kind == ViewKind::Line);
        view.visible = attrs.boolean("Visible", true);
        view.printable = attrs.boolean("Printable", true);
        view.dataSetName = datasetAlias(attrs);
        view.dataField = attrs.text("DataField");
        view.frame = readFrame(attrs);
        view.fill = readFill(attrs, &view.gradient, view.name);
        view.font = attrs.boolean("ParentFont", true) ? parentFont : readFont(attrs, parentFont);
        view.stretchMode =
            StretchMode(attrs.enumeration("StretchMode", {"smDontStretch", "smActualHeight", "smMaxHeight"}, 0));
        view.shiftMode = ShiftMode(attrs.enumeration("ShiftMode", {"smAlways", "smDontShift", "smWhenOverlapped"}, 0));
        view.gapX = std::clamp(attrs.number("GapX", 2), 0.0, 1000.0);
        view.gapY = std::clamp(attrs.number("GapY", 1), 0.0, 1000.0);
        view.allowExpressions = attrs.boolean("AllowExpressions", true);
        const QString delimiters = attrs.text("ExpressionDelimiters", QStringLiteral("[,]"));
        const qsizetype comma = delimiters.indexOf(u',');
        if (comma > 0 && comma < delimiters.size() - 1) {
            view.openDelimiter = delimiters.left(comma);
            view.closeDelimiter = delimiters.mid(comma + 1);
        }
        view.events = readEvents(element, view.name);

        switch (view.kind) {
        case ViewKind::Memo:
            if (equalsIgnoreCase(cls, "TfrxGradientView")) {
                readGradient(attrs, view);
                break;
            }
            readMemo(attrs, view);
            readFormats(element, view);
            readHighlights(element, view);
            break;
        case ViewKind::Chart:
            view.chart = ChartObject::read(element, m_codePage, [this](const QString& text) { warn(text); });
            break;
        case ViewKind::CrossTab:
            view.crossTab = CrossTabObject::read(
                element, m_codePage, [this](const QString& text) { warn(text); },
                [this, &parentFont](const XmlElement& memo) {
                    std::optional<View> cell = readView(memo, parentFont);
                    if (cell && cell->frame.dropShadow) {
                        warn(QStringLiteral("Çapraz tablo hücresinin gölgesi basılmadı: ") + cell->name);
                    }
                    return cell;
                });
            break;
        case ViewKind::Rich:
            readRich(attrs, view);
            break;
        case ViewKind::Picture:
            readPicture(attrs, view);
            break;
        case ViewKind::Line:
            view.diagonal = attrs.boolean("Diagonal", false);
            if (!view.diagonal) {
                view.frame.sides = std::abs(view.geometry.width()) > std::abs(view.geometry.height()) ? 4 : 1;
            }
            break;
        case ViewKind::Subreport:
            view.subreportPage = attrs.text("Page");
            break;
        case ViewKind::Shape:
            view.shape = ShapeKind(attrs.enumeration("Shape",
                                                     {"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle",
                                                      "skDiamond", "skDiagonal1", "skDiagonal2"},
                                                     0));
            view.curve = std::clamp(attrs.number("Curve", 0), 0.0, 1000.0);
            break;
        case ViewKind::Barcode:
            readBarcode(attrs, view);
            break;
        case ViewKind::Table:
            readTable(element, view);
            break;
        }
        return view;
    }

    void readFormats(const XmlElement& element, View& view)
    {
        for (const auto& child : element.children) {
            if (!equalsIgnoreCase(child->name, "Formats")) {
                continue;
            }
            for (const auto& item : child->children) {
                Attributes attrs(*item, m_oldFormat, m_codePage);
                DisplayFormat format;
                format.kind = DisplayFormat::Kind(
                    attrs.enumeration("Kind", {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"}, 0));
                format.formatStr = attrs.text("FormatStr");
                format.decimalSeparator = attrs.text("DecimalSeparator");
                view.formats.push_back(std::move(format));
            }
        }
    }

    void readMemo(const Attributes& attrs, View& view)
    {
        view.text = attrs.text("Text");
        // Older designers write the lines as a string list property of the memo.
        for (const char* lines : {"Memo.Text", "Memo.UTF8W", "Memo.UTF8", "Lines.Text"}) {
            if (view.text.isEmpty() && attrs.has(lines)) {
                view.text = attrs.text(lines);
            }
        }
        view.hAlign = HAlign(attrs.enumeration("HAlign", {"haLeft", "haRight", "haCenter", "haBlock"}, 0));
        view.vAlign = VAlign(attrs.enumeration("VAlign", {"vaTop", "vaBottom", "vaCenter"}, 0));
        view.wordWrap = attrs.boolean("WordWrap", true);
        view.lineSpacing = std::clamp(attrs.number("LineSpacing", 2), -100.0, 1000.0);
        view.canShrink = attrs.boolean("CanShrink", false);
        view.clipped = attrs.boolean("Clipped", true);
        view.hideZeros = attrs.boolean("HideZeros", false);
        view.format.kind = DisplayFormat::Kind(
            attrs.enumeration("DisplayFormat.Kind", {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"}, 0));
        view.format.formatStr = attrs.text("DisplayFormat.FormatStr");
        view.format.decimalSeparator = attrs.text("DisplayFormat.DecimalSeparator");
        view.allowHtmlTags = attrs.boolean("AllowHTMLTags", false);
        if (attrs.number("Rotation", 0) != 0) {
            warn(QStringLiteral("Döndürülmüş metin düz basıldı: ") + view.name);
        }
    }

    void readRich(const Attributes& attrs, View& view)
    {
        if (const QByteArray* hex = attrs.raw("PropData")) {
            bool damaged = false;
            const std::vector<PropEntry> entries = PropData::decode(*hex, &damaged);
            if (const PropValue* rich = PropData::find(entries, "RichEdit")) {
                view.rtf = rich->bytes;
            }
            if (damaged) {
                warn(QStringLiteral("Zengin metin verisi bozuk: ") + view.name);
            }
        }
    }

    void readTable(const XmlElement& element, View& view)
    {
        constexpr size_t kMaxColumns = 256;
        constexpr size_t kMaxCells = 100000;
        auto table = std::make_shared<TableSpec>();
        std::vector<const XmlElement*> rows;
        for (const auto& child : element.children) {
            if (equalsIgnoreCase(child->name, "TfrxTableColumn") && table->columnWidths.size() < kMaxColumns) {
                const Attributes attrs(*child, m_oldFormat, m_codePage);
                table->columnWidths.push_back(std::clamp(attrs.number("Width", 100), 0.0, 10000.0));
            } else if (equalsIgnoreCase(child->name, "TfrxTableRow")) {
                rows.push_back(child.get());
            }
        }
        const size_t columns = table->columnWidths.size();
        if (columns > 0 && rows.size() > kMaxCells / columns) {
            rows.resize(kMaxCells / columns);
            warn(QStringLiteral("Tablonun fazla satırları basılmadı: ") + view.name);
        }
        for (const XmlElement* row : rows) {
            const Attributes attrs(*row, m_oldFormat, m_codePage);
            table->rowHeights.push_back(std::clamp(attrs.number("Height", 20), 0.0, 10000.0));
            table->rowAutoSize.push_back(attrs.boolean("AutoSize", false));
            size_t column = 0;
            for (const auto& child : row->children) {
                if (column == columns || !equalsIgnoreCase(child->name, "TfrxTableCell")) {
                    continue;
                }
                TableCell cell;
                if (std::optional<View> cellView = readView(*child, view.font)) {
                    cell.view = std::move(*cellView);
                    if (cell.view.frame.dropShadow) {
                        warn(QStringLiteral("Tablo hücresinin gölgesi basılmadı: ") + cell.view.name);
                    }
                }
                const Attributes cellAttrs(*child, m_oldFormat, m_codePage);
                cell.colSpan = std::clamp(cellAttrs.integer("ColSpan", 1), 1, int(columns - column));
                cell.rowSpan = std::clamp(cellAttrs.integer("RowSpan", 1), 1, 100000);
                table->cells.push_back(std::move(cell));
                ++column;
            }
            for (; column < columns; ++column) {
                table->cells.push_back(TableCell{});
            }
        }
        for (size_t r = 0; r < table->rowHeights.size(); ++r) {
            for (size_t c = 0; c < columns; ++c) {
                TableCell* cell = table->cell(r, c);
                cell->rowSpan = std::min(cell->rowSpan, int(table->rowHeights.size() - r));
            }
        }
        double width = 0;
        double height = 0;
        for (const double w : table->columnWidths) {
            width += w;
        }
        for (const double h : table->rowHeights) {
            height += h;
        }
        view.geometry.setSize(QSizeF(width, height));
        view.table = std::move(table);
    }

    void readBarcode(const Attributes& attrs, View& view)
    {
        BarcodeSpec& def = view.barcode;
        def.type = Barcode::typeName(attrs.text("BarType", def.twoD ? QStringLiteral("bcCodeQR") : def.type), def.twoD);
        if (Barcode::symbology(def.type) == 0) {
            warn(QStringLiteral("Desteklenmeyen barkod türü: ") + view.name + QStringLiteral(" (") + def.type.left(60) +
                 u')');
        }
        view.text = attrs.text("Text");
        def.expression = attrs.text("Expression");
        def.showText = attrs.boolean("ShowText", true);
        def.calcCheckSum = attrs.boolean("CalcCheckSum", false);
        def.rotation = ((attrs.integer("Rotation", 0) % 360) + 360) % 360;
        if (def.rotation % 90 != 0) {
            warn(QStringLiteral("Barkod yalnız dik açılarla döndürülür, döndürülmeden basıldı: ") + view.name);
            def.rotation = 0;
        } else if (def.rotation != 0 && def.showText && !def.twoD) {
            warn(QStringLiteral("Döndürülmüş barkodun yazısı basılmadı: ") + view.name);
        }
        def.errorLevel =
            attrs.enumeration("BarProperties.ErrorLevels", {"ecLevelL", "ecLevelM", "ecLevelQ", "ecLevelH"}, -1) + 1;
        if (def.errorLevel == 0) {
            def.errorLevel = attrs.enumeration("BarProperties.ErrorLevels", {"ecL", "ecM", "ecQ", "ecH"}, -1) + 1;
        }
        if (attrs.has("Font.Color")) {
            def.color = view.font.color;
        }
        if (def.twoD) {
            def.pixelSize = std::clamp(attrs.number("BarProperties.PixelSize", 0), 0.0, 100.0);
        }
    }

    void readPicture(const Attributes& attrs, View& view)
    {
        view.keepAspectRatio = attrs.boolean("KeepAspectRatio", true);
        view.stretched = attrs.boolean("Stretched", true);
        view.center = attrs.boolean("Center", false);
        view.fileLink = attrs.text("FileLink").trimmed();
        if (const QByteArray* hex = attrs.raw("Picture.PropData")) {
            bool damaged = false;
            const std::vector<PropEntry> entries = PropData::decode(*hex, &damaged);
            if (const PropValue* data = PropData::find(entries, "Data")) {
                view.imageData = PropData::pictureBytes(data->bytes);
                if (view.imageData.isEmpty() && !data->bytes.isEmpty()) {
                    warn(QStringLiteral("Resim biçimi desteklenmiyor: ") + view.name);
                }
            }
            if (damaged) {
                warn(QStringLiteral("Resim verisi bozuk: ") + view.name);
            }
        }
    }

    Template m_template;
    bool m_oldFormat = false;
    int m_codePage = 1254;
    bool m_scriptRuns = true;
};

} // namespace

Template TemplateReader::read(const QByteArray& data, const TemplateLoader& parents)
{
    return Reader().run(data, parents);
}

bool TemplateReader::parseNumber(const QByteArray& text, double* value)
{
    QByteArray cleaned;
    cleaned.reserve(text.size());
    for (const char c : text) {
        if (c == ',') {
            cleaned += '.';
        } else if (c != ' ' && c != '\t') {
            cleaned += c;
        }
    }
    if (cleaned.isEmpty() || cleaned.size() > 64) {
        return false;
    }
    bool ok = false;
    const double parsed = cleaned.toDouble(&ok);
    if (!ok || !std::isfinite(parsed)) {
        return false;
    }
    *value = parsed;
    return true;
}

QColor TemplateReader::parseColor(const QByteArray& text)
{
    double number = 0;
    if (!parseNumber(text, &number) || number < -2147483648.0 || number > 4294967295.0) {
        const QByteArray name = text.trimmed().toLower();
        if (name == "clnone" || name == "cltransparent") {
            return {};
        }
        static const std::pair<const char*, QRgb> names[] = {
            {"clblack", 0x000000}, {"clwhite", 0xFFFFFF},  {"clred", 0xFF0000},    {"clgreen", 0x008000},
            {"clblue", 0x0000FF},  {"clyellow", 0xFFFF00}, {"clgray", 0x808080},   {"clsilver", 0xC0C0C0},
            {"clnavy", 0x000080},  {"clmaroon", 0x800000}, {"clwindow", 0xFFFFFF}, {"clwindowtext", 0x000000},
        };
        for (const auto& [colorName, rgb] : names) {
            if (name == colorName) {
                return QColor::fromRgb(rgb);
            }
        }
        return {};
    }
    const quint32 value = quint32(qint64(number));
    if (value == 0x1FFFFFFF || value == 0x20000000) {
        return {}; // clNone, clDefault: transparent
    }
    if (value & 0x80000000) {
        // System colours: fixed stand-ins.
        switch (value & 0xFF) {
        case 5:  // clWindow
        case 14: // clHighlightText
            return QColor(Qt::white);
        case 15: // clBtnFace
            return QColor(0xF0, 0xF0, 0xF0);
        case 16: // clBtnShadow
            return QColor(0xA0, 0xA0, 0xA0);
        case 13: // clHighlight
            return QColor(0x00, 0x78, 0xD7);
        default:
            return QColor(Qt::black);
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace ruduzav::report
