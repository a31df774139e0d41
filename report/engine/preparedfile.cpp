/*
 * Saves a prepared report as an XML document and reads it back under strict limits. Writer writes
 * warnings, printed record lists and outline entries, then each distinct rich-text document once
 * under a numeric id, then pages whose items refer to documents by that id. Plain item fields go
 * through the shared itemFields() table, and a field is written only where it differs from a fresh
 * item's value (x, y, w and h always). Reader accepts only this shape: it refuses a DTD, unknown
 * elements and data after the root, checks every attribute against a range, and throws through
 * fail() at the first problem. Ids must run 0, 1, 2 in file order before any item uses them, and
 * all pictures of one file draw on one byte budget, m_pictureBytes.
 */
#include "report/engine/preparedfile.h"

#include "common/error.h"
#include "common/sealedtextdocument.h"
#include "report/engine/richtext.h"
#include "report/rtf/rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <map>
#include <set>

namespace ruduzav::report {

namespace {

// The version written; the reader refuses a file with no version or a higher one.
constexpr int kVersion = 1;
/// Coordinates and sizes beyond this many mm (or document px) are not from a real report.
constexpr double kMaxCoordinate = 1.0e6;
/// Pictures are kept at no more than this resolution of the place they fill on the page.
constexpr double kPictureDpi = 300.0;
/// Refused names are warned about; a file naming more gets one warning for the rest.
constexpr int kMaxResourceWarnings = 20;

// Every read failure starts with this text; load looks for it to insert the file name after it.
const QString kUnreadable = QStringLiteral("Hazırlanmış rapor dosyası okunamadı: ");

[[noreturn]] void fail(QString detail)
{
    // A reason that ends a sentence of its own ("... bozuk.") does not take a second mark.
    while (detail.endsWith(u'.')) {
        detail.chop(1);
    }
    throw Error(kUnreadable + detail + u'!');
}

// XML 1.0 cannot carry C0 controls other than tab, newline and CR, U+FFFE, U+FFFF or an unpaired
// surrogate; a valid surrogate pair is stepped over as one character.
bool isXmlSafe(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
            return false;
        }
        if (c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                return false;
            }
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

QString number(double value)
{
    // 17 significant digits are enough for every double to read back as exactly the same value.
    return QString::number(value, 'g', 17);
}

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless, so the pixels read back unchanged.
    image.save(&buffer, "PNG");
    return bytes;
}

// Depth-first with children pushed in reverse, so popping visits frames in document order.
// cellPaddings and applyPaddings both walk tablesOf, and the same order is what pairs each group
// of four numbers with its cell.
std::vector<QTextTable*> tablesOf(const QTextDocument& doc)
{
    std::vector<QTextTable*> tables;
    std::vector<QTextFrame*> pending{doc.rootFrame()};
    while (!pending.empty()) {
        QTextFrame* frame = pending.back();
        pending.pop_back();
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            tables.push_back(table);
        }
        const QList<QTextFrame*> children = frame->childFrames();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            pending.push_back(*it);
        }
    }
    return tables;
}

// HTML keeps cell paddings only in whole pixels: the exact ones go beside it, four numbers a cell.
QString cellPaddings(const QTextDocument& doc)
{
    QStringList numbers;
    bool fractional = false;
    for (QTextTable* table : tablesOf(doc)) {
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCellFormat format = table->cellAt(r, c).format().toTableCellFormat();
                for (const double value :
                     {format.topPadding(), format.bottomPadding(), format.leftPadding(), format.rightPadding()}) {
                    // All paddings whole gives an empty string, since the HTML already keeps
                    // those. Otherwise every cell gives top, bottom, left, right: a 1 × 2 table
                    // with padding 0.5 gives eight numbers "0.5 … 0.5".
                    fractional = fractional || value != std::floor(value);
                    numbers << number(value);
                }
            }
        }
    }
    return fractional ? numbers.join(u' ') : QString();
}

// Every plain field of a page item, listed once for the writer and the reader, so that a field cannot be
// written and not read. A field is written where it differs from a fresh item's value (or always) and read
// back within its range; one that is missing keeps the fresh item's value. The kind, the rich text the item
// shows and its picture have elements or budgets of their own and are handled beside the table.
struct ItemField
{
    // Number and Integer use number/setNumber, Color uses color/setColor and Text uses
    // text/setText; the pointers a type does not use are null.
    enum class Type { Number, Integer, Color, Text };
    const char* name;
    Type type;
    // low and high bound what the reader accepts for Number and Integer fields; Color and Text
    // fields leave them at zero.
    double low;
    double high;
    // A Number field with always set is written even when it equals the fresh item's value.
    bool always;
    double (*number)(const PageItem&);
    void (*setNumber)(PageItem&, double);
    QColor (*color)(const PageItem&);
    void (*setColor)(PageItem&, const QColor&);
    QString (*text)(const PageItem&);
    void (*setText)(PageItem&, const QString&);
};

constexpr bool kAlways = true;

ItemField numberField(const char* name, double low, double high, double (*get)(const PageItem&),
                      void (*set)(PageItem&, double), bool always = false)
{
    return {name, ItemField::Type::Number, low, high, always, get, set, nullptr, nullptr, nullptr, nullptr};
}

ItemField coordinateField(const char* name, double (*get)(const PageItem&), void (*set)(PageItem&, double),
                          bool always = false)
{
    return numberField(name, -kMaxCoordinate, kMaxCoordinate, get, set, always);
}

ItemField integerField(const char* name, int low, int high, double (*get)(const PageItem&),
                       void (*set)(PageItem&, double))
{
    // Integer fields are never marked always; the writer compares them with the fresh item through
    // writeInt.
    return {name,   ItemField::Type::Integer, double(low), double(high), false, get, set, nullptr, nullptr, nullptr,
            nullptr};
}

ItemField colorField(const char* name, QColor (*get)(const PageItem&), void (*set)(PageItem&, const QColor&))
{
    return {name, ItemField::Type::Color, 0, 0, false, nullptr, nullptr, get, set, nullptr, nullptr};
}

ItemField textField(const char* name, QString (*get)(const PageItem&), void (*set)(PageItem&, const QString&))
{
    return {name, ItemField::Type::Text, 0, 0, false, nullptr, nullptr, nullptr, nullptr, get, set};
}

int fontStyleBits(const FontSpec& font)
{
    // Bold is bit 1, italic 2, underline 4 and strike-out 8, so bold with underline gives 5; the
    // "fontstyle" setter below takes the same bits apart.
    return int(font.bold) | int(font.italic) << 1 | int(font.underline) << 2 | int(font.strikeOut) << 3;
}

