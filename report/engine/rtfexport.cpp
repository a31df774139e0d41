/*
 * Turns a prepared report into one RTF document. Writer::run walks the pages in order and writes a
 * section for each, with its own paper size and zero margins. Each page item becomes drawing
 * shapes for its fill, outline and frame sides, then a positioned frame for plain text, a text box
 * shape for rich text, or a framed PNG picture. Fonts and colors are collected into m_tables while
 * the body is written, so the header holding those tables is built only after the whole body.
 * write() sends the result to a file through QSaveFile.
 */
#include "report/engine/rtfexport.h"

#include "common/error.h"
#include "report/engine/documentrtf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>

namespace ruduzav::report {

namespace {

// Millimetres to twips (1/1440 inch), rounded to the nearest: 210 mm gives 11905.5, which rounds
// to 11906, and 297 mm gives 16838.
int twips(double mm)
{
    return int(std::lround(mm * 1440.0 / 25.4));
}

// Millimetres to EMU at 36000 per mm, so a 0.1 mm line is 3600.
qint64 emu(double mm)
{
    return qint64(std::llround(mm * 36000.0));
}

class Writer
{
public:
    explicit Writer(bool pictures) : m_pictures(pictures) {}

    // Builds the body first and only then the header, because writeItem fills m_tables with every
    // font and color it meets, and the header must list them all.
    QByteArray run(const PreparedReport& report)
    {
        QByteArray body;
        for (size_t i = 0; i < report.pages.size(); ++i) {
            const RenderedPage& page = report.pages[i];
            // A section per page: its own paper, and a break word processors keep before the frames that
            // stand on the next page.
            if (i > 0) {
                body += "\\sect";
            }
            body += "\\sectd\\pgwsxn" + QByteArray::number(twips(page.paperMm.width())) + "\\pghsxn" +
                    QByteArray::number(twips(page.paperMm.height())) +
                    (page.landscape ? QByteArray("\\lndscpsxn") : QByteArray()) +
                    "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\\sbkpage\n";
            for (const PageItem& item : page.items) {
                body += writeItem(item);
            }
        }
        // The header is written after the body is complete, so it lists every table entry that any
        // item used.
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1254\\deff0\\uc1\n" + m_tables.header();
        // The document-wide paper size is taken from the first page; an empty report falls back to
        // 210 x 297 mm.
        const QSizeF paper = report.pages.empty() ? QSizeF(210, 297) : report.pages.front().paperMm;
        out += "\\paperw" + QByteArray::number(twips(paper.width())) + "\\paperh" +
               QByteArray::number(twips(paper.height())) + "\\margl0\\margr0\\margt0\\margb0\\viewkind1\n";
        out += body;
        // An empty closing paragraph ends the document after the last page's frames.
        out += "\\pard\\par}\n";
        return out;
    }

private:
    int font(const QString& family) { return m_tables.font(family); }
    int color(const QColor& c) { return m_tables.color(c); }

    // A paragraph frame placed relative to the page. Width and height are at least one twip, and
    // the negative \absh asks for exactly that height, so the text never grows the frame.
    static QByteArray frame(const QRectF& r)
    {
        return "\\pard\\pvpg\\phpg\\posx" + QByteArray::number(twips(r.left())) + "\\posy" +
               QByteArray::number(twips(r.top())) + "\\absw" + QByteArray::number(std::max(1, twips(r.width()))) +
               "\\absh-" + QByteArray::number(std::max(1, twips(r.height()))) + "\\nowrap\\sb0\\sa0";
    }

    // The font size goes out in half points with a floor of 2: 10.5 pt gives \fs21. An invalid
    // color is written as black. Every attribute is switched on or off explicitly, so a group
    // never inherits the state of the text around it.
    QByteArray characterFormat(const QString& family, double pointSize, bool bold, bool italic, bool underline,
                               const QColor& c)
    {
        QByteArray out = "\\f" + QByteArray::number(font(family)) + "\\fs" +
                         QByteArray::number(std::max(2, int(std::lround(pointSize * 2)))) + "\\cf" +
                         QByteArray::number(color(c.isValid() ? c : QColor(Qt::black)));
        out += bold ? "\\b" : "\\b0";
        out += italic ? "\\i" : "\\i0";
        out += underline ? "\\ul" : "\\ulnone";
        return out + ' ';
    }

