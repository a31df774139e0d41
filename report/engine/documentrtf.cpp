/*
 * Converts a laid-out QTextDocument into RTF. BodyWriter walks the root frame's blocks and tables
 * and keeps only those whose vertical middle lies in the half-open px range [from, to). It writes
 * paragraphs, character runs, PNG pictures and table rows. Fonts and colours are numbered through
 * a shared RtfTables, so its header has to be produced after the body has registered them, as file
 * does. escape turns text into RTF, with Unicode plus a Windows-1254 fallback.
 */
#include "report/engine/documentrtf.h"

#include "common/textcodec.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>

namespace ruduzav::report {

namespace {

// Document units are px at 96 dpi: 15 twips each.
QByteArray twips(double px)
{
    // Rounded to the nearest twip; e.g. 10 px gives 150.
    return QByteArray::number(std::lround(px * 15.0));
}

// Writes one RTF body. Block and table positions come from the document's layout, in the same px
// units as from and to.
class BodyWriter
{
public:
    BodyWriter(const QTextDocument& doc, RtfTables& tables, const QByteArray& start, bool pictures)
        : m_doc(doc), m_layout(doc.documentLayout()), m_tables(tables), m_start(start), m_pictures(pictures)
    {
        const QFont font = doc.defaultFont();
        // A font without a point size, such as a pixel-sized one, falls back to 10 pt for runs
        // that have none either.
        m_defaultSize = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
        m_defaultFamily = font.family();
    }

    // Top-level blocks and tables are filtered by range. Inside a non-table frame each block is
    // filtered on its own, and frames nested deeper have no valid block, so they are not written.
    QByteArray run(double from, double to)
    {
        QByteArray out;
        for (QTextFrame::iterator it = m_doc.rootFrame()->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* frame = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(frame)) {
                    out += tableRows(*table, from, to);
                } else {
                    // A frame that is not a table: its paragraphs as they stand.
                    for (QTextFrame::iterator inner = frame->begin(); !inner.atEnd(); ++inner) {
                        if (inner.currentBlock().isValid() && inside(inner.currentBlock(), from, to)) {
                            out += paragraph(inner.currentBlock(), false) + "\\par\n";
                        }
                    }
                }
                continue;
            }
            const QTextBlock block = it.currentBlock();
            if (block.isValid() && inside(block, from, to)) {
                out += paragraph(block, false) + "\\par\n";
            }
        }
        return out;
    }

private:
    bool inside(const QTextBlock& block, double from, double to) const
    {
        const QRectF r = m_layout->blockBoundingRect(block);
        // The middle decides the range, so a block straddling a boundary lands in exactly one.
        // E.g. a block from 95 to 115 has middle 105, so it belongs to [100, 200) and not to [0,
        // 100).
        const double middle = r.top() + r.height() / 2;
        return middle >= from && middle < to;
    }