// clang-format off
const std::vector<ItemField>& itemFields()
{
    using I = const PageItem&;
    using M = PageItem&;
    // Built once, on first use. The reader looks attributes up by name, so the order affects only
    // the order written. Integer ranges end at the enum's last listed value, so the reader refuses
    // any larger number.
    static const std::vector<ItemField> fields = {
        coordinateField("x", [](I i) { return i.rect.x(); }, [](M i, double v) { i.rect.moveLeft(v); }, kAlways),
        coordinateField("y", [](I i) { return i.rect.y(); }, [](M i, double v) { i.rect.moveTop(v); }, kAlways),
        coordinateField("w", [](I i) { return i.rect.width(); }, [](M i, double v) { i.rect.setWidth(v); }, kAlways),
        coordinateField("h", [](I i) { return i.rect.height(); }, [](M i, double v) { i.rect.setHeight(v); }, kAlways),
        colorField("fill", [](I i) { return i.fill; }, [](M i, const QColor& v) { i.fill = v; }),
        integerField("frame", 0, 15, [](I i) { return double(i.frameSides); }, [](M i, double v) { i.frameSides = int(v); }),
        colorField("pencolor", [](I i) { return i.pen.color; }, [](M i, const QColor& v) { i.pen.color = v; }),
        numberField("penwidth", 0, 1000, [](I i) { return i.pen.widthMm; }, [](M i, double v) { i.pen.widthMm = v; }),
        integerField("penstyle", 0, int(Qt::DashDotDotLine), [](I i) { return double(i.pen.style); },
                     [](M i, double v) { i.pen.style = Qt::PenStyle(int(v)); }),
        integerField("pendouble", 0, 1, [](I i) { return double(i.pen.doubleLine); },
                     [](M i, double v) { i.pen.doubleLine = v != 0; }),
        textField("text", [](I i) { return i.text; }, [](M i, const QString& v) { i.text = v; }),
        textField("font", [](I i) { return i.style.font.family; }, [](M i, const QString& v) { i.style.font.family = v; }),
        numberField("size", 0, 10000, [](I i) { return i.style.font.pointSize; },
                    [](M i, double v) { i.style.font.pointSize = v; }),
        integerField("fontstyle", 0, 15, [](I i) { return double(fontStyleBits(i.style.font)); },
                     [](M i, double v) {
                         const int bits = int(v);
                         i.style.font.bold = bits & 1;
                         i.style.font.italic = bits & 2;
                         i.style.font.underline = bits & 4;
                         i.style.font.strikeOut = bits & 8;
                     }),
        colorField("color", [](I i) { return i.style.font.color; }, [](M i, const QColor& v) { i.style.font.color = v; }),
        integerField("halign", 0, int(HAlign::Block), [](I i) { return double(i.style.hAlign); },
                     [](M i, double v) { i.style.hAlign = HAlign(int(v)); }),
        integerField("valign", 0, int(VAlign::Center), [](I i) { return double(i.style.vAlign); },
                     [](M i, double v) { i.style.vAlign = VAlign(int(v)); }),
        integerField("wrap", 0, 1, [](I i) { return double(i.style.wordWrap); }, [](M i, double v) { i.style.wordWrap = v != 0; }),
        numberField("textgapx", -1000, 1000, [](I i) { return i.style.gapXMm; }, [](M i, double v) { i.style.gapXMm = v; }),
        numberField("textgapy", -1000, 1000, [](I i) { return i.style.gapYMm; }, [](M i, double v) { i.style.gapYMm = v; }),
        numberField("spacing", -1000, 1000, [](I i) { return i.style.lineSpacingMm; },
                    [](M i, double v) { i.style.lineSpacingMm = v; }),
        integerField("clip", 0, 1, [](I i) { return double(i.style.clipped); }, [](M i, double v) { i.style.clipped = v != 0; }),
        numberField("docoffset", 0, kMaxCoordinate, [](I i) { return i.docOffsetPx; }, [](M i, double v) { i.docOffsetPx = v; }),
        numberField("gapx", -1000, 1000, [](I i) { return i.gapXMm; }, [](M i, double v) { i.gapXMm = v; }),
        numberField("gapy", -1000, 1000, [](I i) { return i.gapYMm; }, [](M i, double v) { i.gapYMm = v; }),
        coordinateField("ix", [](I i) { return i.imageRect.x(); }, [](M i, double v) { i.imageRect.moveLeft(v); }),
        coordinateField("iy", [](I i) { return i.imageRect.y(); }, [](M i, double v) { i.imageRect.moveTop(v); }),
        coordinateField("iw", [](I i) { return i.imageRect.width(); }, [](M i, double v) { i.imageRect.setWidth(v); }),
        coordinateField("ih", [](I i) { return i.imageRect.height(); }, [](M i, double v) { i.imageRect.setHeight(v); }),
        coordinateField("x1", [](I i) { return i.line.x1(); }, [](M i, double v) { i.line.setP1(QPointF(v, i.line.y1())); }),
        coordinateField("y1", [](I i) { return i.line.y1(); }, [](M i, double v) { i.line.setP1(QPointF(i.line.x1(), v)); }),
        coordinateField("x2", [](I i) { return i.line.x2(); }, [](M i, double v) { i.line.setP2(QPointF(v, i.line.y2())); }),
        coordinateField("y2", [](I i) { return i.line.y2(); }, [](M i, double v) { i.line.setP2(QPointF(i.line.x2(), v)); }),
        integerField("shape", 0, int(ShapeKind::Diagonal2), [](I i) { return double(i.shape); },
                     [](M i, double v) { i.shape = ShapeKind(int(v)); }),
        numberField("corner", 0, 1000, [](I i) { return i.cornerMm; }, [](M i, double v) { i.cornerMm = v; }),
        colorField("fillend", [](I i) { return i.gradient.endColor; }, [](M i, const QColor& v) { i.gradient.endColor = v; }),
        integerField("gradient", 0, int(GradientSpec::Style::HorizCenter), [](I i) { return double(i.gradient.style); },
                     [](M i, double v) { i.gradient.style = GradientSpec::Style(int(v)); }),
    };
    return fields;
}
// clang-format on

class Writer
{
public:
    // Auto-formatting adds whitespace between elements; the reader's readNextStartElement and
    // endEmpty pass over such text.
    explicit Writer(QByteArray* out) : m_xml(out) { m_xml.setAutoFormatting(true); }