    // A text with runs in other fonts: each run in a group of its own over the item's format.
    QByteArray markedText(const PageItem& item)
    {
        const FontSpec& base = item.style.font;
        QByteArray out;
        int at = 0;
        for (const TextSpan& span : item.style.spans) {
            if (span.start > at) {
                out += DocumentRtf::escape(item.text.mid(at, span.start - at));
            }
            out += '{' + characterFormat(span.family.isEmpty() ? base.family : span.family,
                                         span.pointSize > 0 ? span.pointSize : base.pointSize, span.bold, span.italic,
                                         span.underline, span.color.isValid() ? span.color : base.color);
            if (span.strikeOut) {
                out += "\\strike ";
            }
            if (span.vertical != 0) {
                out += span.vertical > 0 ? "\\super " : "\\sub ";
            }
            out += DocumentRtf::escape(item.text.mid(span.start, span.length)) + '}';
            at = span.start + span.length;
        }
        if (at < item.text.size()) {
            out += DocumentRtf::escape(item.text.mid(at));
        }
        return out;
    }

    // Any alignment not listed, including the default left, gives \ql.
    static QByteArray alignment(HAlign align)
    {
        switch (align) {
        case HAlign::Right:
            return "\\qr";
        case HAlign::Center:
            return "\\qc";
        case HAlign::Block:
            return "\\qj";
        default:
            return "\\ql";
        }
    }

    // A drawing shape positioned against the page in twips. It has no wrapping (\shpwr3) and sits
    // behind the text (\shpfblwtxt1), so frames drawn later stay readable over it.
    QByteArray shape(int type, const QRectF& r, const PageItem& item, bool filled, bool lined)
    {
        QByteArray out = "{\\shp{\\*\\shpinst\\shpleft" + QByteArray::number(twips(r.left())) + "\\shptop" +
                         QByteArray::number(twips(r.top())) + "\\shpright" + QByteArray::number(twips(r.right())) +
                         "\\shpbottom" + QByteArray::number(twips(r.bottom())) +
                         "\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0";
        auto prop = [&](const char* name, const QByteArray& value) {
            out += "{\\sp{\\sn " + QByteArray(name) + "}{\\sv " + value + "}}";
        };
        // Colors go out with red in the low byte: pure red is 255, pure blue is 16711680.
        auto bgr = [](const QColor& c) { return QByteArray::number(c.red() | (c.green() << 8) | (c.blue() << 16)); };
        prop("shapeType", QByteArray::number(type));
        prop("fFilled", filled ? "1" : "0");
        if (filled) {
            prop("fillColor", bgr(item.fill));
        }
        prop("fLine", lined ? "1" : "0");
        if (lined) {
            prop("lineColor", bgr(item.pen.color));
            // The pen is at least 0.1 mm and at least one EMU, so a hairline still shows.
            prop("lineWidth", QByteArray::number(std::max<qint64>(1, emu(std::max(item.pen.widthMm, 0.1)))));
        }
        // A line is placed in its normalized bounding box, which keeps no direction. When the
        // first point lies below the second, the shape is flipped vertically so it runs from
        // bottom to top.
        if (type == 20 && item.line.p1().y() > item.line.p2().y()) {
            prop("fFlipV", "1");
        }
        out += "}}\n";
        return out;
    }

