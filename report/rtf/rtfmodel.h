#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QTextOption>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ruduzav::rtf {

/// Twips (1/1440 inch) to document pixels (1/96 inch).
inline qreal twipsToPx(int twips)
{
    return twips / 15.0;
}

enum class Underline : std::uint8_t { None, Single, Dotted, Dashed, Wave, Double, Thick, Words };
enum class Script : std::uint8_t { Normal, Super, Sub };
enum class Align : std::uint8_t { Left, Center, Right, Justify };

/// Character properties of the current group; colours and fonts are indexes into the document's tables.
struct CharProps
{
    int font = -1;
    int codePage = 1252;
    int sizeHalfPt = 24;
    int fg = 0;
    int bg = 0;
    int raiseHalfPt = 0;
    int spacingTwips = 0;
    int lang = 0;
    int link = -1;
    Underline underline = Underline::None;
    Script script = Script::Normal;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    bool caps = false;
    bool smallCaps = false;

    bool operator==(const CharProps& o) const
    {
        return font == o.font && codePage == o.codePage && sizeHalfPt == o.sizeHalfPt && fg == o.fg && bg == o.bg &&
               raiseHalfPt == o.raiseHalfPt && spacingTwips == o.spacingTwips && lang == o.lang && link == o.link &&
               underline == o.underline && script == o.script && bold == o.bold && italic == o.italic &&
               strike == o.strike && hidden == o.hidden && caps == o.caps && smallCaps == o.smallCaps;
    }
    bool operator!=(const CharProps& o) const { return !(*this == o); }
};

/// Paragraph properties; lengths in twips.
struct ParaProps
{
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0; ///< 0 = single; > 0 at least (or multiple with lineMultiple); < 0 exactly
    bool lineMultiple = false;
    bool inTable = false;
    Align align = Align::Left;
    QList<QTextOption::Tab> tabs; ///< positions already in pixels

    bool operator==(const ParaProps& o) const
    {
        return leftIndent == o.leftIndent && rightIndent == o.rightIndent && firstIndent == o.firstIndent &&
               spaceBefore == o.spaceBefore && spaceAfter == o.spaceAfter && lineSpacing == o.lineSpacing &&
               lineMultiple == o.lineMultiple && inTable == o.inTable && align == o.align && tabs == o.tabs;
    }
    bool operator!=(const ParaProps& o) const { return !(*this == o); }
};

enum class BorderStyle : std::uint8_t { None, Single, Double, Dotted, Dashed };

struct Border
{
    BorderStyle style = BorderStyle::None;
    int widthTwips = 0;
    int color = 0;
};

enum BorderSide { SideLeft, SideTop, SideRight, SideBottom, SideInnerH, SideInnerV };

/// One cell of a row definition (\cellx closes it).
struct CellDef
{
    int rightTwips = 0;
    Border borders[4];
    int background = 0;
    int pattern = 0;
    int shading = 0; ///< hundredths of a percent of the pattern colour over the background
    Qt::Alignment vAlign = Qt::AlignTop;
    bool mergeFirst = false;
    bool merged = false;
    bool vMergeFirst = false;
    bool vMerged = false;
};

/// A table row definition (\trowd ... \cellx).
struct RowDef
{
    int leftTwips = 0;
    int gapTwips = 0;
    int padLeft = -1;
    int padRight = -1;
    int padTop = -1;
    int padBottom = -1;
    int heightTwips = 0;
    Align align = Align::Left;
    Border borders[6];
    std::vector<CellDef> cells;
};

struct FontEntry
{
    int number = 0;
    int charset = 1;
    int codePage = 1252;
    QString name;
};

struct Picture
{
    QImage image;
    qreal widthPx = 0;
    qreal heightPx = 0;
};

/// What the parser learned from the header tables; the sinks read it to build formats.
struct DocumentTables
{
    std::vector<FontEntry> fonts;
    std::unordered_map<int, size_t> fontIndex; ///< font number to its place in fonts
    std::vector<QColor> colors;                ///< an invalid colour is "auto"
    std::vector<QString> links;
    int defaultFont = 0;
    int defaultTabTwips = 720;

    const FontEntry* font(int number) const
    {
        const auto it = fontIndex.find(number);
        return it == fontIndex.end() ? nullptr : &fonts[it->second];
    }
    QColor color(int index) const
    {
        return index > 0 && index < static_cast<int>(colors.size()) ? colors[static_cast<size_t>(index)] : QColor();
    }
};

/// Receives the document from the parser, one run of equally formatted text at a time.
class Sink
{
public:
    virtual ~Sink() = default;
    /// The parser's tables and current row definition; both outlive the sink's use of them.
    void attach(const DocumentTables* tables, const RowDef* row)
    {
        m_tables = tables;
        m_rowDef = row;
    }
    virtual void text(const QString& text, const CharProps& chr, bool inTable) = 0;
    virtual void picture(const Picture& pic, const CharProps& chr, bool inTable) = 0;
    /// The paragraph ends (\par); para are the properties it ends with.
    virtual void paragraphEnd(const ParaProps& para) = 0;
    virtual void pageBreak() = 0;
    virtual void cellEnd(const ParaProps& para, const RowDef& row) = 0;
    virtual void rowEnd(const RowDef& row) = 0;
    virtual void finish(const ParaProps& para) = 0;

protected:
    const DocumentTables* m_tables = nullptr;
    const RowDef* m_rowDef = nullptr;
};

} // namespace ruduzav::rtf