    void write(const PreparedReport& report)
    {
        m_xml.writeStartDocument(QStringLiteral("1.0"), false);
        m_xml.writeStartElement(QStringLiteral("preparedreport"));
        m_xml.writeAttribute(QStringLiteral("version"), QString::number(kVersion));
        writeString(QStringLiteral("printer"), report.printerName);
        m_xml.writeAttribute(QStringLiteral("copies"), QString::number(report.copies));
        // As many warnings as the reader takes: the last place says how many more there were.
        const qsizetype kept = std::min<qsizetype>(report.warnings.size(), PreparedFile::kMaxWarnings - 1);
        // With S warnings and limit M, kept is min(S, M − 1). Up to M warnings are all written;
        // with more, M − 1 are written and the last place says how many remain, e.g. S = M + 5
        // gives "6 more". The writer never puts out more elements than the reader's limit.
        for (qsizetype i = 0; i < report.warnings.size() && i <= kept; ++i) {
            m_xml.writeStartElement(QStringLiteral("warning"));
            writeString(QStringLiteral("text"),
                        i < kept || report.warnings.size() == kept + 1
                            ? report.warnings.at(i)
                            : QStringLiteral("(ve %1 uyarı daha)").arg(report.warnings.size() - kept));
            m_xml.writeEndElement();
        }
        for (const auto& [dataSet, records] : report.printedRecords) {
            QStringList numbers;
            for (const int record : records) {
                numbers << QString::number(record);
            }
            m_xml.writeStartElement(QStringLiteral("records"));
            writeString(QStringLiteral("dataset"), dataSet);
            m_xml.writeAttribute(QStringLiteral("list"), numbers.join(u' '));
            m_xml.writeEndElement();
        }
        for (const OutlineEntry& entry : report.outline) {
            m_xml.writeStartElement(QStringLiteral("outline"));
            writeString(QStringLiteral("text"), entry.text);
            m_xml.writeAttribute(QStringLiteral("page"), QString::number(entry.page));
            m_xml.writeAttribute(QStringLiteral("y"), number(entry.yMm));
            m_xml.writeAttribute(QStringLiteral("level"), QString::number(entry.level));
            m_xml.writeEndElement();
        }
        // Documents go before pages so the reader holds them when items refer to them. A document
        // shared by several items is written once, and its id is the map's size when it is first
        // seen, giving the 0, 1, 2 order the reader requires.
        for (const RenderedPage& page : report.pages) {
            for (const PageItem& item : page.items) {
                if (item.document && m_documentIds.emplace(item.document.get(), int(m_documentIds.size())).second) {
                    writeDocument(*item.document, m_documentIds[item.document.get()]);
                }
            }
        }
        for (const RenderedPage& page : report.pages) {
            m_xml.writeStartElement(QStringLiteral("page"));
            m_xml.writeAttribute(QStringLiteral("width"), number(page.paperMm.width()));
            m_xml.writeAttribute(QStringLiteral("height"), number(page.paperMm.height()));
            m_xml.writeAttribute(QStringLiteral("landscape"), QString::number(int(page.landscape)));
            // Margins are written only when they differ from a fresh page's, so a missing
            // attribute means the default.
            if (page.marginsMm != RenderedPage().marginsMm) {
                m_xml.writeAttribute(QStringLiteral("margins"),
                                     number(page.marginsMm.left()) + u' ' + number(page.marginsMm.top()) + u' ' +
                                         number(page.marginsMm.right()) + u' ' + number(page.marginsMm.bottom()));
            }
            for (const PageItem& item : page.items) {
                writeItem(item);
            }
            m_xml.writeEndElement();
        }
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
    }

private:
    // Text that XML cannot carry (control characters, broken surrogates) goes as base64 of its UTF-16.
    void writeString(const QString& name, const QString& value)
    {
        // The base64 form goes under the name with "64" added, e.g. "text64", holding the UTF-16
        // units in the machine's own byte order, which string() reads back the same way.
        if (isXmlSafe(value)) {
            m_xml.writeAttribute(name, value);
        } else {
            const QByteArray raw(reinterpret_cast<const char*>(value.utf16()), value.size() * 2);
            m_xml.writeAttribute(name + QStringLiteral("64"), QString::fromLatin1(raw.toBase64()));
        }
    }

