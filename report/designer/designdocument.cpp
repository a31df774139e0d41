#include "report/designer/designdocument.h"

#include "common/error.h"
#include "common/textcodec.h"
#include "report/engine/templatereader.h"

#include <QColor>
#include <cmath>
#include <cstring>

namespace ruduzav::report {

namespace {

struct BandClass
{
    const char* name;
    BandKind kind;
    const char* title;
};

const BandClass kBandClasses[] = {
    {"TfrxReportTitle", BandKind::ReportTitle, "Rapor başlığı"},
    {"TfrxReportSummary", BandKind::ReportSummary, "Rapor özeti"},
    {"TfrxPageHeader", BandKind::PageHeader, "Sayfa üst bilgisi"},
    {"TfrxPageFooter", BandKind::PageFooter, "Sayfa alt bilgisi"},
    {"TfrxHeader", BandKind::Header, "Üst bilgi"},
    {"TfrxFooter", BandKind::Footer, "Alt bilgi"},
    {"TfrxMasterData", BandKind::MasterData, "Ana veri"},
    {"TfrxDetailData", BandKind::DetailData, "Ayrıntı verisi"},
    {"TfrxSubdetailData", BandKind::SubdetailData, "Alt ayrıntı verisi"},
    {"TfrxDataBand4", BandKind::Data4, "Veri bandı 4"},
    {"TfrxDataBand5", BandKind::Data5, "Veri bandı 5"},
    {"TfrxDataBand6", BandKind::Data6, "Veri bandı 6"},
    {"TfrxGroupHeader", BandKind::GroupHeader, "Grup üst bilgisi"},
    {"TfrxGroupFooter", BandKind::GroupFooter, "Grup alt bilgisi"},
    {"TfrxChild", BandKind::Child, "Ek bant"},
    {"TfrxColumnHeader", BandKind::ColumnHeader, "Sütun üst bilgisi"},
    {"TfrxColumnFooter", BandKind::ColumnFooter, "Sütun alt bilgisi"},
    {"TfrxOverlay", BandKind::Overlay, "Arka plan"},
};

bool sameName(const QByteArray& a, const char* b)
{
    const qsizetype n = qsizetype(std::strlen(b));
    return a.size() == n && qstrnicmp(a.constData(), b, n) == 0;
}

// Escapes as the designer's own writer does: markup characters, line breaks and other control characters
// as decimal references, every other byte (UTF-8 or the old files' ANSI bytes) as it stands. A NUL read
// from a damaged file stays a NUL byte: a reference to it would be read back as a blank.
void appendEscaped(QByteArray& out, const QByteArray& value)
{
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '<' || c == '>' || c == '"' || c == '&' || (u < 0x20 && u != 0)) {
            out += "&#";
            out += QByteArray::number(int(u));
            out += ';';
        } else {
            out += c;
        }
    }
}

void appendStartTag(QByteArray& out, const XmlElement& element, bool close)
{
    out += '<';
    out += element.name;
    for (const auto& [key, value] : element.attributes) {
        out += ' ';
        out += key;
        out += "=\"";
        appendEscaped(out, value);
        out += '"';
    }
    out += close ? "/>" : ">";
}

void appendElement(QByteArray& out, const XmlElement& element, int depth, const char* newline = "\n")
{
    out += QByteArray(depth * 2, ' ');
    if (element.children.empty()) {
        appendStartTag(out, element, true);
        out += newline;
        return;
    }
    appendStartTag(out, element, false);
    out += newline;
    for (const auto& child : element.children) {
        appendElement(out, *child, depth + 1, newline);
    }
    out += QByteArray(depth * 2, ' ');
    out += "</";
    out += element.name;
    out += '>';
    out += newline;
}

XmlElement* findParent(XmlElement* from, const XmlElement* element)
{
    for (const auto& child : from->children) {
        if (child.get() == element) {
            return from;
        }
        if (XmlElement* found = findParent(child.get(), element)) {
            return found;
        }
    }
    return nullptr;
}