    QByteArray paragraph(const QTextBlock& block, bool inTable)
    {
        const QTextBlockFormat f = block.blockFormat();
        // The caller's paragraph start follows \pard, so it applies to every paragraph, table
        // cells included.
        QByteArray out = "\\pard" + (inTable ? QByteArray("\\intbl") : QByteArray()) + m_start;
        const Qt::Alignment a = f.alignment();
        // Tested in the order centre, right, justify; anything else, AlignLeft included, becomes
        // \ql.
        out += (a & Qt::AlignHCenter) ? "\\qc" : (a & Qt::AlignRight) ? "\\qr" : (a & Qt::AlignJustify) ? "\\qj" : "\\ql";
        // Indent levels are turned into px with the document's indentWidth. E.g. margin 10 with
        // indent 2 at width 40 gives 90 px, written as \li1350.
        const double left = f.leftMargin() + f.indent() * m_doc.indentWidth();
        if (left != 0) {
            out += "\\li" + twips(left);
        }
        if (f.rightMargin() != 0) {
            out += "\\ri" + twips(f.rightMargin());
        }
        if (f.textIndent() != 0) {
            out += "\\fi" + twips(f.textIndent());
        }
        if (f.topMargin() != 0) {
            out += "\\sb" + twips(f.topMargin());
        }
        if (f.bottomMargin() != 0) {
            out += "\\sa" + twips(f.bottomMargin());
        }
        switch (f.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // With \slmult1, RTF spacing is in 240ths of a line, so Qt's 150 percent becomes
            // \sl360.
            out += "\\sl" + QByteArray::number(std::lround(f.lineHeight() * 240.0 / 100.0)) + "\\slmult1";
            break;
        case QTextBlockFormat::MinimumHeight:
            out += "\\sl" + twips(f.lineHeight()) + "\\slmult0";
            break;
        case QTextBlockFormat::FixedHeight:
            // A negative \sl means exactly this height; minimum height uses the positive value.
            out += "\\sl-" + twips(f.lineHeight()) + "\\slmult0";
            break;
        default:
            break;
        }
        // Left tabs get no type word, only \tx with the position.
        for (const QTextOption::Tab& tab : f.tabPositions()) {
            out += (tab.type == QTextOption::RightTab    ? "\\tqr"
                    : tab.type == QTextOption::CenterTab ? "\\tqc"
                    : tab.type == QTextOption::DelimiterTab ? "\\tqdec"
                                                            : "") +
                   QByteArray("\\tx") + twips(tab.position);
        }
        // The space ends the last control word before the text runs.
        out += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid()) {
                out += run(fragment);
            }
        }
        return out;
    }

    QByteArray run(const QTextFragment& fragment)
    {
        const QTextCharFormat f = fragment.charFormat();
        const QFont font = f.font();
        // Takes the first of the font's families, else its family. An empty name falls back to the
        // document's default family.
        const QString family = font.families().value(0, font.family());
        const double size = f.fontPointSize() > 0 ? f.fontPointSize() : m_defaultSize;
        QByteArray out = "{\\f" + QByteArray::number(m_tables.font(family.isEmpty() ? m_defaultFamily : family)) +
                         "\\fs" + QByteArray::number(std::max(2L, std::lround(size * 2)));
        if (font.bold()) {
            out += "\\b";
        }
        if (font.italic()) {
            out += "\\i";
        }
        if (font.underline()) {
            out += "\\ul";
        }
        if (font.strikeOut()) {
            out += "\\strike";
        }
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) {
            out += "\\super";
        } else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) {
            out += "\\sub";
        }
        if (f.foreground().style() != Qt::NoBrush) {
            out += "\\cf" + QByteArray::number(m_tables.color(f.foreground().color()));
        }
        if (f.background().style() != Qt::NoBrush) {
            out += "\\chcbpat" + QByteArray::number(m_tables.color(f.background().color()));
        }
        out += ' ';
        // With pictures off, an image run is left as empty braces carrying only its formatting.
        if (f.isImageFormat()) {
            if (m_pictures) {
                out += picture(f.toImageFormat());
            }
        } else {
            QString text = fragment.text();
            // Object replacement characters in text runs are dropped.
            text.remove(QChar::ObjectReplacementCharacter);
            out += DocumentRtf::escape(text);
        }
        return out + '}';
    }

    QByteArray picture(const QTextImageFormat& f)
    {
        // The resource may be held as a QImage or a QPixmap, so both are tried. If neither gives
        // an image, nothing is written.
        const QVariant resource = m_doc.resource(QTextDocument::ImageResource, QUrl(f.name()));
        QImage image = resource.value<QImage>();
        if (image.isNull()) {
            image = resource.value<QPixmap>().toImage();
        }
        if (image.isNull()) {
            return QByteArray();
        }
        // The format's own size, when set, becomes the shown size (\picwgoal, \pichgoal); \picw
        // and \pich keep the pixel size.
        const double width = f.width() > 0 ? f.width() : image.width();
        const double height = f.height() > 0 ? f.height() : image.height();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QByteArray out = "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
                         QByteArray::number(image.height()) + "\\picwgoal" + twips(width) + "\\pichgoal" +
                         twips(height) + "\n";
        const QByteArray hex = png.toHex();
        // The PNG goes out as hex, in lines of 128 characters (64 bytes).
        for (qsizetype i = 0; i < hex.size(); i += 128) {
            out += hex.mid(i, 128) + '\n';
        }
        return out + '}';
    }

    static QByteArray border(const char* side, double widthPx, QTextFrameFormat::BorderStyle style,
                             const QBrush& brush, RtfTables& tables)
    {
        // A side with no width or no style gets no border words.
        if (widthPx <= 0 || style == QTextFrameFormat::BorderStyle_None) {
            return QByteArray();
        }
        // Any style other than dotted, dashed or double is written as a single solid line.
        const char* kind = style == QTextFrameFormat::BorderStyle_Dotted   ? "\\brdrdot"
                           : style == QTextFrameFormat::BorderStyle_Dashed ? "\\brdrdash"
                           : style == QTextFrameFormat::BorderStyle_Double ? "\\brdrdb"
                                                                           : "\\brdrs";
        QByteArray out = QByteArray("\\clbrdr") + side + kind + "\\brdrw" + twips(widthPx);
        if (brush.style() != Qt::NoBrush) {
            out += "\\brdrcf" + QByteArray::number(tables.color(brush.color()));
        }
        return out;
    }

    QByteArray tableRows(const QTextTable& table, double from, double to)
    {
        const QTextTableFormat format = table.format();
        const int columns = table.columns();
        // Column widths: the table's own fixed widths, else its laid-out width shared evenly.
        std::vector<double> widths(size_t(columns), 0.0);
        const QList<QTextLength> constraints = format.columnWidthConstraints();
        // The laid-out frame width less the table's left and right margins; fixed widths ignore
        // it.
        const double tableWidth = m_layout->frameBoundingRect(const_cast<QTextTable*>(&table)).width() -
                                  format.leftMargin() - format.rightMargin();
        for (int c = 0; c < columns; ++c) {
            const QTextLength length = c < constraints.size() ? constraints.at(c) : QTextLength();
            if (length.type() == QTextLength::FixedLength) {
                widths[size_t(c)] = length.rawValue();
            } else if (length.type() == QTextLength::PercentageLength) {
                // E.g. a 25 percent column in a 600 px table is 150 px wide.
                widths[size_t(c)] = tableWidth * length.rawValue() / 100.0;
            } else {
                // Each variable or missing constraint takes an even share of the whole width,
                // whatever the fixed columns use. E.g. 3 columns in 600 px get 200 px each.
                widths[size_t(c)] = tableWidth / std::max(1, columns);
            }
        }
        QByteArray out;
        for (int r = 0; r < table.rows(); ++r) {
            // The row spans from the top of the first block to the bottom of the last block of
            // each cell that starts in this row. A row with no such cell keeps top above bottom
            // and is skipped.
            double top = 1e300;
            double bottom = -1e300;
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                if (!cell.isValid() || cell.row() != r) {
                    continue;
                }
                top = std::min(top, m_layout->blockBoundingRect(cell.firstCursorPosition().block()).top());
                bottom = std::max(bottom, m_layout->blockBoundingRect(cell.lastCursorPosition().block()).bottom());
            }
            const double middle = top <= bottom ? (top + bottom) / 2 : top;
            if (top > bottom || middle < from || middle >= to) {
                continue;
            }
            // Gap and paddings for the whole row come from its first column's cell; each
            // \trpaddf…3 marks a padding as twips.
            const QTextTableCellFormat first = table.cellAt(r, 0).format().toTableCellFormat();
            const double gap = first.leftPadding();
            QByteArray row = "\\trowd\\trgaph" + twips(gap) + "\\trleft" + twips(format.leftMargin() - gap);
            row += "\\trpaddl" + twips(first.leftPadding()) + "\\trpaddfl3\\trpaddr" + twips(first.rightPadding()) +
                   "\\trpaddfr3\\trpaddt" + twips(first.topPadding()) + "\\trpaddft3\\trpaddb" +
                   twips(first.bottomPadding()) + "\\trpaddfb3";
            if (format.alignment() & Qt::AlignHCenter) {
                row += "\\trqc";
            } else if (format.alignment() & Qt::AlignRight) {
                row += "\\trqr";
            }
            // Accumulates column widths to give each \cellx its right edge. It advances even past
            // invalid cells, so later edges stay in place.
            double right = format.leftMargin() - gap;
            QByteArray cells;
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                right += widths[size_t(c)];
                if (!cell.isValid()) {
                    continue;
                }
                const QTextTableCellFormat cf = cell.format().toTableCellFormat();
                if (cell.rowSpan() > 1) {
                    // Spanned cells are written once per grid position: the first row or column is
                    // marked as the start and the rest as merged, each with its own \cellx.
                    row += cell.row() == r ? "\\clvmgf" : "\\clvmrg";
                }
                if (cell.columnSpan() > 1) {
                    row += cell.column() == c ? "\\clmgf" : "\\clmrg";
                }
                row += border("t", cf.topBorder(), cf.topBorderStyle(), cf.topBorderBrush(), m_tables);
                row += border("l", cf.leftBorder(), cf.leftBorderStyle(), cf.leftBorderBrush(), m_tables);
                row += border("b", cf.bottomBorder(), cf.bottomBorderStyle(), cf.bottomBorderBrush(), m_tables);
                row += border("r", cf.rightBorder(), cf.rightBorderStyle(), cf.rightBorderBrush(), m_tables);
                if (cf.background().style() != Qt::NoBrush) {
                    row += "\\clcbpat" + QByteArray::number(m_tables.color(cf.background().color()));
                }
                row += "\\cellx" + twips(right);
                // The text of a merged cell stands in its first row and column only.
                if (cell.row() == r && cell.column() == c) {
                    cells += cellText(cell);
                }
                // Every written cell closes with \cell, even a merged continuation with no text,
                // so the \cell count matches the \cellx count.
                cells += "\\cell\n";
            }
            out += row + '\n' + cells + "\\row\n";
        }
        return out;
    }

    QByteArray cellText(const QTextTableCell& cell)
    {
        QByteArray out;
        bool firstBlock = true;
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            const QTextBlock block = it.currentBlock();
            if (!block.isValid()) {
                continue;
            }
            // Blocks in a cell are separated by \par; the last one is closed by the \cell that
            // follows.
            if (!firstBlock) {
                out += "\\par\n";
            }
            out += paragraph(block, true);
            firstBlock = false;
        }
        if (firstBlock) {
            // An empty cell still gets a paragraph start, so it carries \intbl.
            out += "\\pard\\intbl" + m_start + ' ';
        }
        return out;
    }

    const QTextDocument& m_doc;
    QAbstractTextDocumentLayout* m_layout;
    RtfTables& m_tables;
    QByteArray m_start;
    bool m_pictures;
    double m_defaultSize = 10.0;
    QString m_defaultFamily;
};

} // namespace