    void writeDocument(const QTextDocument& doc, int id)
    {
        m_xml.writeStartElement(QStringLiteral("document"));
        m_xml.writeAttribute(QStringLiteral("id"), QString::number(id));
        m_xml.writeAttribute(QStringLiteral("width"), number(doc.textWidth()));
        m_xml.writeAttribute(QStringLiteral("margin"), number(doc.documentMargin()));
        m_xml.writeAttribute(QStringLiteral("indent"), number(doc.indentWidth()));
        writeString(QStringLiteral("font"), doc.defaultFont().toString());
        // A document still as its RTF read it travels as that RTF: read again, it is the same document and
        // lays out the same. Others go as HTML with their pictures.
        const QByteArray source = RichText::source(&doc);
        // The RTF branch closes the element at once: no HTML, paddings or resource children follow
        // it.
        if (!source.isEmpty()) {
            m_xml.writeAttribute(QStringLiteral("rtf"), QString::fromLatin1(source.toBase64()));
            if (RichText::sourceIsText(&doc)) {
                m_xml.writeAttribute(QStringLiteral("rtftext"), QStringLiteral("1"));
            }
            m_xml.writeEndElement();
            return;
        }
        // Other documents go as HTML; their cell paddings and pictures follow because the HTML
        // alone does not keep them exactly.
        writeString(QStringLiteral("html"), doc.toHtml());
        const QString paddings = cellPaddings(doc);
        if (!paddings.isEmpty()) {
            m_xml.writeAttribute(QStringLiteral("cellpadding"), paddings);
        }
        std::set<QString> written;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat()) {
                    continue;
                }
                const QString name = format.toImageFormat().name();
                // A picture shown at several places is written once under its name.
                if (!written.insert(name).second) {
                    continue;
                }
                const QVariant resource = doc.resource(QTextDocument::ImageResource, QUrl(name));
                const auto* sealed = dynamic_cast<const SealedTextDocument*>(&doc);
                if (sealed && sealed->wasRefused(QUrl(name))) {
                    continue; // a picture the document never held is not made up
                }
                // A resource may be held as a QImage or as a QPixmap; both are tried, and one that
                // is neither is skipped.
                QImage image = resource.value<QImage>();
                if (image.isNull()) {
                    image = resource.value<QPixmap>().toImage();
                }
                if (image.isNull()) {
                    continue;
                }
                m_xml.writeStartElement(QStringLiteral("resource"));
                writeString(QStringLiteral("name"), name);
                m_xml.writeAttribute(QStringLiteral("png"), QString::fromLatin1(pngBytes(image).toBase64()));
                m_xml.writeEndElement();
            }
        }
        m_xml.writeEndElement();
    }

    void writeItem(const PageItem& item)
    {
        // A fresh item, built once, against which fields are compared so that only changed values
        // are written.
        static const PageItem plain;
        m_xml.writeStartElement(QStringLiteral("item"));
        m_xml.writeAttribute(QStringLiteral("kind"), QString::number(int(item.kind)));
        for (const ItemField& field : itemFields()) {
            const QString name = QString::fromLatin1(field.name);
            switch (field.type) {
            case ItemField::Type::Number:
                if (field.always || field.number(item) != field.number(plain)) {
                    m_xml.writeAttribute(name, number(field.number(item)));
                }
                break;
            case ItemField::Type::Integer:
                writeInt(name, int(field.number(item)), int(field.number(plain)));
                break;
            case ItemField::Type::Color:
                writeColor(name, field.color(item), field.color(plain));
                break;
            case ItemField::Type::Text:
                if (field.text(item) != field.text(plain)) {
                    writeString(name, field.text(item));
                }
                break;
            }
        }
        // Side pens are written only when there are exactly four, as "color width style double"
        // per side joined by ';', e.g. "#ff000000 0.5 1 0;…", matching readSides.
        if (item.sidePens.size() == 4) {
            QStringList sides;
            for (const PenSpec& pen : item.sidePens) {
                sides << pen.color.name(QColor::HexArgb) + u' ' + number(pen.widthMm) + u' ' +
                             QString::number(int(pen.style)) + u' ' + QString::number(int(pen.doubleLine));
            }
            m_xml.writeAttribute(QStringLiteral("sides"), sides.join(u';'));
        }
        if (!item.style.spans.empty()) {
            QStringList spans;
            for (const TextSpan& span : item.style.spans) {
                const int flags =
                    int(span.bold) | int(span.italic) << 1 | int(span.underline) << 2 | int(span.strikeOut) << 3;
                // Fields are "start length flags vertical color size family", with an eighth for a
                // picture's advance; "-" stands for an invalid color, and the family is
                // percent-encoded so a space or ';' in it cannot split the fields.
                QStringList parts{QString::number(span.start),
                                  QString::number(span.length),
                                  QString::number(flags),
                                  QString::number(span.vertical),
                                  span.color.isValid() ? span.color.name(QColor::HexArgb) : QStringLiteral("-"),
                                  number(span.pointSize),
                                  QString::fromLatin1(QUrl::toPercentEncoding(span.family))};
                if (span.advanceMm > 0) {
                    parts << number(span.advanceMm); // a picture's place
                }
                spans << parts.join(u' ');
            }
            m_xml.writeAttribute(QStringLiteral("spans"), spans.join(u';'));
        }
        if (item.document) {
            // at() always finds the document, because write's first pass gave every item's
            // document an id.
            m_xml.writeAttribute(QStringLiteral("document"), QString::number(m_documentIds.at(item.document.get())));
        }
        if (!item.image.isNull()) {
            m_xml.writeAttribute(QStringLiteral("image"), QString::fromLatin1(pngBytes(item.image).toBase64()));
        }
        m_xml.writeEndElement();
    }

    void writeInt(const QString& name, int value, int plain)
    {
        if (value != plain) {
            m_xml.writeAttribute(name, QString::number(value));
        }
    }

    void writeColor(const QString& name, const QColor& value, const QColor& plain)
    {
        if (value != plain) {
            // An invalid color goes out as an empty attribute, which color() reads back as an
            // invalid QColor; an absent attribute instead means the fresh item's value.
            m_xml.writeAttribute(name, value.isValid() ? value.name(QColor::HexArgb) : QString());
        }
    }

    QXmlStreamWriter m_xml;
    std::map<const QTextDocument*, int> m_documentIds;
};

// The pixels a picture needs to fill sizeMm at print resolution; never more than it has.
QSize printSize(const QSize& has, const QSizeF& sizeMm)
{
    // The negated tests also send NaN, like a zero or negative size, to the whole picture.
    if (!(sizeMm.width() > 0) || !(sizeMm.height() > 0)) {
        return has;
    }
    // Example: a 4000 × 3000 picture in 50 × 30 mm is capped at min(4000, 590.55) and min(3000,
    // 354.33), rounded up to 591 × 355. Width and height are capped separately, so the aspect
    // ratio may change.
    const int width = int(std::ceil(std::min<double>(has.width(), sizeMm.width() / 25.4 * kPictureDpi)));
    const int height = int(std::ceil(std::min<double>(has.height(), sizeMm.height() / 25.4 * kPictureDpi)));
    return QSize(std::max(1, width), std::max(1, height));
}

qint64 imageBytes(const QImage& image)
{
    return image.sizeInBytes();
}

// Every chunk of a PNG must lie inside the data: a length field pointing past the end makes the
// decoder allocate for data that is not there.
bool wellFormedPng(const QByteArray& png)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (png.size() < 8 || !png.startsWith(QByteArray(signature, 8))) {
        return false;
    }
    qsizetype at = 8;
    // A chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, hence 12 +
    // length; the CRC is not checked.
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.constData() + at);
        const quint32 length = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
        // The length is compared with what remains after this chunk's 12 fixed bytes before being
        // added, so the sum cannot overflow; with 100 bytes and at = 8, at most 80 data bytes
        // pass.
        if (length > quint32(png.size() - at - 12)) {
            return false;
        }
        const bool end = QByteArrayView(png.constData() + at + 4, 4) == QByteArrayView("IEND");
        at += 12 + qsizetype(length);
        // Reaching IEND ends the check; bytes after it are not looked at.
        if (end) {
            return true;
        }
    }
    // Data that runs out before IEND is refused.
    return false;
}

class Reader
{
public:
    explicit Reader(const QByteArray& data) : m_xml(data) {}