void collectNames(const DesignDocument& doc, const XmlElement& element, QStringList& names)
{
    if (element.attribute("Name")) {
        names << doc.text(element, "Name");
    }
    for (const auto& child : element.children) {
        collectNames(doc, *child, names);
    }
}

std::unique_ptr<XmlElement> makeElement(const char* name,
                                        std::initializer_list<std::pair<const char*, QByteArray>> attrs)
{
    auto element = std::make_unique<XmlElement>();
    element->name = name;
    for (const auto& [key, value] : attrs) {
        element->attributes.emplace_back(key, value);
    }
    return element;
}

} // namespace

namespace {

QByteArray lowerName(const XmlElement& element)
{
    const QByteArray* name = element.attribute("Name");
    return name ? name->trimmed().toLower() : QByteArray();
}

void indexNames(const XmlElement& element, QHash<QByteArray, const XmlElement*>& byName)
{
    const QByteArray name = lowerName(element);
    if (!name.isEmpty() && !byName.contains(name)) {
        byName.insert(name, &element);
    }
    for (const auto& child : element.children) {
        indexNames(*child, byName);
    }
}

bool isList(const XmlElement& element)
{
    return sameName(element.name, "Datasets") || sameName(element.name, "Variables");
}

} // namespace

std::unique_ptr<DesignDocument> DesignDocument::fromBytes(const QByteArray& data, const TemplateLoader& parents)
{
    // The engine must be able to read what the designer opens; its error explains what is wrong.
    TemplateReader::read(data, parents);
    std::unique_ptr<DesignDocument> doc(new DesignDocument);
    doc->m_doc = XmlScanner::parse(data);
    if (sameName(doc->m_doc.root->name, "inherited")) {
        const QByteArray* named = doc->m_doc.root->attribute("ParentReport");
        const QByteArray parentName = named ? named->trimmed() : QByteArray();
        const std::optional<QByteArray> parentBytes =
            parents && !parentName.isEmpty() ? parents(QString::fromUtf8(parentName)) : std::nullopt;
        if (!parentBytes) {
            doc->m_warnings << QStringLiteral("Üst şablon bulunamadı: %1; yalnız şablonun kendi nesneleri gösteriliyor")
                                   .arg(QString::fromUtf8(parentName));
        } else {
            // The parent as its own parents make it, then this template over it.
            XmlDocument parent;
            XmlDocument merged = XmlScanner::parse(data);
            bool whole = false;
            try {
                parent = XmlScanner::parse(*parentBytes);
                whole = Inheritance::resolve(parent, parents, &doc->m_warnings) &&
                        Inheritance::resolve(merged, parents, &doc->m_warnings);
            } catch (const Failure& failure) {
                doc->m_warnings << QStringLiteral("Üst şablon okunamadı: %1: %2")
                                       .arg(QString::fromUtf8(parentName), failure.message());
            }
            if (whole) {
                doc->m_parentName = parentName;
                doc->m_parent = std::move(parent.root);
                indexNames(*doc->m_parent, doc->m_parentByName);
                doc->m_doc = std::move(merged);
            }
        }
    }
    // Files from the designer's workstations end their lines with CR LF; they keep doing so.
    doc->m_crlf = data.contains("\r\n");
    const QByteArray& encoding = doc->m_doc.encoding;
    if (encoding.startsWith("windows-")) {
        const int cp = encoding.mid(8).toInt();
        if (TextCodec::isSupported(cp)) {
            doc->m_codePage = cp;
        }
    }
    return doc;
}

std::unique_ptr<XmlElement> DesignDocument::newPageElement(const QString& name)
{
    return makeElement("TfrxReportPage", {{"Name", name.toUtf8()},
                                          {"PaperWidth", "210"},
                                          {"PaperHeight", "297"},
                                          {"PaperSize", "9"},
                                          {"LeftMargin", "10"},
                                          {"RightMargin", "10"},
                                          {"TopMargin", "10"},
                                          {"BottomMargin", "10"},
                                          {"Font.Charset", "1"},
                                          {"Font.Color", "0"},
                                          {"Font.Height", "-13"},
                                          {"Font.Name", "Arial"},
                                          {"Font.Style", "0"},
                                          {"Frame.Typ", "0"}});
}

