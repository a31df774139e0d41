#include "report/engine/rtfexport.h"

#include "common/error.h"
#include "common/textcodec.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>

namespace ruduzav::report {

namespace {

int twips(double mm)
{
    return int(std::lround(mm * 1440.0 / 25.4));
}

qint64 emu(double mm)
{
    return qint64(std::llround(mm * 36000.0));
}

QByteArray escape(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n') {
            out += "\\line ";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // Unicode for current readers, the Windows-1254 byte for older ones.
            const QByteArray ansi = TextCodec::encode1254(QString(c));
            const bool mapped = ansi.size() == 1 && ansi.at(0) != '?';
            out += "\\u" + QByteArray::number(qint16(u)) +
                   (mapped ? "\\'" + QByteArray::number(quint8(ansi.at(0)), 16) : QByteArray("?"));
        }
    }
    return out;
}

class Writer
{
public:
    QByteArray run(const PreparedReport& report)
    {
        QByteArray body;
        for (size_t i = 0; i < report.pages.size(); ++i) {
            const RenderedPage& page = report.pages[i];
            if (i > 0) {
                body += "\\page\n";
            }
            for (const PageItem& item : page.items) {
                body += writeItem(item);
            }
        }
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1254\\deff0\\uc1\n{\\fonttbl";
        for (int f = 0; f < m_fonts.size(); ++f) {
            out += "{\\f" + QByteArray::number(f) + "\\fnil\\fcharset162 " + escape(m_fonts.at(f)) + ";}";
        }
        out += "}\n{\\colortbl;";
        for (const QColor& c : m_colors) {
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                   QByteArray::number(c.blue()) + ';';
        }
        out += "}\n";
        const QSizeF paper = report.pages.empty() ? QSizeF(210, 297) : report.pages.front().paperMm;
        out += "\\paperw" + QByteArray::number(twips(paper.width())) + "\\paperh" +
               QByteArray::number(twips(paper.height())) + "\\margl0\\margr0\\margt0\\margb0\\viewkind1\n";
        out += body;
        out += "\\pard\\par}\n";
        return out;
    }

private:
    int font(const QString& family)
    {
        int index = int(m_fonts.indexOf(family));
        if (index < 0) {
            m_fonts << family;
            index = int(m_fonts.size() - 1);
        }
        return index;
    }

    int color(const QColor& c)
    {
        for (int i = 0; i < int(m_colors.size()); ++i) {
            if (m_colors[size_t(i)].rgb() == c.rgb()) {
                return i + 1;
            }
        }
        m_colors.push_back(c);
        return int(m_colors.size());
    }

    static QByteArray frame(const QRectF& r)
    {
        return "\\pard\\pvpg\\phpg\\posx" + QByteArray::number(twips(r.left())) + "\\posy" +
               QByteArray::number(twips(r.top())) + "\\absw" + QByteArray::number(std::max(1, twips(r.width()))) +
               "\\absh-" + QByteArray::number(std::max(1, twips(r.height()))) + "\\nowrap\\sb0\\sa0";
    }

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

    QByteArray shape(int type, const QRectF& r, const PageItem& item, bool filled, bool lined)
    {
        QByteArray out = "{\\shp{\\*\\shpinst\\shpleft" + QByteArray::number(twips(r.left())) + "\\shptop" +
                         QByteArray::number(twips(r.top())) + "\\shpright" + QByteArray::number(twips(r.right())) +
                         "\\shpbottom" + QByteArray::number(twips(r.bottom())) +
                         "\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0";
        auto prop = [&](const char* name, const QByteArray& value) {
            out += "{\\sp{\\sn " + QByteArray(name) + "}{\\sv " + value + "}}";
        };
        auto bgr = [](const QColor& c) { return QByteArray::number(c.red() | (c.green() << 8) | (c.blue() << 16)); };
        prop("shapeType", QByteArray::number(type));
        prop("fFilled", filled ? "1" : "0");
        if (filled) {
            prop("fillColor", bgr(item.fill));
        }
        prop("fLine", lined ? "1" : "0");
        if (lined) {
            prop("lineColor", bgr(item.pen.color));
            prop("lineWidth", QByteArray::number(std::max<qint64>(1, emu(std::max(item.pen.widthMm, 0.1)))));
        }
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
            const std::pair<int, QLineF> sides[] = {{1, QLineF(r.topLeft(), r.bottomLeft())},
                                                    {2, QLineF(r.topRight(), r.bottomRight())},
                                                    {4, QLineF(r.topLeft(), r.topRight())},
                                                    {8, QLineF(r.bottomLeft(), r.bottomRight())}};
            for (const auto& [bit, line] : sides) {
                if (item.frameSides & bit) {
                    PageItem side = item;
                    side.line = line;
                    out += shape(20, QRectF(line.p1(), line.p2()).normalized(), side, false, true);
                }
            }
        }
        switch (item.kind) {
        case PageItem::Kind::Text:
            if (!item.text.isEmpty()) {
                const TextStyle& s = item.style;
                const QRectF content = item.rect.adjusted(s.gapXMm, s.gapYMm, -s.gapXMm, 0);
                out += "{" + frame(content) + alignment(s.hAlign) + ' ' +
                       characterFormat(s.font.family, s.font.pointSize, s.font.bold, s.font.italic, s.font.underline,
                                       s.font.color) +
                       escape(item.text) + "\\par}\n";
            }
            break;
        case PageItem::Kind::RichText:
            if (item.document) {
                out += richText(item);
            }
            break;
        case PageItem::Kind::Picture:
            if (!item.image.isNull()) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                item.image.save(&buffer, "PNG");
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

    // The part of the document the item shows, block by block with the runs' formatting.
    QByteArray richText(const PageItem& item)
    {
        const QRectF content = item.rect.adjusted(item.gapXMm, item.gapYMm, -item.gapXMm, 0);
        const double from = item.docOffsetPx;
        const double to = from + content.height() * kPxPerMm;
        QByteArray out = "{";
        QTextDocument* doc = item.document.get();
        bool any = false;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            const QRectF r = doc->documentLayout()->blockBoundingRect(block);
            const double middle = r.top() + r.height() / 2;
            if (middle < from || middle >= to) {
                continue;
            }
            any = true;
            const Qt::Alignment a = block.blockFormat().alignment();
            HAlign align = HAlign::Left;
            if (a & Qt::AlignRight) {
                align = HAlign::Right;
            } else if (a & Qt::AlignHCenter) {
                align = HAlign::Center;
            } else if (a & Qt::AlignJustify) {
                align = HAlign::Block;
            }
            out += frame(content) + alignment(align) + ' ';
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid()) {
                    continue;
                }
                const QTextCharFormat f = fragment.charFormat();
                const QFont font = f.font();
                const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
                const QColor c = f.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : f.foreground().color();
                QString text = fragment.text();
                text.replace(QChar::LineSeparator, u'\n');
                text.remove(QChar::ObjectReplacementCharacter);
                out += "{" + characterFormat(font.family(), size, font.bold(), font.italic(), font.underline(), c) +
                       escape(text) + "}";
            }
            out += "\\par\n";
        }
        out += "}\n";
        return any ? out : QByteArray();
    }

    QStringList m_fonts;
    std::vector<QColor> m_colors;
};

} // namespace

QByteArray RtfExport::toRtf(const PreparedReport& report)
{
    return Writer().run(report);
}

void RtfExport::write(const PreparedReport& report, const QString& fileName)
{
    const QByteArray rtf = toRtf(report);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size() || !file.commit()) {
        throw LayerError(fileName + QStringLiteral(": ") + file.errorString());
    }
}

} // namespace ruduzav::report