    PreparedReport read()
    {
        // Up to the root: a document type (and the entities it could declare) is refused.
        while (!m_xml.atEnd() && !m_xml.isStartElement()) {
            if (m_xml.readNext() == QXmlStreamReader::DTD) {
                fail(QStringLiteral("belge tanımı kabul edilmiyor"));
            }
        }
        if (!m_xml.isStartElement()) {
            failXml(QStringLiteral("kök öğe yok"));
        }
        if (m_xml.name() != QLatin1String("preparedreport")) {
            fail(QStringLiteral("kök öğe <preparedreport> değil"));
        }
        // The fallback of −1 turns a missing version into its own message; a version outside
        // 0..1000 fails as a bad attribute.
        const int version = integer(QStringLiteral("version"), 0, 1000, -1);
        if (version < 1) {
            fail(QStringLiteral("sürüm bilgisi yok"));
        }
        if (version > kVersion) {
            fail(QStringLiteral("bu sürüm (%1) okunamıyor").arg(version));
        }
        m_report.printerName = string(QStringLiteral("printer"));
        // A missing copies attribute means one copy; any value outside 1..999 is refused.
        m_report.copies = integer(QStringLiteral("copies"), 1, 999, 1);
        // Children may come in any order, but readItem accepts only document ids already read, so
        // documents must come before the items that use them.
        while (m_xml.readNextStartElement()) {
            const QStringView name = m_xml.name();
            if (name == QLatin1String("warning")) {
                if (m_report.warnings.size() >= PreparedFile::kMaxWarnings) {
                    fail(QStringLiteral("çok fazla uyarı"));
                }
                m_report.warnings << string(QStringLiteral("text"));
                endEmpty();
            } else if (name == QLatin1String("outline")) {
                readOutline();
            } else if (name == QLatin1String("records")) {
                readRecords();
            } else if (name == QLatin1String("document")) {
                readDocument();
            } else if (name == QLatin1String("page")) {
                readPage();
            } else {
                fail(QStringLiteral("satır %1: bilinmeyen öğe <%2>").arg(m_xml.lineNumber()).arg(name));
            }
        }
        // readNextStartElement also returns false on a parse error, which is reported here instead
        // of being taken for the root's end.
        if (m_xml.hasError()) {
            failXml(QString());
        }
        // Nothing may follow the root element.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement() || m_xml.hasError()) {
                failXml(QStringLiteral("kök öğeden sonra veri var"));
            }
        }
        // Outline pages are checked only after every page is read, because outline entries may
        // come before the pages.
        for (const OutlineEntry& entry : m_report.outline) {
            if (entry.page >= int(m_report.pages.size())) {
                fail(QStringLiteral("anahat olmayan bir sayfayı gösteriyor"));
            }
        }
        return std::move(m_report);
    }