std::unique_ptr<DesignDocument> DesignDocument::newReport()
{
    std::unique_ptr<DesignDocument> doc(new DesignDocument);
    doc->m_doc.encoding = "utf-8";
    doc->m_doc.hasStandalone = true;
    doc->m_doc.root = makeElement("TfrxReport", {{"Version", "6.9.14"},
                                                 {"DotMatrixReport", "False"},
                                                 {"PrintOptions.Printer", QByteArray("Varsayılan")},
                                                 {"ScriptLanguage", "PascalScript"},
                                                 {"ScriptText.Text", "begin\r\n\r\nend."}});
    auto datasets = makeElement("Datasets", {});
    datasets->children.push_back(makeElement("item", {{"DataSet", "frxdshasta"}, {"DataSetName", "hastaraporu"}}));
    datasets->children.push_back(makeElement("item", {{"DataSet", "frxdsdoktor"}, {"DataSetName", "imzadoktor"}}));
    doc->m_doc.root->children.push_back(std::move(datasets));
    doc->m_doc.root->children.push_back(makeElement("Variables", {}));
    doc->m_doc.root->children.push_back(newPageElement(QStringLiteral("Page1")));
    return doc;
}

QByteArray DesignDocument::declaration() const
{
    // The declared encoding as it was, unless it is no encoding name at all (a damaged declaration).
    const QByteArray& encoding = m_doc.encoding;
    const bool plain = !encoding.isEmpty() && std::all_of(encoding.begin(), encoding.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == ':';
    });
    QByteArray decl = "<?xml version=\"1.0\" encoding=\"";
    decl += plain ? encoding : QByteArray("utf-8");
    decl += '"';
    if (m_doc.hasStandalone) {
        decl += " standalone=\"no\"";
    }
    decl += "?>";
    decl += m_crlf ? "\r\n" : "\n";
    return decl;
}

QByteArray DesignDocument::miniReportHead() const
{
    QByteArray head = declaration();
    head += "<TfrxReport";
    if (const QByteArray* propData = m_doc.root->attribute("PropData")) {
        head += " PropData=\"";
        appendEscaped(head, *propData);
        head += '"';
    }
    head += ">\n";
    for (const auto& child : m_doc.root->children) {
        if (sameName(child->name, "Datasets")) {
            appendElement(head, *child, 0);
        }
    }
    return head;
}

QByteArray DesignDocument::toBytes() const
{
    if (!m_parent) {
        return wholeBytes();
    }
    QByteArray out = declaration();
    out.reserve(64 * 1024);
    appendElement(out, *differences(*m_doc.root, nullptr), 0, m_crlf ? "\r\n" : "\n");
    return out;
}

QByteArray DesignDocument::wholeBytes() const
{
    QByteArray out = declaration();
    out.reserve(64 * 1024);
    appendElement(out, *m_doc.root, 0, m_crlf ? "\r\n" : "\n");
    return out;
}

bool DesignDocument::fromParent(const XmlElement& element) const
{
    const QByteArray name = lowerName(element);
    return m_parent && !name.isEmpty() && m_parentByName.contains(name);
}