// Fonts are numbered by first use from 0, matching the order header writes; family names must
// match exactly.
int RtfTables::font(const QString& family)
{
    qsizetype index = m_fonts.indexOf(family);
    if (index < 0) {
        m_fonts << family;
        index = m_fonts.size() - 1;
    }
    return int(index);
}

int RtfTables::color(const QColor& color)
{
    // Colours are matched by rgb(). Index 0 is the colour table's empty auto entry, so the first
    // colour added gets 1.
    for (size_t i = 0; i < m_colors.size(); ++i) {
        if (m_colors[i].rgb() == color.rgb()) {
            return int(i) + 1;
        }
    }
    m_colors.push_back(color);
    return int(m_colors.size());
}

QByteArray RtfTables::header() const
{
    QByteArray out = "{\\fonttbl";
    // With no fonts registered, a single Arial entry keeps \deff0 pointing at a declared font.
    const QStringList fonts = m_fonts.isEmpty() ? QStringList{QStringLiteral("Arial")} : m_fonts;
    for (int i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset162 " + DocumentRtf::escape(fonts.at(i)) + ";}";
    }
    // The leading ";" is the auto entry 0, which is why color returns 1-based numbers.
    out += "}\n{\\colortbl;";
    for (const QColor& c : m_colors) {
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    }
    return out + "}\n";
}

QByteArray DocumentRtf::body(const QTextDocument& doc, double fromPx, double toPx, RtfTables& tables,
                             const QByteArray& paragraphStart, bool pictures)
{
    // The tables are passed in, so several bodies can share one header.
    return BodyWriter(doc, tables, paragraphStart, pictures).run(fromPx, toPx);
}

QByteArray DocumentRtf::file(const QTextDocument& doc, double fromPx, double toPx)
{
    RtfTables tables;
    // The body is written first, so the tables hold every font and colour it used before the
    // header is built.
    const QByteArray text = body(doc, fromPx, toPx, tables);
    return "{\\rtf1\\ansi\\ansicpg1254\\deff0\\uc1\n" + tables.header() + text + "}\n";
}

QByteArray DocumentRtf::escape(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n' || u == QChar::LineSeparator) {
            out += "\\line ";
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == QChar::Nbsp) {
            out += "\\~";
        } else if (u < 0x20) {
            continue;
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

} // namespace ruduzav::report
