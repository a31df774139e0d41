#include "report/designer/preparedpage.h"

#include "common/error.h"
#include "report/designer/designdocument.h"
#include "report/engine/reportengine.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QtEndian>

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

void addPen(Attributes& a, const PenSpec& pen)
{
    a.emplace_back("Frame.Color", DesignDocument::formatColor(pen.color));
    a.emplace_back("Frame.Style", penStyleName(pen));
    a.emplace_back("Frame.Width", DesignDocument::formatNumber(pen.widthMm * kPxPerMm));
}

void addFill(Attributes& a, const QColor& fill)
{
    if (fill.isValid()) {
        a.emplace_back("FillType", "ftBrush");
        a.emplace_back("Fill.BackColor", DesignDocument::formatColor(fill));
    }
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
    addPen(a, item.pen);
    addFill(a, item.fill);
    a.emplace_back("Text", QByteArray());
    appendElement(out, "TfrxMemoView", a);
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
            a.emplace_back("Clipped", style.clipped ? "True" : "False");
            a.emplace_back("Font.Charset", "1");
            a.emplace_back("Font.Color", DesignDocument::formatColor(style.font.color));
            a.emplace_back("Font.Height", DesignDocument::formatNumber(-style.font.pointSize * 96.0 / 72.0));
            a.emplace_back("Font.Name", style.font.family.toUtf8());
            a.emplace_back("Font.Style",
                           QByteArray::number((style.font.bold ? 1 : 0) | (style.font.italic ? 2 : 0) |
                                              (style.font.underline ? 4 : 0) | (style.font.strikeOut ? 8 : 0)));
            a.emplace_back("Frame.Typ", QByteArray::number(item.frameSides));
            addPen(a, item.pen);
            addFill(a, item.fill);
            a.emplace_back("GapX", px(style.gapXMm));
            a.emplace_back("GapY", px(style.gapYMm));
            a.emplace_back("HAlign", kHAlign[int(style.hAlign)]);
            a.emplace_back("LineSpacing", px(style.lineSpacingMm));
            a.emplace_back("ParentFont", "False");
            a.emplace_back("VAlign", kVAlign[int(style.vAlign)]);
            a.emplace_back("WordWrap", style.wordWrap ? "True" : "False");
            a.emplace_back("Text", item.text.toUtf8());
            appendElement(out, "TfrxMemoView", a);
            break;
        }
        case PageItem::Kind::RichText: {
            if (item.fill.isValid() || item.frameSides) {
                appendBox(out, QStringLiteral("Box%1").arg(counter), item);
            }
            Attributes a = geometry(QStringLiteral("Rich%1").arg(counter), item.rect);
            a.emplace_back("AllowExpressions", "False");
            a.emplace_back("GapX", px(item.gapXMm));
            a.emplace_back("GapY", px(item.gapYMm));
            const QByteArray rtf = item.document ? documentRtf(*item.document, item.docOffsetPx,
                                                               (item.rect.height() - item.gapYMm) * kPxPerMm)
                                                 : QByteArray("{\\rtf1\\ansi }");
            a.emplace_back("PropData", binaryProperty("RichEdit", rtf));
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
            addFill(a, item.fill);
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

QByteArray PreparedPageTemplate::documentRtf(const QTextDocument& doc, double fromPx, double heightPx)
{
    QStringList fonts;
    QList<QColor> colors{QColor(Qt::black)};
    QByteArray body;
    auto fontIndex = [&](const QString& family) {
        qsizetype index = fonts.indexOf(family);
        if (index < 0) {
            fonts << family;
            index = fonts.size() - 1;
        }
        return int(index);
    };
    auto colorIndex = [&](const QColor& color) {
        qsizetype index = colors.indexOf(color);
        if (index < 0) {
            colors << color;
            index = colors.size() - 1;
        }
        return int(index) + 1;
    };
    const double defaultSize = doc.defaultFont().pointSizeF() > 0 ? doc.defaultFont().pointSizeF() : 10.0;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QRectF r = layout->blockBoundingRect(block);
        if (r.bottom() <= fromPx + 0.5 || r.top() >= fromPx + heightPx - 0.5) {
            continue;
        }
        body += "\\pard";
        const Qt::Alignment align = block.blockFormat().alignment();
        body += (align & Qt::AlignHCenter)   ? "\\qc"
                : (align & Qt::AlignRight)   ? "\\qr"
                : (align & Qt::AlignJustify) ? "\\qj"
                                             : "\\ql";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) {
                continue;
            }
            const QTextCharFormat format = fragment.charFormat();
            const QFont font = format.font();
            const double size = format.fontPointSize() > 0 ? format.fontPointSize() : defaultSize;
            body +=
                "{\\f" + QByteArray::number(fontIndex(font.family())) + "\\fs" + QByteArray::number(qRound(size * 2));
            if (font.bold()) {
                body += "\\b";
            }
            if (font.italic()) {
                body += "\\i";
            }
            if (font.underline()) {
                body += "\\ul";
            }
            if (font.strikeOut()) {
                body += "\\strike";
            }
            if (format.hasProperty(QTextFormat::ForegroundBrush)) {
                body += "\\cf" + QByteArray::number(colorIndex(format.foreground().color()));
            }
            body += ' ';
            for (const QChar c : fragment.text()) {
                const ushort u = c.unicode();
                if (u == '\\' || u == '{' || u == '}') {
                    body += '\\';
                    body += char(u);
                } else if (u == '\t') {
                    body += "\\tab ";
                } else if (u == 0x2028 || u == '\n') {
                    body += "\\line ";
                } else if (u >= 0x20 && u < 0x80) {
                    body += char(u);
                } else if (u >= 0x80) {
                    body += "\\u" + QByteArray::number(qint16(u)) + '?';
                }
            }
            body += '}';
        }
        body += "\\par\r\n";
    }
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1254\\deff0\\uc1{\\fonttbl";
    if (fonts.isEmpty()) {
        fonts << QStringLiteral("Arial");
    }
    for (int i = 0; i < fonts.size(); ++i) {
        rtf += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset162 " + fonts.at(i).toUtf8() + ";}";
    }
    rtf += "}{\\colortbl ;";
    for (const QColor& color : colors) {
        rtf += "\\red" + QByteArray::number(color.red()) + "\\green" + QByteArray::number(color.green()) + "\\blue" +
               QByteArray::number(color.blue()) + ';';
    }
    rtf += "}\r\n" + body + "}\r\n";
    return rtf;
}

} // namespace ruduzav::report