    QByteArray writeItem(const PageItem& item)
    {
        QByteArray out;
        if (item.kind == PageItem::Kind::Shape) {
            const int type = item.shape == ShapeKind::Ellipse ? 3 : item.shape == ShapeKind::RoundRectangle ? 2 : 1;
            // An outline is drawn here only when no frame sides are set; otherwise the sides are
            // drawn one by one below.
            const bool lined = item.frameSides == 0 && item.pen.widthMm > 0;
            if (item.fill.isValid() || lined) {
                out += shape(type, item.rect, item, item.fill.isValid(), lined);
            }
        } else if (item.kind == PageItem::Kind::Line) {
            const QRectF r = QRectF(item.line.p1(), item.line.p2()).normalized();
            out += shape(20, r, item, false, true);
        } else if (item.fill.isValid()) {
            out += shape(1, item.rect, item, true, false);
        }
        if (item.frameSides) {
            const QRectF r = item.rect;
            // Side bits: 1 is left, 2 is right, 4 is top and 8 is bottom.
            const std::pair<int, QLineF> sides[] = {{1, QLineF(r.topLeft(), r.bottomLeft())},
                                                    {2, QLineF(r.topRight(), r.bottomRight())},
                                                    {4, QLineF(r.topLeft(), r.topRight())},
                                                    {8, QLineF(r.bottomLeft(), r.bottomRight())}};
            for (const auto& [bit, line] : sides) {
                if (item.frameSides & bit) {
                    PageItem side = item;
                    side.line = line;
                    if (item.sidePens.size() == 4) {
                        // Maps bit 1 to pen 0, 2 to 1, 4 to 2 and 8 to 3. A per-side pen is used
                        // only when all four are given.
                        side.pen = item.sidePens[size_t(bit == 8 ? 3 : bit / 2)];
                    }
                    out += shape(20, QRectF(line.p1(), line.p2()).normalized(), side, false, true);
                }
            }
        }
        switch (item.kind) {
        case PageItem::Kind::Text:
            if (!item.text.isEmpty()) {
                const TextStyle& s = item.style;
                // The text frame is inset by the horizontal gap on both sides and by the vertical
                // gap at the top only.
                const QRectF content = item.rect.adjusted(s.gapXMm, s.gapYMm, -s.gapXMm, 0);
                out += "{" + frame(content) + alignment(s.hAlign) + ' ' +
                       characterFormat(s.font.family, s.font.pointSize, s.font.bold, s.font.italic, s.font.underline,
                                       s.font.color) +
                       (s.spans.empty() ? DocumentRtf::escape(item.text) : markedText(item)) + "\\par}\n";
            }
            break;
        case PageItem::Kind::RichText:
            if (item.document) {
                out += richText(item);
            }
            break;
        case PageItem::Kind::Picture:
            if (m_pictures && !item.image.isNull()) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                item.image.save(&buffer, "PNG");
                // Only the part of the picture inside the item is framed. \picw/\pich give the
                // image size in pixels, and the goal sizes give the shown size in twips.
                const QRectF r = item.imageRect.intersected(item.rect);
                out += "{" + frame(r) + "{\\pict\\pngblip\\picw" + QByteArray::number(item.image.width()) + "\\pich" +
                       QByteArray::number(item.image.height()) + "\\picwgoal" + QByteArray::number(twips(r.width())) +
                       "\\pichgoal" + QByteArray::number(twips(r.height())) + "\n" + png.toHex() + "}\\par}\n";
            }
            break;
        default:
            break;
        }
        return out;
    }

    // The part of the document the item shows, in a text box where the item is: its paragraphs, tables
    // and pictures as they stand in the document (a paragraph frame cannot hold a table).
    QByteArray richText(const PageItem& item)
    {
        const QRectF content = item.rect.adjusted(item.gapXMm, item.gapYMm, -item.gapXMm, 0);
        const double from = item.docOffsetPx;
        const double to = from + content.height() * kPxPerMm;
        const QByteArray body = DocumentRtf::body(*item.document, from, to, m_tables, QByteArray(), m_pictures);
        if (body.isEmpty()) {
            return QByteArray();
        }
        QByteArray out = "{\\shp{\\*\\shpinst\\shpleft" + QByteArray::number(twips(content.left())) + "\\shptop" +
                         QByteArray::number(twips(content.top())) + "\\shpright" +
                         QByteArray::number(twips(content.right())) + "\\shpbottom" +
                         QByteArray::number(twips(content.bottom())) +
                         "\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpz0";
        // Shape type 202 with no fill, no line and zero inner margins, so the text sits exactly at
        // the content rectangle.
        for (const char* property :
             {"{\\sp{\\sn shapeType}{\\sv 202}}", "{\\sp{\\sn fFilled}{\\sv 0}}", "{\\sp{\\sn fLine}{\\sv 0}}",
              "{\\sp{\\sn dxTextLeft}{\\sv 0}}", "{\\sp{\\sn dyTextTop}{\\sv 0}}", "{\\sp{\\sn dxTextRight}{\\sv 0}}",
              "{\\sp{\\sn dyTextBottom}{\\sv 0}}"}) {
            out += property;
        }
        return out + "\n{\\shptxt " + body + "}}}\n";
    }

    RtfTables m_tables;
    bool m_pictures;
};

} // namespace

QByteArray RtfExport::toRtf(const PreparedReport& report, bool pictures)
{
    return Writer(pictures).run(report);
}

void RtfExport::write(const PreparedReport& report, const QString& fileName, bool pictures)
{
    const QByteArray rtf = toRtf(report, pictures);
    // QSaveFile replaces the target only on commit. A failed open, a short write or a failed
    // commit leaves any existing file as it was and throws.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size() || !file.commit()) {
        throw LayerError(fileName + QStringLiteral(": ") + file.errorString());
    }
}

} // namespace ruduzav::report