std::unique_ptr<XmlElement> DesignDocument::differences(const XmlElement& element, const XmlElement* parent) const
{
    auto out = std::make_unique<XmlElement>();
    const XmlElement& base = parent ? *parent : *m_parent;
    out->name = parent && !sameName(element.name, base.name.constData()) ? element.name : QByteArray("inherited");
    if (parent) {
        out->attributes.emplace_back("Name", *element.attribute("Name"));
    } else {
        out->attributes.emplace_back("ParentReport", m_parentName);
    }
    for (const auto& [key, value] : element.attributes) {
        if (sameName(key, "Name") || sameName(key, "ParentReport")) {
            continue;
        }
        const QByteArray* was = base.attribute(key.constData());
        if (!was || *was != value) {
            out->attributes.emplace_back(key, value);
        }
    }
    for (const auto& child : element.children) {
        if (isList(*child)) {
            // Datasets and variables the parent does not list as they are here.
            const XmlElement* parentList = nullptr;
            for (const auto& candidate : base.children) {
                parentList = sameName(candidate->name, child->name.constData()) ? candidate.get() : parentList;
            }
            auto list = std::make_unique<XmlElement>();
            list->name = child->name;
            list->attributes = child->attributes;
            for (const auto& item : child->children) {
                const bool same =
                    parentList && std::any_of(parentList->children.begin(), parentList->children.end(),
                                              [&](const auto& other) { return other->attributes == item->attributes; });
                if (!same) {
                    list->children.push_back(clone(*item));
                }
            }
            if (!list->children.empty()) {
                out->children.push_back(std::move(list));
            }
            continue;
        }
        const QByteArray name = lowerName(*child);
        if (const XmlElement* own = name.isEmpty() ? nullptr : m_parentByName.value(name)) {
            std::unique_ptr<XmlElement> changed = differences(*child, own);
            if (changed->attributes.size() > 1 || !changed->children.empty() || changed->name != "inherited") {
                out->children.push_back(std::move(changed));
            }
            continue;
        }
        // An element without a name that the parent's element has just so is the parent's.
        const QByteArray bytes = name.isEmpty() ? elementBytes(*child) : QByteArray();
        const bool inherited =
            name.isEmpty() && std::any_of(base.children.begin(), base.children.end(), [&](const auto& other) {
                return lowerName(*other).isEmpty() && elementBytes(*other) == bytes;
            });
        if (!inherited) {
            out->children.push_back(clone(*child));
        }
    }
    return out;
}

Template DesignDocument::toTemplate() const
{
    return TemplateReader::read(wholeBytes());
}

QByteArray DesignDocument::elementBytes(const XmlElement& element)
{
    QByteArray out;
    appendElement(out, element, 0);
    return out;
}

std::vector<std::unique_ptr<XmlElement>> DesignDocument::parseFragment(const QByteArray& bytes)
{
    QByteArray wrapped = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<fragment>\n";
    wrapped += bytes;
    wrapped += "</fragment>\n";
    XmlDocument doc = XmlScanner::parse(wrapped);
    return std::move(doc.root->children);
}

std::vector<XmlElement*> DesignDocument::pages() const
{
    std::vector<XmlElement*> result;
    for (const auto& child : m_doc.root->children) {
        if (isPage(*child)) {
            result.push_back(child.get());
        }
    }
    return result;
}

XmlElement* DesignDocument::parentOf(const XmlElement* element) const
{
    return findParent(m_doc.root.get(), element);
}

int DesignDocument::indexOf(const XmlElement* element) const
{
    const XmlElement* parent = parentOf(element);
    if (!parent) {
        return -1;
    }
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].get() == element) {
            return int(i);
        }
    }
    return -1;
}

bool DesignDocument::isPage(const XmlElement& element)
{
    return sameName(element.name, "TfrxReportPage");
}

bool DesignDocument::isBand(const XmlElement& element)
{
    return bandKind(element).has_value();
}

std::optional<BandKind> DesignDocument::bandKind(const XmlElement& element)
{
    for (const BandClass& info : kBandClasses) {
        if (sameName(element.name, info.name)) {
            return info.kind;
        }
    }
    return std::nullopt;
}

const char* DesignDocument::bandClass(BandKind kind)
{
    for (const BandClass& info : kBandClasses) {
        if (info.kind == kind) {
            return info.name;
        }
    }
    return "TfrxMasterData";
}

