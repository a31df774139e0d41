/*
 * Turns the parser's stream of events (text runs, pictures, paragraph, cell and row ends, page
 * breaks, finish) into a QTextDocument through one cursor; PlainTextBuilder takes the same stream
 * and collects only the text. Paragraph breaks are deferred: paragraphEnd formats the current
 * block and sets m_pendingBreak, and the new block is inserted by beginContent only when more
 * content arrives. Tables open lazily at the first in-table content or cell end, and grow through
 * openRow and closeRow. They close in leaveTable when body content arrives or at finish, which is
 * when pending vertical merges are applied and spare rows dropped. Undo is off and all edits form
 * one edit block from construction until finish or destruction.
 */
#include "report/rtf/rtfdocumentbuilder.h"

#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace ruduzav::rtf {

namespace {

// Upper bound on table columns, used both when a table is created from a row definition and when
// extra cells widen it.
constexpr int kMaxColumns = 256;

// Left, and any value outside the listed cases, falls through to left alignment.
Qt::Alignment alignment(Align a)
{
    switch (a) {
    case Align::Center:
        return Qt::AlignHCenter;
    case Align::Right:
        return Qt::AlignRight;
    case Align::Justify:
        return Qt::AlignJustify;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

// None, and any value outside the listed cases, gives no border; Single maps to a solid line.
QTextFrameFormat::BorderStyle borderStyle(BorderStyle style)
{
    switch (style) {
    case BorderStyle::Double:
        return QTextFrameFormat::BorderStyle_Double;
    case BorderStyle::Dotted:
        return QTextFrameFormat::BorderStyle_Dotted;
    case BorderStyle::Dashed:
        return QTextFrameFormat::BorderStyle_Dashed;
    case BorderStyle::Single:
        return QTextFrameFormat::BorderStyle_Solid;
    case BorderStyle::None:
        break;
    }
    return QTextFrameFormat::BorderStyle_None;
}

} // namespace

// The previous undo state is kept so the destructor can restore it; with undo off, the bulk insert
// records no history, and the single edit block groups every change until finish.
DocumentBuilder::DocumentBuilder(QTextDocument* doc) : m_doc(doc), m_undoWasEnabled(doc->isUndoRedoEnabled())
{
    m_doc->setUndoRedoEnabled(false);
    m_cursor = QTextCursor(m_doc);
    m_cursor.beginEditBlock();
}

// finish nulls the cursor, so the edit block is ended exactly once whether or not finish ran.
DocumentBuilder::~DocumentBuilder()
{
    if (!m_cursor.isNull()) {
        m_cursor.endEditBlock();
    }
    m_doc->setUndoRedoEnabled(m_undoWasEnabled);
}

// beginContent runs first so a pending paragraph break or a switch into or out of a table happens
// before the text lands.
void DocumentBuilder::text(const QString& text, const CharProps& chr, bool inTable)
{
    beginContent(inTable);
    m_cursor.insertText(text, charFormat(chr));
}

// Each picture is registered as a document resource under its own name, numbered from 1; the image
// format merges the run's character format, so the picture carries the run's properties, and its
// size comes from the picture's pixel dimensions.
void DocumentBuilder::picture(const Picture& pic, const CharProps& chr, bool inTable)
{
    beginContent(inTable);
    const QString name = QStringLiteral("rtfpicture:%1").arg(++m_pictures);
    m_doc->addResource(QTextDocument::ImageResource, QUrl(name), QVariant(pic.image));
    QTextImageFormat format;
    format.merge(charFormat(chr));
    format.setName(name);
    format.setWidth(pic.widthPx);
    format.setHeight(pic.heightPx);
    m_cursor.insertImage(format);
}

// The paragraph's properties go onto the block just finished; the break itself waits for the next
// content, so the document never ends with an empty block after the last paragraph mark.
void DocumentBuilder::paragraphEnd(const ParaProps& para)
{
    beginContent(para.inTable);
    formatBlock(para);
    m_pendingBreak = true;
}

// Only recorded: beginContent applies it to the block it opens next and then clears it.
void DocumentBuilder::pageBreak()
{
    m_pageBreakNext = true;
}

// The cell's paragraph mark ends the cell, not a block, so the pending break is cleared. After the
// last column m_col passes the table width; the next content or cell end then goes through
// enterCell, which widens the table.
void DocumentBuilder::cellEnd(const ParaProps& para, const RowDef&)
{
    if (!m_rowOpen) {
        openRow();
    }
    enterCell();
    m_pendingBreak = false;
    formatBlock(para);
    ++m_col;
    if (m_col < m_table->columns()) {
        m_cursor = m_table->cellAt(m_row, m_col).firstCursorPosition();
        // The next cell's block still has the default format: the properties in force are applied to it anew.
        m_blockProps = ParaProps{};
        m_blockProps.inTable = true;
    }
}

// Opening a row here keeps a row that had no text or cell marks of its own, unless there is
// neither a definition nor a table to place it in.
void DocumentBuilder::rowEnd(const RowDef& row)
{
    if (!m_rowOpen) {
        if (row.cells.empty() && !m_table) {
            return; // \row without any cell or definition: nothing to show
        }
        openRow();
    }
    closeRow(row);
}

// With a table open, the last row is closed with m_rowDef and the table left. Otherwise, if the
// last paragraph had no paragraph mark, its properties are applied now; a pending break is
// dropped, so no empty block is added.
void DocumentBuilder::finish(const ParaProps& para)
{
    if (m_table) {
        if (m_rowOpen && m_rowDef) {
            closeRow(*m_rowDef);
        }
        leaveTable();
    } else if (!m_pendingBreak) {
        formatBlock(para);
    }
    QTextOption option = m_doc->defaultTextOption();
    // The document's default tab distance comes from m_tables, or 720 twips when m_tables is null.
    option.setTabStopDistance(twipsToPx(m_tables ? m_tables->defaultTabTwips : 720));
    m_doc->setDefaultTextOption(option);
    m_cursor.endEditBlock();
    // A null cursor tells the destructor the edit block has already ended.
    m_cursor = QTextCursor();
}

// The block inserted for a pending break takes m_blockProps, the properties of the paragraph just
// ended, so formatBlock later calls setBlockFormat only if the next paragraph differs. The
// page-break flag is stored in m_blockPageBreak so that reformatting keeps it.
void DocumentBuilder::beginContent(bool inTable)
{
    if (inTable) {
        if (!m_rowOpen) {
            openRow();
        }
        enterCell();
    } else if (m_table) {
        leaveTable();
    }
    if (m_pendingBreak) {
        m_pendingBreak = false;
        m_blockPageBreak = m_pageBreakNext;
        m_pageBreakNext = false;
        m_cursor.insertBlock(blockFormat(m_blockProps, m_blockPageBreak));
    }
}

void DocumentBuilder::openRow()
{
    // A table stands on its own: the paragraph mark before it is the table's start.
    m_pendingBreak = false;
    const RowDef empty;
    const RowDef& def = m_rowDef ? *m_rowDef : empty;
    // The column count comes from the row definition, bounded to 1..256; a row without cell
    // definitions gets one column.
    const int columns = qBound(1, static_cast<int>(def.cells.size()), kMaxColumns);
    // The current table is continued only after a completed row, and only if the new row has no
    // definitions or the same column count; any other shape starts a new table.
    if (m_table && m_rowEnded && (def.cells.empty() || m_table->columns() == columns)) {
        // Rows are added in growing batches: every change of the table's structure rebuilds its whole grid.
        if (m_spareRows == 0) {
            // Example: a table of 10 rows that needs another appends 5, uses one and keeps 4
            // spare; a 1-row table appends 1.
            m_spareRows = qBound(1, m_table->rows() / 2, 4096);
            m_table->appendRows(m_spareRows);
        }
        --m_spareRows;
        ++m_row;
    } else {
        if (m_table) {
            leaveTable();
            m_pendingBreak = false;
        }
        QTextTableFormat format;
        format.setBorder(0);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        format.setMargin(0);
        format.setAlignment(alignment(def.align));
        // The table is shifted by the row's left edge plus its gap, never to a negative margin.
        format.setLeftMargin(qMax<qreal>(0, twipsToPx(def.leftTwips + def.gapTwips)));
        if (!def.cells.empty()) {
            QList<QTextLength> widths;
            // Each width is the cell's right boundary minus the previous one, at least 60 twips.
            // Example: left 0, boundaries 2000 and 5000 give 2000 and 3000; a boundary of 1500
            // after 2000 gives 60 and leaves left at 2000.
            int left = def.leftTwips;
            for (const CellDef& cell : def.cells) {
                widths.append(QTextLength(QTextLength::FixedLength, twipsToPx(qMax(cell.rightTwips - left, 60))));
                left = qMax(left, cell.rightTwips);
                if (widths.size() == columns) {
                    break;
                }
            }
            format.setColumnWidthConstraints(widths);
        }
        // The table starts with one row; further rows come from the spare-row batches above.
        m_table = m_cursor.insertTable(1, columns, format);
        m_row = 0;
        m_spareRows = 0;
        m_vMerges.assign(static_cast<size_t>(columns), VerticalMerge{});
    }
    m_col = 0;
    m_rowOpen = true;
    m_rowEnded = false;
    // Fresh cell blocks have the default format, so the block properties are reset to match.
    m_cursor = m_table->cellAt(m_row, 0).firstCursorPosition();
    m_blockProps = ParaProps{};
    m_blockProps.inTable = true;
    m_blockPageBreak = false;
}

// If the table is already at 256 columns, m_col is clamped to the last column and the text is
// appended at the end of that cell. Example: 3 columns and m_col 3 append one column.
void DocumentBuilder::enterCell()
{
    // More \cell marks than the row defines: widen the table rather than lose text.
    if (m_col >= m_table->columns()) {
        if (m_table->columns() < kMaxColumns) {
            m_table->appendColumns(qMin(m_col + 1, kMaxColumns) - m_table->columns());
        }
        m_col = qMin(m_col, m_table->columns() - 1);
        m_cursor = m_table->cellAt(m_row, m_col).lastCursorPosition();
        m_blockProps = ParaProps{};
        m_blockProps.inTable = true;
    }
}

// Every cell of the current row is formatted from the row definition; columns beyond the defined
// cells get a default CellDef, so they show only the row's own borders and padding.
void DocumentBuilder::closeRow(const RowDef& row)
{
    m_pendingBreak = false;
    m_rowOpen = false;
    m_rowEnded = true;
    const int columns = m_table->columns();
    const int cellsDefined = static_cast<int>(row.cells.size());
    auto colorOf = [this](int index) { return m_tables ? m_tables->color(index) : QColor(); };
    for (int c = 0; c < columns; ++c) {
        QTextTableCell cell = m_table->cellAt(m_row, c);
        if (!cell.isValid()) {
            continue;
        }
        const CellDef def = c < cellsDefined ? row.cells[static_cast<size_t>(c)] : CellDef{};
        QTextTableCellFormat format;
        // A padding of -1 or below means none was given, and the row's gap is used on that side
        // instead.
        const int padLeft = row.padLeft >= 0 ? row.padLeft : row.gapTwips;
        const int padRight = row.padRight >= 0 ? row.padRight : row.gapTwips;
        format.setLeftPadding(twipsToPx(padLeft));
        format.setRightPadding(twipsToPx(padRight));
        format.setTopPadding(twipsToPx(qMax(0, row.padTop)));
        format.setBottomPadding(twipsToPx(qMax(0, row.padBottom)));
        // For cell borders left unset, left and right of interior cells use the row's inner
        // vertical border. Example with 3 columns: cell 1 takes it on both sides, while cell 0's
        // left takes the row's left border.
        for (int side = 0; side < 4; ++side) {
            Border b = def.borders[side];
            if (b.style == BorderStyle::None) {
                // The row's own borders: outer ones on the row's edges, inner ones between cells.
                const bool outer = side == SideTop || side == SideBottom || (side == SideLeft && c == 0) ||
                                   (side == SideRight && c == columns - 1);
                b = outer ? row.borders[side] : row.borders[SideInnerV];
            }
            if (b.style == BorderStyle::None) {
                continue;
            }
            // Borders are at least 1 pixel wide; a colour index with no valid colour falls back to
            // black.
            const qreal width = qMax<qreal>(1.0, twipsToPx(b.widthTwips));
            QColor color = colorOf(b.color);
            if (!color.isValid()) {
                color = Qt::black;
            }
            const QTextFrameFormat::BorderStyle style = borderStyle(b.style);
            switch (side) {
            case SideLeft:
                format.setLeftBorder(width);
                format.setLeftBorderStyle(style);
                format.setLeftBorderBrush(color);
                break;
            case SideTop:
                format.setTopBorder(width);
                format.setTopBorderStyle(style);
                format.setTopBorderBrush(color);
                break;
            case SideRight:
                format.setRightBorder(width);
                format.setRightBorderStyle(style);
                format.setRightBorderBrush(color);
                break;
            default:
                format.setBottomBorder(width);
                format.setBottomBorderStyle(style);
                format.setBottomBorderBrush(color);
                break;
            }
        }
        // Colour index 0 counts as no colour here. Shading is in hundredths of a percent and mixes
        // the pattern colour into the background. Example: white background, black pattern,
        // shading 2500 give p = 0.25 and every channel 0.75, a light grey.
        if (def.background > 0 || def.pattern > 0) {
            QColor back = colorOf(def.background);
            if (!back.isValid()) {
                back = Qt::white;
            }
            if (def.shading > 0) {
                QColor fore = colorOf(def.pattern);
                if (!fore.isValid()) {
                    fore = Qt::black;
                }
                const qreal p = def.shading / 10000.0;
                back = QColor::fromRgbF(back.redF() * (1 - p) + fore.redF() * p,
                                        back.greenF() * (1 - p) + fore.greenF() * p,
                                        back.blueF() * (1 - p) + fore.blueF() * p);
            }
            // A pattern colour without shading or a background leaves the cell's background unset.
            if (def.background > 0 || def.shading > 0) {
                format.setBackground(back);
            }
        }
        // Top is the default and is left unset.
        if (def.vAlign == Qt::AlignVCenter) {
            format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        } else if (def.vAlign == Qt::AlignBottom) {
            format.setVerticalAlignment(QTextCharFormat::AlignBottom);
        }
        cell.setFormat(format);
    }
    // Merged cells: horizontal runs first, then vertical ones of single columns.
    for (int c = 0; c < qMin(columns, cellsDefined); ++c) {
        if (!row.cells[static_cast<size_t>(c)].mergeFirst) {
            continue;
        }
        int span = 1;
        while (c + span < qMin(columns, cellsDefined) && row.cells[static_cast<size_t>(c + span)].merged) {
            ++span;
        }
        if (span > 1) {
            m_table->mergeCells(m_row, c, 1, span);
        }
        c += span - 1;
    }
    // Vertical runs are merged once they end: merging row by row would redo the whole run at every row.
    if (static_cast<int>(m_vMerges.size()) < columns) {
        m_vMerges.resize(static_cast<size_t>(columns));
    }
    for (int c = 0; c < columns; ++c) {
        const CellDef def = c < cellsDefined ? row.cells[static_cast<size_t>(c)] : CellDef{};
        VerticalMerge& run = m_vMerges[static_cast<size_t>(c)];
        // A cell continuing an open vertical run only extends it. Any other cell closes the
        // column's run, and a vertical start that is not part of a horizontal merge opens a new
        // one. Example: a start at row 2 and continuations at rows 3 and 4 are merged into one
        // cell when row 5 closes.
        if (def.vMerged && run.start >= 0 && !def.mergeFirst && !def.merged) {
            run.end = m_row;
            continue;
        }
        mergeVertically(c);
        if (def.vMergeFirst && !def.mergeFirst) {
            run.start = run.end = m_row;
        }
    }
}

// The merge is done only for runs of two or more rows whose top cell is a single column and is not
// already covered by an earlier merge; the run is reset in every case.
void DocumentBuilder::mergeVertically(int column)
{
    VerticalMerge& run = m_vMerges[static_cast<size_t>(column)];
    if (run.start >= 0 && run.end > run.start) {
        const QTextTableCell top = m_table->cellAt(run.start, column);
        if (top.isValid() && top.columnSpan() == 1 && top.row() == run.start) {
            m_table->mergeCells(run.start, column, run.end - run.start + 1, 1);
        }
    }
    run = VerticalMerge{};
}

// The open row is closed and every column's vertical run flushed before the spare rows are
// removed. Removal must come before lastPosition is read, so the cursor lands after the last real
// row and not inside a spare one.
void DocumentBuilder::leaveTable()
{
    if (m_rowOpen && m_rowDef) {
        closeRow(*m_rowDef);
    }
    for (int c = 0; c < static_cast<int>(m_vMerges.size()); ++c) {
        mergeVertically(c);
    }
    m_vMerges.clear();
    if (m_spareRows > 0) {
        m_table->removeRows(m_table->rows() - m_spareRows, m_spareRows);
        m_spareRows = 0;
    }
    m_cursor.setPosition(m_table->lastPosition() + 1);
    m_table = nullptr;
    m_rowOpen = false;
    m_rowEnded = false;
    m_pendingBreak = false;
    m_blockProps = ParaProps{};
    m_blockPageBreak = false;
}

// Comparing with m_blockProps skips setBlockFormat when nothing changed; m_blockPageBreak keeps a
// page break set when the block was inserted.
void DocumentBuilder::formatBlock(const ParaProps& para)
{
    if (para != m_blockProps) {
        m_blockProps = para;
        m_cursor.setBlockFormat(blockFormat(para, m_blockPageBreak));
    }
}

QTextBlockFormat DocumentBuilder::blockFormat(const ParaProps& para, bool pageBreak) const
{
    QTextBlockFormat f;
    f.setAlignment(alignment(para.align));
    const int left = qMax(0, para.leftIndent);
    // A negative left indent counts as 0, and the first line never starts left of the margin.
    // Example: left 720, first -360 stay as they are; left 0, first -360 give first 0.
    const int first = qMax(-left, para.firstIndent);
    if (left) {
        f.setLeftMargin(twipsToPx(left));
    }
    if (para.rightIndent > 0) {
        f.setRightMargin(twipsToPx(para.rightIndent));
    }
    if (first) {
        f.setTextIndent(twipsToPx(first));
    }
    if (para.spaceBefore) {
        f.setTopMargin(twipsToPx(para.spaceBefore));
    }
    if (para.spaceAfter) {
        f.setBottomMargin(twipsToPx(para.spaceAfter));
    }
    // With the multiple flag, 240 means single spacing, so 360 gives 150%; a positive value
    // without it is a minimum height, a negative one an exact height.
    if (para.lineSpacing > 0 && para.lineMultiple) {
        f.setLineHeight(para.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    } else if (para.lineSpacing > 0) {
        f.setLineHeight(twipsToPx(para.lineSpacing), QTextBlockFormat::MinimumHeight);
    } else if (para.lineSpacing < 0) {
        f.setLineHeight(twipsToPx(-para.lineSpacing), QTextBlockFormat::FixedHeight);
    }
    // RTF measures tab stops from the margin, the text layout from where the line starts: the first line's
    // start is taken, so a hanging first line (bullets, numbering) lands on the paragraph's indent.
    const qreal lineStart = twipsToPx(left + first);
    QList<QTextOption::Tab> tabs;
    for (QTextOption::Tab tab : para.tabs) {
        // Tab positions are shifted by the first line's start, and those at or before it are
        // dropped. Example: left 720, first -360 put the line start at 360 twips, so a tab at 1440
        // twips lies 1080 twips past it.
        tab.position -= lineStart;
        if (tab.position > 0) {
            tabs.append(tab);
        }
    }
    // A hanging first line gets a left tab at the paragraph's indent unless one is already there,
    // inserted before the first tab at or beyond it.
    if (first < 0) {
        const qreal indent = twipsToPx(-first);
        auto it = std::find_if(tabs.begin(), tabs.end(),
                               [indent](const QTextOption::Tab& t) { return t.position >= indent; });
        if (it == tabs.end() || it->position > indent) {
            tabs.insert(it, QTextOption::Tab(indent, QTextOption::LeftTab));
        }
    }
    if (!tabs.isEmpty()) {
        f.setTabPositions(tabs);
    }
    if (pageBreak) {
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    }
    return f;
}

// Up to 8 recent property sets are kept with their built formats, searched linearly; on a miss the
// format is built and stored over the slot in round-robin order.
QTextCharFormat DocumentBuilder::charFormat(const CharProps& chr)
{
    for (const CachedFormat& cached : m_formats) {
        if (cached.used && cached.props == chr) {
            return cached.format;
        }
    }
    QTextCharFormat f;
    // A font index below 0 means the document's default font.
    const FontEntry* font = m_tables ? m_tables->font(chr.font < 0 ? m_tables->defaultFont : chr.font) : nullptr;
    if (font && font->codePage < 0) {
        // A symbol font's glyph numbers were read as Unicode characters (U+2022 for the bullet). The symbol font
        // itself has no glyphs at those code points and stops the fallback to other fonts, so the text font
        // of the document draws them instead.
        font = m_tables->font(m_tables->defaultFont);
        if (font && font->codePage < 0) {
            font = nullptr;
        }
    }
    if (font && !font->name.isEmpty()) {
        f.setFontFamilies({font->name});
    }
    // The size is in half points: 24 gives 12 pt.
    f.setFontPointSize(chr.sizeHalfPt / 2.0);
    if (chr.bold) {
        f.setFontWeight(QFont::Bold);
    }
    if (chr.italic) {
        f.setFontItalic(true);
    }
    if (chr.strike) {
        f.setFontStrikeOut(true);
    }
    switch (chr.underline) {
    case Underline::None:
        break;
    case Underline::Dotted:
        f.setUnderlineStyle(QTextCharFormat::DotLine);
        break;
    case Underline::Dashed:
        f.setUnderlineStyle(QTextCharFormat::DashUnderline);
        break;
    case Underline::Wave:
        f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        break;
    // Underline kinds without a case of their own are drawn as a plain underline.
    default:
        f.setFontUnderline(true);
        break;
    }
    if (chr.script == Script::Super) {
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    } else if (chr.script == Script::Sub) {
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    } else if (chr.raiseHalfPt != 0) {
        // A raise or lower becomes a percentage of the font size, bounded to ±100. Example: a
        // raise of 6 half points at size 24 gives 25.
        f.setBaselineOffset(qBound(-100.0, chr.raiseHalfPt * 100.0 / chr.sizeHalfPt, 100.0));
    }
    if (chr.smallCaps) {
        f.setFontCapitalization(QFont::SmallCaps);
    }
    if (chr.spacingTwips != 0) {
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(twipsToPx(chr.spacingTwips));
    }
    // Colour indexes that give no valid colour leave the default; a link index is used only if it
    // lies inside the link list.
    if (m_tables) {
        const QColor fg = m_tables->color(chr.fg);
        if (fg.isValid()) {
            f.setForeground(fg);
        }
        const QColor bg = m_tables->color(chr.bg);
        if (bg.isValid()) {
            f.setBackground(bg);
        }
        if (chr.link >= 0 && chr.link < static_cast<int>(m_tables->links.size())) {
            f.setAnchor(true);
            f.setAnchorHref(m_tables->links[static_cast<size_t>(chr.link)]);
        }
    }
    // The slot taken is the oldest one; the cursor wraps after 8.
    CachedFormat& slot = m_formats[m_nextFormat];
    m_nextFormat = (m_nextFormat + 1) % m_formats.size();
    slot.props = chr;
    slot.format = f;
    slot.used = true;
    return f;
}

// As in DocumentBuilder, a paragraph's newline is written only once more content follows.
void PlainTextBuilder::beginContent()
{
    if (m_pendingBreak) {
        m_text.append(QLatin1Char('\n'));
        m_pendingBreak = false;
    }
}

// Only the newly appended part is scanned; line separators in the text become plain newlines.
void PlainTextBuilder::text(const QString& text, const CharProps&, bool inTable)
{
    beginContent();
    m_inRow = m_inRow || inTable;
    const qsizetype from = m_text.size();
    m_text.append(text);
    for (qsizetype i = from; i < m_text.size(); ++i) {
        if (m_text.at(i) == QChar::LineSeparator) {
            m_text[i] = QLatin1Char('\n');
        }
    }
}

// A picture adds no text but still counts as content: it flushes a pending newline and marks a row
// as used.
void PlainTextBuilder::picture(const Picture&, const CharProps&, bool inTable)
{
    beginContent();
    m_inRow = m_inRow || inTable;
}

void PlainTextBuilder::paragraphEnd(const ParaProps&)
{
    beginContent();
    m_pendingBreak = true;
}

// The paragraph mark ending a cell's text must not become a newline, so the pending break is
// dropped and a tab follows each cell.
void PlainTextBuilder::cellEnd(const ParaProps&, const RowDef&)
{
    m_pendingBreak = false;
    m_inRow = true;
    m_text.append(QLatin1Char('\t'));
}

// Rows that had no cell or in-table content write nothing; otherwise the last cell's tab becomes
// the row's newline. Example: "a\tb\t" becomes "a\tb\n".
void PlainTextBuilder::rowEnd(const RowDef&)
{
    m_pendingBreak = false;
    if (!m_inRow) {
        return;
    }
    m_inRow = false;
    if (m_text.endsWith(QLatin1Char('\t'))) {
        m_text.chop(1);
    }
    m_text.append(QLatin1Char('\n'));
}

// A trailing newline from a row end is removed, and a pending paragraph break is dropped without
// being written, so the text ends without a newline from either.
void PlainTextBuilder::finish(const ParaProps&)
{
    if (m_text.endsWith(QLatin1Char('\n')) && !m_pendingBreak) {
        m_text.chop(1);
    }
    m_pendingBreak = false;
}

} // namespace ruduzav::rtf