private:
    // A parse error from the XML reader takes precedence over the detail given.
    [[noreturn]] void failXml(const QString& detail)
    {
        if (m_xml.hasError()) {
            fail(QStringLiteral("XML hatası, satır %1: %2").arg(m_xml.lineNumber()).arg(m_xml.errorString()));
        }
        fail(detail);
    }

    [[noreturn]] static void failPictureBudget()
    {
        fail(QStringLiteral("resimler %1 MB sınırını aşıyor").arg(PreparedFile::kMaxPictureBytes >> 20));
    }

    [[noreturn]] void failAttribute(const QString& name)
    {
        fail(QStringLiteral("satır %1: geçersiz değer (%2)").arg(m_xml.lineNumber()).arg(name));
    }

    // An element that must carry no children; its end is consumed.
    void endEmpty()
    {
        // Text and comments are passed over; a child element, DTD or entity reference fails, and
        // running out of input fails as a truncated file.
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::EndElement) {
                return;
            }
            if (token == QXmlStreamReader::StartElement) {
                fail(QStringLiteral("satır %1: beklenmeyen öğe <%2>").arg(m_xml.lineNumber()).arg(m_xml.name()));
            }
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
                fail(QStringLiteral("satır %1: belge tanımı kabul edilmiyor").arg(m_xml.lineNumber()));
            }
        }
        failXml(QStringLiteral("dosya yarıda kesilmiş"));
    }

    bool has(const QString& name) const
    {
        // True when the attribute is present in either its plain or its base64 form.
        return m_xml.attributes().hasAttribute(name) || m_xml.attributes().hasAttribute(name + QStringLiteral("64"));
    }

    QString string(const QString& name)
    {
        const QXmlStreamAttributes attrs = m_xml.attributes();
        // The plain form wins when both are present; neither present gives an empty string.
        if (attrs.hasAttribute(name)) {
            return attrs.value(name).toString();
        }
        const QString encodedName = name + QStringLiteral("64");
        if (!attrs.hasAttribute(encodedName)) {
            return {};
        }
        const auto decoded = QByteArray::fromBase64Encoding(attrs.value(encodedName).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // An odd byte count cannot be UTF-16 units, so it fails like bad base64.
        if (!decoded || decoded.decoded.size() % 2 != 0) {
            failAttribute(encodedName);
        }
        return QString(reinterpret_cast<const QChar*>(decoded.decoded.constData()), decoded.decoded.size() / 2);
    }

    double real(const QString& name, double low, double high, double fallback)
    {
        const QStringView value = m_xml.attributes().value(name);
        // An absent attribute gives the fallback; one that is present must parse as a finite
        // number within [low, high], so even an empty value fails.
        if (value.isNull()) {
            return fallback;
        }
        bool ok = false;
        const double result = value.toDouble(&ok);
        if (!ok || !std::isfinite(result) || result < low || result > high) {
            failAttribute(name);
        }
        return result;
    }

    double coordinate(const QString& name, double fallback = 0.0)
    {
        return real(name, -kMaxCoordinate, kMaxCoordinate, fallback);
    }

    int integer(const QString& name, int low, int high, int fallback)
    {
        const QStringView value = m_xml.attributes().value(name);
        if (value.isNull()) {
            return fallback;
        }
        bool ok = false;
        const int result = value.toInt(&ok);
        if (!ok || result < low || result > high) {
            failAttribute(name);
        }
        return result;
    }

    QColor color(const QString& name, const QColor& fallback)
    {
        const QStringView value = m_xml.attributes().value(name);
        if (value.isNull()) {
            return fallback;
        }
        // Empty means an invalid color, as writeColor writes one; anything else must be exactly
        // "#AARRGGBB", the nine characters the writer puts out.
        if (value.isEmpty()) {
            return QColor();
        }
        const QColor result = QColor::fromString(value);
        if (!result.isValid() || value.size() != 9 || !value.startsWith(u'#')) {
            failAttribute(name);
        }
        return result;
    }

    // A picture decoded at no more than printSize() of placeMm (when given); all pictures of a file share
    // one budget of decoded bytes.
    QImage image(const QString& name, const QString& attribute, const QSizeF& placeMm)
    {
        // name is only used in error messages; attribute is where the base64 data lies.
        const auto decoded = QByteArray::fromBase64Encoding(m_xml.attributes().value(attribute).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            failAttribute(name);
        }
        if (!wellFormedPng(decoded.decoded)) {
            failAttribute(name);
        }
        QBuffer buffer;
        buffer.setData(decoded.decoded);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "PNG");
        const QSize size = reader.size();
        // The pixel cap is checked from the PNG header, before any pixel data is decoded.
        if (!size.isValid() || qint64(size.width()) * size.height() > PreparedFile::kMaxImagePixels) {
            failAttribute(name);
        }
        const QSize wanted = printSize(size, placeMm);
        if (wanted != size) {
            reader.setScaledSize(wanted);
        }
        // Four bytes a pixel at the wanted size is checked before decoding; afterwards the budget
        // is charged with the decoded image's real size.
        if (m_pictureBytes + qint64(wanted.width()) * wanted.height() * 4 > PreparedFile::kMaxPictureBytes) {
            failPictureBudget();
        }
        QImage result;
        if (!reader.read(&result) || result.isNull()) {
            failAttribute(name);
        }
        m_pictureBytes += imageBytes(result);
        return result;
    }

    void readRecords()
    {
        // At most 1000 record lists are read.
        if (m_report.printedRecords.size() >= 1000) {
            fail(QStringLiteral("çok fazla veri kümesi"));
        }
        std::vector<int> records;
        const QStringList numbers =
            m_xml.attributes().value(QStringLiteral("list")).toString().split(u' ', Qt::SkipEmptyParts);
        for (const QString& number : numbers) {
            bool ok = false;
            const int record = number.toInt(&ok);
            // The list must be non-negative and strictly increasing: "1 4 9" is accepted, "4 4" or
            // "9 1" fails.
            if (!ok || record < 0 || (!records.empty() && record <= records.back())) {
                failAttribute(QStringLiteral("list"));
            }
            records.push_back(record);
        }
        m_report.printedRecords.emplace_back(string(QStringLiteral("dataset")), std::move(records));
        endEmpty();
    }

    void readOutline()
    {
        if (int(m_report.outline.size()) >= PreparedFile::kMaxOutline) {
            fail(QStringLiteral("çok fazla anahat girdisi"));
        }
        OutlineEntry entry;
        entry.text = string(QStringLiteral("text"));
        // The page number is only range-checked here; read() later checks it against the pages
        // actually read.
        entry.page = integer(QStringLiteral("page"), 0, PreparedFile::kMaxPages - 1, 0);
        entry.yMm = coordinate(QStringLiteral("y"));
        entry.level = integer(QStringLiteral("level"), 0, 100, 0);
        m_report.outline.push_back(std::move(entry));
        endEmpty();
    }

    void readDocument()
    {
        if (int(m_documents.size()) >= PreparedFile::kMaxDocuments) {
            fail(QStringLiteral("çok fazla zengin metin"));
        }
        const int id = integer(QStringLiteral("id"), 0, PreparedFile::kMaxDocuments - 1, -1);
        // The id must equal the number of documents read so far, so ids run 0, 1, 2 in file order
        // with no gaps or repeats.
        if (id != int(m_documents.size())) {
            failAttribute(QStringLiteral("id"));
        }
        // Resources come only from the file: a name the HTML gives for anything else is never opened.
        auto doc = std::make_shared<SealedTextDocument>();
        doc->setUndoRedoEnabled(false);
        // The engine's own device, so reopened pages break the same way.
        doc->documentLayout()->setPaintDevice(RichText::designDevice());
        doc->setUseDesignMetrics(true);
        QFont font;
        if (!font.fromString(string(QStringLiteral("font")))) {
            failAttribute(QStringLiteral("font"));
        }
        font = RichText::pageFont(font);
        doc->setDefaultFont(font);
        doc->setDocumentMargin(real(QStringLiteral("margin"), 0, 1000, 0));
        doc->setIndentWidth(real(QStringLiteral("indent"), 0, 10000, 40));
        // −1, the fallback, leaves the text width unset; it is applied only when not negative.
        const double width = real(QStringLiteral("width"), -1, kMaxCoordinate, -1);
        if (m_xml.attributes().hasAttribute(QStringLiteral("rtf"))) {
            const auto source = QByteArray::fromBase64Encoding(
                m_xml.attributes().value(QStringLiteral("rtf")).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!source || source.decoded.isEmpty()) {
                failAttribute(QStringLiteral("rtf"));
            }
            const bool isText = m_xml.attributes().value(QStringLiteral("rtftext")) == QLatin1String("1");
            // An RTF document carries no resource children, so its element must close at once.
            endEmpty();
            // Its pictures share the file's budget with every other picture.
            rtf::PictureBudget budget{(PreparedFile::kMaxPictureBytes - m_pictureBytes) / 4, false};
            const qint64 before = budget.pixels;
            auto read = RichText::fromSource(source.decoded, isText, &budget);
            if (budget.exceeded) {
                failPictureBudget();
            }
            m_pictureBytes += (before - budget.pixels) * 4;
            // The font from the file's attribute replaces the one reading the RTF gave.
            read->setDefaultFont(font);
            RichText::boundLayoutTime(read.get());
            if (width >= 0) {
                read->setTextWidth(width);
            }
            m_documents.push_back(std::move(read));
            return;
        }
        const QString html = string(QStringLiteral("html"));
        QSet<QString> resourceNames;
        while (m_xml.readNextStartElement()) {
            // Any child other than <resource>, or more than kMaxResources of them, fails.
            if (m_xml.name() != QLatin1String("resource") || resourceNames.size() >= PreparedFile::kMaxResources) {
                fail(QStringLiteral("satır %1: beklenmeyen öğe <%2>").arg(m_xml.lineNumber()).arg(m_xml.name()));
            }
            const QString name = string(QStringLiteral("name"));
            doc->addResource(QTextDocument::ImageResource, QUrl(name),
                             QVariant(image(QStringLiteral("png"), QStringLiteral("png"), QSizeF())));
            // Names are kept in QUrl's string form so that warnRefused matches them however the
            // HTML writes them.
            resourceNames.insert(QUrl(name).toString());
            endEmpty();
        }
        if (m_xml.hasError()) {
            failXml(QString());
        }
        // Nesting is measured on the raw HTML before setHtml parses it; frame depth is checked
        // again afterwards on the parsed document.
        const RichText::HtmlNesting nesting = RichText::htmlNesting(html);
        if (nesting.elements > PreparedFile::kMaxElementDepth || nesting.tables > PreparedFile::kMaxTableDepth) {
            fail(QStringLiteral("zengin metin çok iç içe"));
        }
        // Laid out as the HTML is read: at the page's width, not at the widest the tables could be, which costs
        // several times as much for tables inside tables.
        if (width >= 0) {
            doc->setTextWidth(width);
        }
        doc->setHtml(html);
        RichText::boundLayoutTime(doc.get());
        shrinkResources(*doc);
        warnRefused(*doc, resourceNames);
        // Nested tables are laid out recursively: refuse depths no report has.
        std::vector<std::pair<QTextFrame*, int>> frames{{doc->rootFrame(), 0}};
        // An explicit stack, so measuring depth does not itself recurse; every child frame adds a
        // level, not only tables.
        while (!frames.empty()) {
            const auto [frame, depth] = frames.back();
            frames.pop_back();
            if (depth > PreparedFile::kMaxTableDepth) {
                fail(QStringLiteral("zengin metin çok iç içe"));
            }
            for (QTextFrame* child : frame->childFrames()) {
                frames.emplace_back(child, depth + 1);
            }
        }
        const QStringList paddings =
            m_xml.attributes().value(QStringLiteral("cellpadding")).toString().split(u' ', Qt::SkipEmptyParts);
        doc->setDefaultFont(font);
        // Paddings can be applied only after setHtml has built the tables they belong to.
        if (!paddings.isEmpty()) {
            applyPaddings(*doc, paddings);
        }
        if (width >= 0) {
            doc->setTextWidth(width);
        }
        m_documents.push_back(std::move(doc));
    }

    // A picture shown smaller than it has pixels for (a width and height in the HTML, at every place it is
    // shown) is kept at what its largest place needs in print; the budget gets back what that saves.
    void shrinkResources(QTextDocument& doc)
    {
        std::map<QString, QSizeF> largestMm; // an empty size: a place without a size, kept whole
        // HTML widths and heights are in CSS pixels at 96 an inch.
        constexpr double kMmPerPx = 25.4 / 96.0;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat()) {
                    continue;
                }
                const QTextImageFormat picture = format.toImageFormat();
                const bool sized = picture.width() > 0 && picture.height() > 0;
                const QSizeF place = sized ? QSizeF(picture.width(), picture.height()) * kMmPerPx : QSizeF();
                const auto [at, fresh] = largestMm.emplace(picture.name(), place);
                if (!fresh) {
                    // A picture shown at 20 × 10 mm and at 30 × 5 mm is kept for 30 × 10 mm; once
                    // any of its places has no size, it stays whole.
                    at->second = at->second.isEmpty() || place.isEmpty() ? QSizeF() : at->second.expandedTo(place);
                }
            }
        }
        for (const auto& [name, place] : largestMm) {
            if (place.isEmpty()) {
                continue;
            }
            const QUrl url(name);
            const QImage has = doc.resource(QTextDocument::ImageResource, url).value<QImage>();
            const QSize wanted = printSize(has.size(), place);
            if (has.isNull() || wanted == has.size()) {
                continue;
            }
            const QImage smaller = has.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // The budget gets back the difference between the old and the new decoded sizes, so
            // later pictures may use it.
            m_pictureBytes -= imageBytes(has) - imageBytes(smaller);
            doc.addResource(QTextDocument::ImageResource, url, smaller);
        }
    }

    void warnRefused(const SealedTextDocument& doc, const QSet<QString>& held)
    {
        // Names the document refused to load, plus image names with no resource from the file;
        // added names are capped at kMaxRefused and cut to 200 characters.
        QStringList names = doc.refusedResources();
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat()) {
                    const QString name = format.toImageFormat().name();
                    if (!held.contains(QUrl(name).toString()) && !names.contains(name) &&
                        names.size() < SealedTextDocument::kMaxRefused) {
                        names << name.left(200);
                    }
                }
            }
        }
        for (const QString& name : names) {
            // The counter spans every document of the file, so only the first kMaxResourceWarnings
            // names across the whole file become warnings.
            if (m_resourceWarnings < kMaxResourceWarnings) {
                m_report.warnings << QStringLiteral("Zengin metin dosyada olmayan bir kaynağı istiyor; "
                                                    "gösterilmedi: %1")
                                         .arg(name);
            }
            ++m_resourceWarnings;
        }
    }

    void applyPaddings(QTextDocument& doc, const QStringList& numbers)
    {
        qsizetype at = 0;
        for (QTextTable* table : tablesOf(doc)) {
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    // Too few numbers for the cells fails; numbers left over after the last cell
                    // are ignored.
                    if (at + 4 > numbers.size()) {
                        failAttribute(QStringLiteral("cellpadding"));
                    }
                    double values[4];
                    for (double& value : values) {
                        bool ok = false;
                        value = numbers.at(at++).toDouble(&ok);
                        if (!ok || !(value >= 0 && value <= 1000)) {
                            failAttribute(QStringLiteral("cellpadding"));
                        }
                    }
                    QTextTableCell cell = table->cellAt(r, c);
                    QTextTableCellFormat format = cell.format().toTableCellFormat();
                    // Top, bottom, left, right: the order cellPaddings writes them in.
                    format.setTopPadding(values[0]);
                    format.setBottomPadding(values[1]);
                    format.setLeftPadding(values[2]);
                    format.setRightPadding(values[3]);
                    cell.setFormat(format);
                }
            }
        }
    }

    void readPage()
    {
        if (int(m_report.pages.size()) >= PreparedFile::kMaxPages) {
            fail(QStringLiteral("en çok %1 sayfa okunabilir").arg(PreparedFile::kMaxPages));
        }
        RenderedPage page;
        // A missing size means A4 portrait, 210 × 297 mm.
        page.paperMm.setWidth(real(QStringLiteral("width"), 1, PreparedFile::kMaxPaperMm, 210));
        page.paperMm.setHeight(real(QStringLiteral("height"), 1, PreparedFile::kMaxPaperMm, 297));
        page.landscape = integer(QStringLiteral("landscape"), 0, 1, 0) != 0;
        if (m_xml.attributes().hasAttribute(QStringLiteral("margins"))) {
            const QStringList parts =
                m_xml.attributes().value(QStringLiteral("margins")).toString().split(u' ', Qt::SkipEmptyParts);
            double values[4] = {};
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                values[i] = parts.value(i).toDouble(&ok);
                // Exactly four numbers, each between 0 and 1000 mm, or the margins fail.
                if (parts.size() != 4 || !ok || !(values[i] >= 0 && values[i] <= 1000)) {
                    failAttribute(QStringLiteral("margins"));
                }
            }
            page.marginsMm = QMarginsF(values[0], values[1], values[2], values[3]);
        }
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("item")) {
                fail(QStringLiteral("satır %1: beklenmeyen öğe <%2>").arg(m_xml.lineNumber()).arg(m_xml.name()));
            }
            // m_items counts across all pages, so the limit is on the whole file.
            if (++m_items > PreparedFile::kMaxItems) {
                fail(QStringLiteral("çok fazla nesne"));
            }
            page.items.push_back(readItem());
            // readItem reads only attributes; endEmpty then refuses any child element of an item.
            endEmpty();
        }
        if (m_xml.hasError()) {
            failXml(QString());
        }
        m_report.pages.push_back(std::move(page));
    }

    PageItem readItem()
    {
        PageItem item;
        // A missing kind returns −1 without any range check, so its presence is tested separately
        // below.
        item.kind = PageItem::Kind(integer(QStringLiteral("kind"), 0, int(PageItem::Kind::Shape), -1));
        if (!m_xml.attributes().hasAttribute(QStringLiteral("kind"))) {
            failAttribute(QStringLiteral("kind"));
        }
        for (const ItemField& field : itemFields()) {
            const QString name = QString::fromLatin1(field.name);
            switch (field.type) {
            case ItemField::Type::Number:
                // Each field's fallback is the fresh item's value, so an absent attribute leaves
                // the default the writer left out.
                field.setNumber(item, real(name, field.low, field.high, field.number(item)));
                break;
            case ItemField::Type::Integer:
                field.setNumber(item, integer(name, int(field.low), int(field.high), int(field.number(item))));
                break;
            case ItemField::Type::Color:
                field.setColor(item, color(name, field.color(item)));
                break;
            case ItemField::Type::Text:
                // Text fields change only when present in either form; since "text" is read in
                // this loop, readSpans later checks spans against the text already read.
                if (has(name)) {
                    field.setText(item, string(name));
                }
                break;
            }
        }
        if (has(QStringLiteral("sides"))) {
            readSides(item);
        }
        if (has(QStringLiteral("spans"))) {
            readSpans(item);
        }
        // The highest allowed id is the number of documents read minus one; with none read yet,
        // any document attribute fails, and an absent one gives −1, no document.
        const int document = integer(QStringLiteral("document"), 0, int(m_documents.size()) - 1, -1);
        if (document >= 0) {
            item.document = m_documents[size_t(document)];
        }
        if (m_xml.attributes().hasAttribute(QStringLiteral("image"))) {
            // The picture is decoded for the size of imageRect, or of rect when imageRect is
            // empty.
            const QRectF place = item.imageRect.isEmpty() ? item.rect : item.imageRect;
            item.image = image(QStringLiteral("image"), QStringLiteral("image"), place.size());
        }
        return item;
    }

    void readSides(PageItem& item)
    {
        const QStringList sides = string(QStringLiteral("sides")).split(u';');
        if (sides.size() != 4) {
            failAttribute(QStringLiteral("sides"));
        }
        for (const QString& side : sides) {
            const QStringList parts = side.split(u' ');
            bool widthOk = false;
            bool styleOk = false;
            PenSpec pen;
            // Side colors take any form QColor::fromString accepts, unlike color(), which requires
            // "#AARRGGBB".
            pen.color = QColor::fromString(parts.value(0));
            pen.widthMm = parts.value(1).toDouble(&widthOk);
            const int penStyle = parts.value(2).toInt(&styleOk);
            pen.doubleLine = parts.value(3) == QLatin1String("1");
            if (parts.size() != 4 || !pen.color.isValid() || !widthOk || !std::isfinite(pen.widthMm) ||
                pen.widthMm < 0 || pen.widthMm > 1000 || !styleOk || penStyle < 0 ||
                penStyle > int(Qt::DashDotDotLine)) {
                failAttribute(QStringLiteral("sides"));
            }
            pen.style = Qt::PenStyle(penStyle);
            item.sidePens.push_back(pen);
        }
    }

    void readSpans(PageItem& item)
    {
        const QStringList spans = string(QStringLiteral("spans")).split(u';');
        if (spans.size() > 100000) {
            failAttribute(QStringLiteral("spans"));
        }
        int end = 0;
        for (const QString& text : spans) {
            const QStringList parts = text.split(u' ');
            // ok[5] stays true for a seven-part span that has no advance.
            bool ok[6] = {true, true, true, true, true, true};
            TextSpan span;
            span.start = parts.value(0).toInt(&ok[0]);
            span.length = parts.value(1).toInt(&ok[1]);
            const int flags = parts.value(2).toInt(&ok[2]);
            span.vertical = parts.value(3).toInt(&ok[3]);
            if (parts.value(4) != QLatin1String("-")) {
                span.color = QColor::fromString(parts.value(4));
            }
            span.pointSize = parts.value(5).toDouble(&ok[4]);
            span.family = QUrl::fromPercentEncoding(parts.value(6).toLatin1());
            if (parts.size() == 8) {
                span.advanceMm = parts.value(7).toDouble(&ok[5]);
                ok[5] = ok[5] && std::isfinite(span.advanceMm) && span.advanceMm > 0 && span.advanceMm <= 10000;
            }
            // Each span must start at or after the previous one's end and lie within the text,
            // tested as start <= size − length so the sum cannot overflow. With 10 characters, "0
            // 4" then "4 6" pass, but "3 2" after them fails.
            const bool valid = (parts.size() == 7 || parts.size() == 8) && ok[0] && ok[1] && ok[2] && ok[3] && ok[4] &&
                               ok[5] && span.start >= end && span.length > 0 &&
                               span.start <= item.text.size() - span.length && flags >= 0 && flags <= 15 &&
                               span.vertical >= -1 && span.vertical <= 1 &&
                               (parts.value(4) == QLatin1String("-") || span.color.isValid()) &&
                               std::isfinite(span.pointSize) && span.pointSize >= 0 && span.pointSize <= 400;
            if (!valid) {
                failAttribute(QStringLiteral("spans"));
            }
            span.bold = flags & 1;
            span.italic = flags & 2;
            span.underline = flags & 4;
            span.strikeOut = flags & 8;
            end = span.start + span.length;
            item.style.spans.push_back(std::move(span));
        }
    }

    QXmlStreamReader m_xml;
    PreparedReport m_report;
    std::vector<std::shared_ptr<QTextDocument>> m_documents;
    // Items counted over every page of the file, checked against kMaxItems.
    qint64 m_items = 0;
    // Decoded picture bytes of the whole file, whether from item images, HTML resources or RTF.
    qint64 m_pictureBytes = 0;
    // Counts every refused resource name, including those past the warning limit.
    int m_resourceWarnings = 0;
};

} // namespace