QString DesignDocument::bandTitle(BandKind kind)
{
    for (const BandClass& info : kBandClasses) {
        if (info.kind == kind) {
            return QString::fromUtf8(info.title);
        }
    }
    return {};
}

std::vector<XmlElement*> DesignDocument::objectsOf(const XmlElement& container)
{
    std::vector<XmlElement*> result;
    for (const auto& child : container.children) {
        // Objects carry a geometry; collections such as Formats or Datasets do not.
        if (!isBand(*child) && child->attribute("Name") && (child->attribute("Left") || child->attribute("Width"))) {
            result.push_back(child.get());
        }
    }
    return result;
}

std::vector<XmlElement*> DesignDocument::bandsOf(const XmlElement& page)
{
    std::vector<XmlElement*> result;
    for (const auto& child : page.children) {
        if (isBand(*child)) {
            result.push_back(child.get());
        }
    }
    return result;
}

QString DesignDocument::text(const XmlElement& element, const char* name, const QString& fallback) const
{
    const QByteArray* value = element.attribute(name);
    if (!value) {
        return fallback;
    }
    if (TextCodec::isValidUtf8(value->constData(), value->size())) {
        return QString::fromUtf8(*value);
    }
    return TextCodec::decode(*value, m_codePage);
}

double DesignDocument::number(const XmlElement& element, const char* name, double fallback)
{
    const QByteArray* value = element.attribute(name);
    double result = fallback;
    if (value && TemplateReader::parseNumber(*value, &result)) {
        return result;
    }
    return fallback;
}

QByteArray DesignDocument::formatNumber(double value)
{
    if (!std::isfinite(value)) {
        value = 0;
    }
    QByteArray text = QByteArray::number(value, 'f', 5);
    if (text.contains('.')) {
        while (text.endsWith('0')) {
            text.chop(1);
        }
        if (text.endsWith('.')) {
            text.chop(1);
        }
    }
    if (text == "-0") {
        text = "0";
    }
    // The designer writes the decimal comma of the workstations the templates come from.
    text.replace('.', ',');
    return text;
}

QByteArray DesignDocument::formatColor(const QColor& color)
{
    if (!color.isValid() || color.alpha() == 0) {
        return "536870911"; // clNone
    }
    return QByteArray::number(color.red() | (color.green() << 8) | (color.blue() << 16));
}

std::optional<View> DesignDocument::viewOf(const XmlElement& object) const
{
    XmlElement* container = parentOf(&object);
    if (!container) {
        return std::nullopt;
    }
    XmlElement* page = isPage(*container) ? container : parentOf(container);
    if (!page || !isPage(*page)) {
        return std::nullopt;
    }
    // A template of the object alone, inside its band and page, read by the engine.
    QByteArray mini = miniReportHead();
    appendStartTag(mini, *page, false);
    if (container != page) {
        appendStartTag(mini, *container, false);
    }
    appendElement(mini, object, 0);
    if (container != page) {
        mini += "</" + container->name + ">";
    }
    mini += "</" + page->name + "></TfrxReport>";
    try {
        Template read = TemplateReader::read(mini);
        if (read.pages.empty()) {
            return std::nullopt;
        }
        TemplatePage& p = read.pages.front();
        if (container == page) {
            if (!p.freeViews.empty()) {
                return std::move(p.freeViews.front());
            }
        } else if (!p.bands.empty() && !p.bands.front().views.empty()) {
            return std::move(p.bands.front().views.front());
        }
    } catch (const Failure&) {
    }
    return std::nullopt;
}

std::optional<Band> DesignDocument::bandOf(const XmlElement& band) const
{
    XmlElement* page = parentOf(&band);
    if (!page || !isBand(band)) {
        return std::nullopt;
    }
    QByteArray mini = declaration();
    mini += "<TfrxReport>\n";
    for (const auto& child : m_doc.root->children) {
        if (sameName(child->name, "Datasets")) {
            appendElement(mini, *child, 0);
        }
    }
    appendStartTag(mini, *page, false);
    appendStartTag(mini, band, true);
    mini += "</" + page->name + "></TfrxReport>";
    try {
        Template read = TemplateReader::read(mini);
        if (!read.pages.empty() && !read.pages.front().bands.empty()) {
            return std::move(read.pages.front().bands.front());
        }
    } catch (const Failure&) {
    }
    return std::nullopt;
}

std::vector<std::pair<QString, QString>> DesignDocument::datasets() const
{
    try {
        QByteArray mini = miniReportHead();
        mini += "</TfrxReport>";
        return TemplateReader::read(mini).datasets;
    } catch (const Failure&) {
        return {};
    }
}

QString DesignDocument::datasetComponent(const QString& alias) const
{
    for (const auto& [component, name] : datasets()) {
        if (name.compare(alias, Qt::CaseInsensitive) == 0) {
            return component;
        }
    }
    return alias;
}

QStringList DesignDocument::allNames() const
{
    QStringList names;
    collectNames(*this, *m_doc.root, names);
    return names;
}

QString DesignDocument::uniqueName(const QString& prefix, const std::set<QString>& alsoTaken) const
{
    std::set<QString> taken;
    for (const QString& name : allNames()) {
        taken.insert(name.toLower());
    }
    for (const QString& name : alsoTaken) {
        taken.insert(name.toLower());
    }
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (!taken.count(candidate.toLower())) {
            return candidate;
        }
    }
}

void DesignDocument::setAttribute(XmlElement* element, const QByteArray& name, const std::optional<QByteArray>& value)
{
    auto& attrs = element->attributes;
    auto it = std::find_if(attrs.begin(), attrs.end(), [&](const auto& a) {
        return a.first.size() == name.size() && qstrnicmp(a.first.constData(), name.constData(), name.size()) == 0;
    });
    if (value) {
        if (it != attrs.end()) {
            it->second = *value;
        } else {
            // The designer's writer puts Text and PropData last; new attributes go before them.
            auto pos = std::find_if(attrs.begin(), attrs.end(), [](const auto& a) {
                return sameName(a.first, "Text") || sameName(a.first, "PropData") ||
                       sameName(a.first, "Picture.PropData");
            });
            if (sameName(name, "Text")) {
                pos = std::find_if(attrs.begin(), attrs.end(),
                                   [](const auto& a) { return sameName(a.first, "PropData"); });
            }
            attrs.insert(pos, {name, *value});
        }
    } else if (it != attrs.end()) {
        attrs.erase(it);
    }
    Q_EMIT attributeChanged(element);
}

void DesignDocument::setAttributes(XmlElement* element, std::vector<std::pair<QByteArray, QByteArray>> attributes)
{
    element->attributes = std::move(attributes);
    Q_EMIT attributeChanged(element);
}

void DesignDocument::insertChild(XmlElement* parent, int index, std::unique_ptr<XmlElement> child)
{
    index = std::clamp(index, 0, int(parent->children.size()));
    parent->children.insert(parent->children.begin() + index, std::move(child));
    Q_EMIT structureChanged(parent);
}

std::unique_ptr<XmlElement> DesignDocument::takeChild(XmlElement* parent, int index)
{
    std::unique_ptr<XmlElement> child = std::move(parent->children.at(size_t(index)));
    parent->children.erase(parent->children.begin() + index);
    Q_EMIT structureChanged(parent);
    return child;
}

std::optional<QByteArray> DesignDocument::rawAttribute(const XmlElement& element, const QByteArray& name)
{
    for (const auto& [key, value] : element.attributes) {
        if (key.size() == name.size() && qstrnicmp(key.constData(), name.constData(), name.size()) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

std::unique_ptr<XmlElement> DesignDocument::clone(const XmlElement& element)
{
    auto copy = std::make_unique<XmlElement>();
    copy->name = element.name;
    copy->attributes = element.attributes;
    for (const auto& child : element.children) {
        copy->children.push_back(clone(*child));
    }
    return copy;
}

} // namespace ruduzav::report