QByteArray PreparedFile::toBytes(const PreparedReport& report)
{
    QByteArray out;
    Writer(&out).write(report);
    return out;
}

PreparedReport PreparedFile::fromBytes(const QByteArray& data)
{
    // The size is checked before any parsing starts.
    if (data.size() > kMaxFileBytes) {
        fail(QStringLiteral("dosya çok büyük"));
    }
    return Reader(data).read();
}

void PreparedFile::save(const PreparedReport& report, const QString& fileName)
{
    const QByteArray bytes = toBytes(report);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw LayerError(fileName + QStringLiteral(": ") + file.errorString());
    }
}

PreparedReport PreparedFile::load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw LayerError(fileName + QStringLiteral(": ") + file.errorString());
    }
    // The size is checked before readAll so that an oversized file is never read into memory.
    if (file.size() > kMaxFileBytes) {
        fail(QStringLiteral("dosya çok büyük"));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw LayerError(fileName + QStringLiteral(": ") + file.errorString());
    }
    try {
        return fromBytes(bytes);
    } catch (const Error& error) {
        // The message names the file it is about.
        QString message = error.message();
        // The file name, in native separators, goes right after the common prefix and before the
        // detail; messages without the prefix are passed on unchanged.
        if (message.startsWith(kUnreadable)) {
            message.insert(kUnreadable.size(), QDir::toNativeSeparators(fileName) + QStringLiteral(": "));
        }
        throw Error(message);
    }
}

} // namespace ruduzav::report
