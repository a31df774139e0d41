// The control words the reader acts on, in one table: each row names a word, its kind and what it sets.
// Adding a word is adding a row. Every other word is ignored (or, after \*, skipped with its group).
#include "report/rtf/rtfparser.h"

#include <climits>
#include <string_view>
#include <unordered_map>

namespace ruduzav::rtf {

namespace {

// Upper bounds applied below: cells kept per row, tab stops per paragraph, the twips range used to
// clamp positions and indents, and fields per document.
constexpr size_t kMaxCells = 256;
constexpr int kMaxTabs = 64;
constexpr int kMaxTwips = 31680 * 2; // 44 inches: beyond any page
constexpr int kMaxFields = 100000;

} // namespace

/// The rows' functions: small templates over the property they set, so a row states its target.
struct ControlWords
{
    /// Words that open a destination: what the group that follows holds.
    enum DestinationWord : int {
        // Zero marks a row that opens no destination; handleDestination sends it to its default
        // case.
        NotADestination = 0,
        DestRtf,
        DestFonttbl,
        DestColortbl,
        DestPict,
        DestField,
        DestFldinst,
        DestFldrslt,
        DestShppict,
        DestUd,
        DestUpr,
        DestPntext,
        DestListtext,
        DestShprslt,
        DestResult,
        DestShpinst,
        DestShptxt,
        DestSkip, ///< a group whose content is never shown
    };

    /// How a word acts:
    ///  Destination: opens the destination of its group (Parser::handleDestination);
    ///  Toggle: switches a property on, or off with a parameter of 0;
    ///  Flag: sets a property to the row's value, whatever the parameter;
    ///  Value: sets a property to the parameter, kept within the row's range;
    ///  Symbol: stands for one character;
    ///  Action: anything else, done by the row's function.
    enum class Kind : std::uint8_t { Destination, Toggle, Flag, Value, Symbol, Action };

    // The parsed word as handlers see it. dispatch builds one for each call.
    struct Word
    {
        bool hasParam;
        int param;
        bool on; ///< no parameter, or one other than 0
    };

    using Handler = void (*)(Parser&, const Word&);

    // Which fields matter depends on kind: destination for Destination rows, symbol for Symbol
    // rows, and handler for all the others.
    struct Row
    {
        std::string_view name;
        Kind kind;
        int destination = NotADestination;
        Handler handler = nullptr;
        char16_t symbol = 0;
    };

    // Where a property lives.
    static CharProps& chr(Parser& p) { return p.m_state.chr; }
    static ParaProps& para(Parser& p) { return p.m_state.para; }
    static Parser::State& state(Parser& p) { return p.m_state; }
    static RowDef& rowDef(Parser& p) { return p.m_row; }
    static CellDef& cellDef(Parser& p) { return p.m_cell; }
    // Part accessors for the templates below. Each returns the object that holds the target
    // member, so Part(p).*Field names it. self lets a row set Parser's own members such as m_red
    // or m_tabType.
    static Parser& self(Parser& p) { return p; }

    // \b sets bold and \b0 clears it; any non-zero parameter counts as on.
    template <auto Part, auto Field> static void toggle(Parser& p, const Word& w) { Part(p).*Field = w.on; }

    // The parameter is ignored: \intbl and \intbl0 both set inTable.
    template <auto Part, auto Field, auto Value> static void flag(Parser& p, const Word&) { Part(p).*Field = Value; }

    template <auto Part, auto Field, int Low, int High> static void value(Parser& p, const Word& w)
    {
        Part(p).*Field = qBound(Low, w.param, High);
    }

    template <Underline U> static void underline(Parser& p, const Word& w)
    {
        p.m_state.chr.underline = w.on ? U : Underline::None;
    }

    template <Script S> static void script(Parser& p, const Word& w)
    {
        // A zero parameter returns to Normal whichever script was set, so \super0 also ends an
        // earlier \sub.
        p.m_state.chr.script = w.on ? S : Script::Normal;
    }

    template <int Alignment> static void cellAlign(Parser& p, const Word&)
    {
        // Stored on the pending cell definition, which \cellx later pushes onto the row.
        p.m_cell.vAlign = Qt::Alignment(Alignment);
    }

    template <BorderStyle S> static void borderStyle(Parser& p, const Word&)
    {
        // Skipped when borderTarget() returns null. The paragraph-border rows set m_borderTarget
        // to -1 before their style words arrive.
        if (Border* b = p.borderTarget()) {
            b->style = S;
        }
    }

    // These words fix the document code page to the template argument and need no parameter.
    template <int CodePage> static void codePage(Parser& p, const Word&) { p.setAnsiCodePage(CodePage); }

    static void ansiCodePage(Parser& p, const Word& w)
    {
        // A missing, zero or negative \ansicpg leaves the current code page in place.
        if (w.param > 0) {
            p.setAnsiCodePage(w.param);
        }
    }

    static void defaultFont(Parser& p, const Word& w)
    {
        p.m_tables.defaultFont = w.param;
        // Text that has not chosen a font with \f follows the default, so its code page is worked
        // out again through codePageForFont(-1).
        if (p.m_state.chr.font < 0) {
            p.m_state.chr.codePage = p.codePageForFont(-1);
        }
    }

    static void defaultTab(Parser& p, const Word& w)
    {
        // Zero or negative values are ignored and large ones are capped, e.g. \deftab100000
        // becomes 63360.
        if (w.param > 0) {
            p.m_tables.defaultTabTwips = qMin(w.param, kMaxTwips);
        }
    }

    static void charset(Parser& p, const Word& w)
    {
        // Only the entry being built in the font table takes a charset; elsewhere \fcharset does
        // nothing.
        if (p.m_state.dest == Parser::Dest::FontTable) {
            p.m_font.charset = w.param;
        }
    }

    static void font(Parser& p, const Word& w)
    {
        if (p.m_state.dest == Parser::Dest::FontTable) {
            // In the font table, \f starts a new entry. The previous entry is committed first only
            // when its number differs, so a repeated \f with the same number restarts that entry
            // without committing it.
            if (p.m_fontPending && p.m_font.number != w.param) {
                p.commitFont();
            }
            p.m_font = FontEntry{};
            p.m_font.number = w.param;
            p.m_fontPending = true;
        } else {
            // In text, \f sets the font and its code page together, so the bytes that follow
            // decode under that font's charset.
            p.m_state.chr.font = w.param;
            p.m_state.chr.codePage = p.codePageForFont(w.param);
        }
    }

    static void plain(Parser& p, const Word&)
    {
        CharProps& chr = p.m_state.chr;
        // link survives \plain, so text inside a field result keeps the hyperlink set at \fldrslt.
        // The code page goes back to the one codePageForFont(-1) gives.
        const int link = chr.link;
        chr = CharProps{};
        chr.link = link;
        chr.codePage = p.codePageForFont(-1);
    }

    static void fontSize(Parser& p, const Word& w)
    {
        // Half-points: a bare \fs gives 24, and a parameter is clamped to 2..3276.
        p.m_state.chr.sizeHalfPt = w.hasParam ? qBound(2, w.param, 3276) : 24;
    }

    static void noSuperSub(Parser& p, const Word&)
    {
        p.m_state.chr.script = Script::Normal;
        p.m_state.chr.raiseHalfPt = 0;
    }

    static void up(Parser& p, const Word& w)
    {
        p.m_state.chr.raiseHalfPt = qBound(-200, w.hasParam ? w.param : 6, 200);
    }

    static void down(Parser& p, const Word& w)
    {
        p.m_state.chr.raiseHalfPt = -qBound(-200, w.hasParam ? w.param : 6, 200);
    }

    // The parameter is clamped to plus or minus 2000 and multiplied by 5 into twips: \expnd4 gives
    // 20.
    static void expand(Parser& p, const Word& w) { p.m_state.chr.spacingTwips = qBound(-2000, w.param, 2000) * 5; }

    static void unicode(Parser& p, const Word& w)
    {
        p.m_ucSkip = 0;
        int code = w.param;
        if (code < 0) {
            code += 65536;
        }
        p.appendUnicode(code);
        // The next State::uc characters or control words are this character's fallback, and
        // dispatch drops them.
        p.m_ucSkip = p.m_state.uc;
    }

    static void paragraphDefaults(Parser& p, const Word&)
    {
        p.m_state.para = ParaProps{};
        // \pard also forgets a tab type set by \tqr, \tqc or \tqdec that no \tx has used yet.
        p.m_tabType = QTextOption::LeftTab;
    }

    // Shared by \par, \sect and \nestrow.
    static void paragraph(Parser& p, const Word&) { p.paragraphEnd(); }

    static void page(Parser& p, const Word&)
    {
        // Acts only in body text: the paragraph is closed before the sink gets the page break.
        // Inside other destinations \page does nothing.
        if (p.m_state.dest == Parser::Dest::Text) {
            p.paragraphEnd();
            p.m_sink->pageBreak();
        }
    }

    static void tabStop(Parser& p, const Word& w)
    {
        ParaProps& para = p.m_state.para;
        // Stops past 64 are dropped, but the pending type is still reset below.
        if (para.tabs.size() < kMaxTabs) {
            // The delimiter is a comma when the document code page is 1254 and a period otherwise.
            // Every tab stores it, whatever its type.
            const QChar delimiter = p.m_ansiCodePage == 1254 ? QLatin1Char(',') : QLatin1Char('.');
            para.tabs.append(QTextOption::Tab(twipsToPx(qBound(0, w.param, kMaxTwips)),
                                              static_cast<QTextOption::TabType>(p.m_tabType), delimiter));
        }
        // Tab type words come before their \tx. Each \tx uses the type once and then returns to
        // left.
        p.m_tabType = QTextOption::LeftTab;
    }

    // \itap0 clears inTable, and any positive level sets it.
    static void tableLevel(Parser& p, const Word& w) { p.m_state.para.inTable = w.param > 0; }

    static void cellEnd(Parser& p, const Word&)
    {
        if (p.m_state.dest == Parser::Dest::Text) {
            // Text still in the current run is handed over before the sink hears of the cell end,
            // so it lands in that cell.
            p.dropPendingSurrogate();
            p.flushRun();
            p.m_sink->cellEnd(p.m_state.para, p.m_row);
            // Counts the cells ended in this row; rowEnd sets it back to 0.
            ++p.m_cellIndex;
        }
    }

    static void rowEnd(Parser& p, const Word&)
    {
        if (p.m_state.dest != Parser::Dest::Text) {
            return;
        }
        p.dropPendingSurrogate();
        p.flushRun();
        p.m_sink->rowEnd(p.m_row);
        p.m_cellIndex = 0;
        // Height is counted only when a limit is set. Each row adds one line height, from the
        // current character and paragraph properties, to both the running total and the table
        // total.
        if (p.m_heightLimit > 0) {
            const double height = Parser::lineHeight(p.m_state.chr, p.m_state.para);
            p.m_height += height;
            p.m_tableHeight += height;
            // m_done only ever turns true here. It is set once either total passes its limit.
            p.m_done = p.m_done || p.m_height > p.m_heightLimit || p.m_tableHeight > Parser::kMaxTableHeight;
        }
    }

    static void rowDefaults(Parser& p, const Word&)
    {
        // \trowd begins a new row definition: the cells, the pending cell and the border target
        // all start over.
        p.m_row = RowDef{};
        p.m_cell = CellDef{};
        p.m_borderTarget = -1;
    }

    static void cellBoundary(Parser& p, const Word& w)
    {
        // \cellx closes the pending cell definition with its right edge. Border and shading words
        // before it belong to this cell, and those after it belong to the next.
        p.m_cell.rightTwips = qBound(-kMaxTwips, w.param, kMaxTwips);
        // Cells beyond 256 are dropped, but the pending cell is still reset.
        if (p.m_row.cells.size() < kMaxCells) {
            p.m_row.cells.push_back(p.m_cell);
        }
        p.m_cell = CellDef{};
        p.m_borderTarget = -1;
    }

    static void borderWidth(Parser& p, const Word& w)
    {
        if (Border* b = p.borderTarget()) {
            // Width is clamped to 0..1440 twips.
            b->widthTwips = qBound(0, w.param, 1440);
        }
    }

    static void borderColor(Parser& p, const Word& w)
    {
        if (Border* b = p.borderTarget()) {
            // Negative colour indexes become 0.
            b->color = qMax(0, w.param);
        }
    }

    static void binary(Parser& p, const Word& w)
    {
        // \binN takes N raw bytes straight from the input. N is clamped to what is left, so m_p
        // never passes m_end; e.g. \bin500 with 100 bytes left takes 100.
        const qint64 length = qMin<qint64>(qMax(0, w.param), p.m_end - p.m_p);
        // Only a picture keeps the bytes; anywhere else they are stepped over unread.
        if (p.m_state.dest == Parser::Dest::Picture) {
            p.m_picData.append(reinterpret_cast<const char*>(p.m_p), static_cast<qsizetype>(length));
        }
        p.m_p += length;
    }

    // find looks a name up in kRows, which is defined below with one row per word.
    static const Row* find(std::string_view name);
    static const Row kRows[];
};

namespace {

using W = ControlWords;
using Row = ControlWords::Row;
using Kind = ControlWords::Kind;
// Short names, so that each table row below reads as a single call.
constexpr int NotADestination = ControlWords::NotADestination;
constexpr int DestSkip = ControlWords::DestSkip;

// Builders for the four row shapes. Each fills the fields its kind uses and leaves the rest at
// their empty values.
constexpr Row destination(std::string_view name, int which)
{
    return {name, Kind::Destination, which, nullptr, 0};
}

// A skipped word opens a group that handleDestination passes whole to skipGroup.
constexpr Row skipped(std::string_view name)
{
    return {name, Kind::Destination, DestSkip, nullptr, 0};
}

constexpr Row row(std::string_view name, Kind kind, ControlWords::Handler handler)
{
    return {name, kind, NotADestination, handler, 0};
}

constexpr Row symbol(std::string_view name, char16_t c)
{
    return {name, Kind::Symbol, NotADestination, nullptr, c};
}

} // namespace

// clang-format off
const Row ControlWords::kRows[] = {
    // destinations
    destination("rtf", DestRtf), destination("urtf", DestRtf), destination("fonttbl", DestFonttbl),
    destination("colortbl", DestColortbl), destination("pict", DestPict), destination("field", DestField),
    destination("fldinst", DestFldinst), destination("fldrslt", DestFldrslt), destination("shppict", DestShppict),
    destination("ud", DestUd), destination("upr", DestUpr), destination("pntext", DestPntext),
    destination("listtext", DestListtext), destination("shprslt", DestShprslt), destination("result", DestResult),
    destination("shpinst", DestShpinst), destination("shptxt", DestShptxt),
    // groups whose content is never shown
    skipped("stylesheet"), skipped("info"), skipped("listtable"), skipped("listoverridetable"), skipped("revtbl"),
    skipped("rsidtbl"), skipped("header"), skipped("headerl"), skipped("headerr"), skipped("headerf"),
    skipped("footer"), skipped("footerl"), skipped("footerr"), skipped("footerf"), skipped("footnote"),
    skipped("annotation"), skipped("nonshppict"), skipped("xmlnstbl"), skipped("pn"), skipped("pntxta"),
    skipped("pntxtb"), skipped("objdata"), skipped("pgdsctbl"), skipped("filetbl"), skipped("private"),
    skipped("nonesttables"), skipped("generator"), skipped("themedata"), skipped("colorschememapping"),
    skipped("latentstyles"), skipped("datastore"), skipped("mmathPr"), skipped("txe"), skipped("xe"), skipped("tc"),
    skipped("author"), skipped("operator"), skipped("title"), skipped("subject"), skipped("keywords"),
    skipped("comment"), skipped("doccomm"), skipped("bkmkstart"), skipped("bkmkend"), skipped("atnid"),
    skipped("atnauthor"), skipped("ftnsep"), skipped("ftnsepc"), skipped("ftncn"), skipped("aftnsep"),
    skipped("aftnsepc"), skipped("aftncn"), skipped("fname"), skipped("falt"), skipped("panose"),
    skipped("blipuid"), skipped("picprop"), skipped("userprops"), skipped("template"),

    // header
    row("ansi", Kind::Action, &W::codePage<1252>),
    row("mac", Kind::Action, &W::codePage<10000>),
    row("pc", Kind::Action, &W::codePage<437>),
    row("pca", Kind::Action, &W::codePage<850>),
    row("ansicpg", Kind::Action, &W::ansiCodePage),
    row("deff", Kind::Action, &W::defaultFont),
    row("deftab", Kind::Action, &W::defaultTab),
    row("fcharset", Kind::Action, &W::charset),
    row("red", Kind::Value, &W::value<&W::self, &Parser::m_red, INT_MIN, INT_MAX>),
    row("green", Kind::Value, &W::value<&W::self, &Parser::m_green, INT_MIN, INT_MAX>),
    row("blue", Kind::Value, &W::value<&W::self, &Parser::m_blue, INT_MIN, INT_MAX>),

    // characters
    row("plain", Kind::Action, &W::plain),
    row("f", Kind::Action, &W::font),
    row("fs", Kind::Action, &W::fontSize),
    row("b", Kind::Toggle, &W::toggle<&W::chr, &CharProps::bold>),
    row("i", Kind::Toggle, &W::toggle<&W::chr, &CharProps::italic>),
    row("ul", Kind::Toggle, &W::underline<Underline::Single>),
    row("uld", Kind::Toggle, &W::underline<Underline::Dotted>),
    row("ulhair", Kind::Toggle, &W::underline<Underline::Dotted>),
    row("uldash", Kind::Toggle, &W::underline<Underline::Dashed>),
    row("uldashd", Kind::Toggle, &W::underline<Underline::Dashed>),
    row("uldashdd", Kind::Toggle, &W::underline<Underline::Dashed>),
    row("ulldash", Kind::Toggle, &W::underline<Underline::Dashed>),
    row("uldb", Kind::Toggle, &W::underline<Underline::Double>),
    row("ulth", Kind::Toggle, &W::underline<Underline::Thick>),
    row("ulthd", Kind::Toggle, &W::underline<Underline::Thick>),
    row("ulthdash", Kind::Toggle, &W::underline<Underline::Thick>),
    row("ulwave", Kind::Toggle, &W::underline<Underline::Wave>),
    row("ulhwave", Kind::Toggle, &W::underline<Underline::Wave>),
    row("ululdbwave", Kind::Toggle, &W::underline<Underline::Wave>),
    row("ulw", Kind::Toggle, &W::underline<Underline::Words>),
    row("ulnone", Kind::Flag, &W::flag<&W::chr, &CharProps::underline, Underline::None>),
    row("strike", Kind::Toggle, &W::toggle<&W::chr, &CharProps::strike>),
    row("striked", Kind::Toggle, &W::toggle<&W::chr, &CharProps::strike>),
    row("super", Kind::Toggle, &W::script<Script::Super>),
    row("sub", Kind::Toggle, &W::script<Script::Sub>),
    row("nosupersub", Kind::Action, &W::noSuperSub),
    row("up", Kind::Action, &W::up),
    row("dn", Kind::Action, &W::down),
    row("caps", Kind::Toggle, &W::toggle<&W::chr, &CharProps::caps>),
    row("scaps", Kind::Toggle, &W::toggle<&W::chr, &CharProps::smallCaps>),
    row("v", Kind::Toggle, &W::toggle<&W::chr, &CharProps::hidden>),
    row("cf", Kind::Value, &W::value<&W::chr, &CharProps::fg, 0, INT_MAX>),
    row("cb", Kind::Value, &W::value<&W::chr, &CharProps::bg, 0, INT_MAX>),
    row("chcbpat", Kind::Value, &W::value<&W::chr, &CharProps::bg, 0, INT_MAX>),
    row("highlight", Kind::Value, &W::value<&W::chr, &CharProps::bg, 0, INT_MAX>),
    row("expnd", Kind::Action, &W::expand),
    row("expndtw", Kind::Value, &W::value<&W::chr, &CharProps::spacingTwips, -10000, 10000>),
    row("lang", Kind::Value, &W::value<&W::chr, &CharProps::lang, INT_MIN, INT_MAX>),
    row("u", Kind::Action, &W::unicode),
    row("uc", Kind::Value, &W::value<&W::state, &Parser::State::uc, 0, 16>),

    // paragraphs
    row("pard", Kind::Action, &W::paragraphDefaults),
    row("par", Kind::Action, &W::paragraph),
    row("sect", Kind::Action, &W::paragraph),
    symbol("line", 0x2028),
    row("page", Kind::Action, &W::page),
    symbol("tab", u'\t'),
    row("ql", Kind::Flag, &W::flag<&W::para, &ParaProps::align, Align::Left>),
    row("qc", Kind::Flag, &W::flag<&W::para, &ParaProps::align, Align::Center>),
    row("qr", Kind::Flag, &W::flag<&W::para, &ParaProps::align, Align::Right>),
    row("qj", Kind::Flag, &W::flag<&W::para, &ParaProps::align, Align::Justify>),
    row("qd", Kind::Flag, &W::flag<&W::para, &ParaProps::align, Align::Justify>),
    row("li", Kind::Value, &W::value<&W::para, &ParaProps::leftIndent, -kMaxTwips, kMaxTwips>),
    row("lin", Kind::Value, &W::value<&W::para, &ParaProps::leftIndent, -kMaxTwips, kMaxTwips>),
    row("ri", Kind::Value, &W::value<&W::para, &ParaProps::rightIndent, -kMaxTwips, kMaxTwips>),
    row("rin", Kind::Value, &W::value<&W::para, &ParaProps::rightIndent, -kMaxTwips, kMaxTwips>),
    row("fi", Kind::Value, &W::value<&W::para, &ParaProps::firstIndent, -kMaxTwips, kMaxTwips>),
    row("sb", Kind::Value, &W::value<&W::para, &ParaProps::spaceBefore, 0, kMaxTwips>),
    row("sa", Kind::Value, &W::value<&W::para, &ParaProps::spaceAfter, 0, kMaxTwips>),
    row("sl", Kind::Value, &W::value<&W::para, &ParaProps::lineSpacing, -kMaxTwips, kMaxTwips>),
    row("slmult", Kind::Toggle, &W::toggle<&W::para, &ParaProps::lineMultiple>),
    row("tx", Kind::Action, &W::tabStop),
    row("tb", Kind::Flag, &W::flag<&W::self, &Parser::m_tabType, int(QTextOption::LeftTab)>),
    row("tqr", Kind::Flag, &W::flag<&W::self, &Parser::m_tabType, int(QTextOption::RightTab)>),
    row("tqc", Kind::Flag, &W::flag<&W::self, &Parser::m_tabType, int(QTextOption::CenterTab)>),
    row("tqdec", Kind::Flag, &W::flag<&W::self, &Parser::m_tabType, int(QTextOption::DelimiterTab)>),
    row("intbl", Kind::Flag, &W::flag<&W::para, &ParaProps::inTable, true>),
    row("itap", Kind::Action, &W::tableLevel),
    row("cell", Kind::Action, &W::cellEnd),
    row("row", Kind::Action, &W::rowEnd),
    symbol("nestcell", u'\t'),
    row("nestrow", Kind::Action, &W::paragraph),

    // tables
    row("trowd", Kind::Action, &W::rowDefaults),
    row("trgaph", Kind::Value, &W::value<&W::rowDef, &RowDef::gapTwips, 0, kMaxTwips>),
    row("trleft", Kind::Value, &W::value<&W::rowDef, &RowDef::leftTwips, -kMaxTwips, kMaxTwips>),
    row("trrh", Kind::Value, &W::value<&W::rowDef, &RowDef::heightTwips, -kMaxTwips, kMaxTwips>),
    row("trql", Kind::Flag, &W::flag<&W::rowDef, &RowDef::align, Align::Left>),
    row("trqc", Kind::Flag, &W::flag<&W::rowDef, &RowDef::align, Align::Center>),
    row("trqr", Kind::Flag, &W::flag<&W::rowDef, &RowDef::align, Align::Right>),
    row("trpaddl", Kind::Value, &W::value<&W::rowDef, &RowDef::padLeft, 0, kMaxTwips>),
    row("trpaddr", Kind::Value, &W::value<&W::rowDef, &RowDef::padRight, 0, kMaxTwips>),
    row("trpaddt", Kind::Value, &W::value<&W::rowDef, &RowDef::padTop, 0, kMaxTwips>),
    row("trpaddb", Kind::Value, &W::value<&W::rowDef, &RowDef::padBottom, 0, kMaxTwips>),
    row("cellx", Kind::Action, &W::cellBoundary),
    // the border the following \brdr words describe: 0..3 a cell's sides, 10..15 the row's
    row("clbrdrl", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, 0>),
    row("clbrdrt", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, 1>),
    row("clbrdrr", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, 2>),
    row("clbrdrb", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, 3>),
    row("trbrdrl", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, 10>),
    row("trbrdrt", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, 11>),
    row("trbrdrr", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, 12>),
    row("trbrdrb", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, 13>),
    row("trbrdrh", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, 14>),
    row("trbrdrv", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, 15>),
    // paragraph borders are not drawn: their \brdr words go nowhere
    row("brdrt", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, -1>),
    row("brdrb", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, -1>),
    row("brdrl", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, -1>),
    row("brdrr", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, -1>),
    row("box", Kind::Flag, &W::flag<&W::self, &Parser::m_borderTarget, -1>),
    row("brdrs", Kind::Flag, &W::borderStyle<BorderStyle::Single>),
    row("brdrth", Kind::Flag, &W::borderStyle<BorderStyle::Single>),
    row("brdrsh", Kind::Flag, &W::borderStyle<BorderStyle::Single>),
    row("brdrhair", Kind::Flag, &W::borderStyle<BorderStyle::Single>),
    row("brdrdb", Kind::Flag, &W::borderStyle<BorderStyle::Double>),
    row("brdrtriple", Kind::Flag, &W::borderStyle<BorderStyle::Double>),
    row("brdrdot", Kind::Flag, &W::borderStyle<BorderStyle::Dotted>),
    row("brdrdash", Kind::Flag, &W::borderStyle<BorderStyle::Dashed>),
    row("brdrdashsm", Kind::Flag, &W::borderStyle<BorderStyle::Dashed>),
    row("brdrnone", Kind::Flag, &W::borderStyle<BorderStyle::None>),
    row("brdrnil", Kind::Flag, &W::borderStyle<BorderStyle::None>),
    row("brdrw", Kind::Action, &W::borderWidth),
    row("brdrcf", Kind::Action, &W::borderColor),
    row("clcbpat", Kind::Value, &W::value<&W::cellDef, &CellDef::background, 0, INT_MAX>),
    row("clcfpat", Kind::Value, &W::value<&W::cellDef, &CellDef::pattern, 0, INT_MAX>),
    row("clshdng", Kind::Value, &W::value<&W::cellDef, &CellDef::shading, 0, 10000>),
    row("clvertalt", Kind::Flag, &W::cellAlign<Qt::AlignTop>),
    row("clvertalc", Kind::Flag, &W::cellAlign<Qt::AlignVCenter>),
    row("clvertalb", Kind::Flag, &W::cellAlign<Qt::AlignBottom>),
    row("clmgf", Kind::Flag, &W::flag<&W::cellDef, &CellDef::mergeFirst, true>),
    row("clmrg", Kind::Flag, &W::flag<&W::cellDef, &CellDef::merged, true>),
    row("clvmgf", Kind::Flag, &W::flag<&W::cellDef, &CellDef::vMergeFirst, true>),
    row("clvmrg", Kind::Flag, &W::flag<&W::cellDef, &CellDef::vMerged, true>),

    // pictures
    row("pngblip", Kind::Flag, &W::flag<&W::self, &Parser::m_picFormat, PictureFormat::Png>),
    row("jpegblip", Kind::Flag, &W::flag<&W::self, &Parser::m_picFormat, PictureFormat::Jpeg>),
    row("wmetafile", Kind::Flag, &W::flag<&W::self, &Parser::m_picFormat, PictureFormat::Wmf>),
    row("emfblip", Kind::Flag, &W::flag<&W::self, &Parser::m_picFormat, PictureFormat::Emf>),
    row("dibitmap", Kind::Flag, &W::flag<&W::self, &Parser::m_picFormat, PictureFormat::Dib>),
    row("wbitmap", Kind::Flag, &W::flag<&W::self, &Parser::m_picFormat, PictureFormat::Ddb>),
    row("picw", Kind::Value, &W::value<&W::self, &Parser::m_picW, 0, 1000000>),
    row("pich", Kind::Value, &W::value<&W::self, &Parser::m_picH, 0, 1000000>),
    row("picwgoal", Kind::Value, &W::value<&W::self, &Parser::m_picGoalW, 0, 1000000>),
    row("pichgoal", Kind::Value, &W::value<&W::self, &Parser::m_picGoalH, 0, 1000000>),
    row("picscalex", Kind::Value, &W::value<&W::self, &Parser::m_picScaleX, 1, 10000>),
    row("picscaley", Kind::Value, &W::value<&W::self, &Parser::m_picScaleY, 1, 10000>),
    row("bin", Kind::Action, &W::binary),

    // named characters
    symbol("emdash", 0x2014), symbol("endash", 0x2013), symbol("bullet", 0x2022), symbol("lquote", 0x2018),
    symbol("rquote", 0x2019), symbol("ldblquote", 0x201C), symbol("rdblquote", 0x201D), symbol("emspace", 0x2003),
    symbol("enspace", 0x2002), symbol("qmspace", 0x2005), symbol("zwj", 0x200D), symbol("zwnj", 0x200C),
    symbol("ltrmark", 0x200E), symbol("rtlmark", 0x200F),
};
// clang-format on

const ControlWords::Row* ControlWords::find(std::string_view name)
{
    // The index is built on first use and then shared. Its keys are views of the rows' string
    // literals, which last as long as the program. If a name appeared twice, emplace would keep
    // the first row.
    static const std::unordered_map<std::string_view, const Row*> index = [] {
        std::unordered_map<std::string_view, const Row*> map;
        // Reserving twice the row count keeps the load factor low and avoids rehashing while the
        // map is filled.
        map.reserve(std::size(kRows) * 2);
        for (const Row& entry : kRows) {
            map.emplace(entry.name, &entry);
        }
        return map;
    }();
    const auto it = index.find(name);
    // Unknown words give nullptr, which dispatch ignores unless they follow \*.
    return it == index.end() ? nullptr : it->second;
}

// Returns true when the word was dealt with as a destination, including skipping its group. It
// returns false only for a non-destination word that did not follow \*, so that dispatch goes on
// to its other handling.
bool Parser::handleDestination(int destination, bool ignorable)
{
    switch (destination) {
    case ControlWords::DestFonttbl:
        m_state.dest = Dest::FontTable;
        m_font = FontEntry{};
        // Number -1 and nothing pending mean the first \f in the table starts an entry without
        // committing anything.
        m_font.number = -1;
        m_fontPending = false;
        return true;
    case ControlWords::DestColortbl:
        m_state.dest = Dest::ColorTable;
        // -1 marks each channel as not yet given for the colour being read.
        m_red = m_green = m_blue = -1;
        return true;
    case ControlWords::DestPict:
        // A picture outside body text, e.g. inside a discarded destination, is skipped whole.
        if (m_state.dest != Dest::Text) {
            skipGroup();
            return true;
        }
        m_state.dest = Dest::Picture;
        // Every picture starts from scratch: unknown format, no data, no half-read hex digit, zero
        // sizes and 100 percent scale.
        m_picFormat = PictureFormat::Unknown;
        m_picData.clear();
        m_picNibble = -1;
        m_picW = m_picH = m_picGoalW = m_picGoalH = 0;
        m_picScaleX = m_picScaleY = 100;
        return true;
    case ControlWords::DestField:
        // Past kMaxFields no slot is added, and m_state.field keeps whichever field was current.
        if (m_fields.size() < static_cast<size_t>(kMaxFields)) {
            m_fields.push_back({});
            m_state.field = static_cast<int>(m_fields.size()) - 1;
        }
        return true;
    case ControlWords::DestFldinst:
        // Field instructions take over only from body text or discarded text; elsewhere the group
        // stays in its current destination.
        if (m_state.dest == Dest::Text || m_state.dest == Dest::Discard) {
            m_state.dest = Dest::FieldInst;
        }
        return true;
    case ControlWords::DestFldrslt:
        if (m_state.field >= 0) {
            // Text in the result carries the link of the field that \field opened in an enclosing
            // group.
            m_state.chr.link = fieldLink(m_state.field);
        }
        return true;
    case ControlWords::DestUpr:
        // The first branch is the code page version; the \ud branch below it repeats it in Unicode.
        if (m_state.dest == Dest::Text) {
            m_state.dest = Dest::Discard;
        }
        return true;
    case ControlWords::DestUd:
        if (m_state.dest == Dest::Discard && m_depth >= 2 && !m_saved.empty()) {
            // Back to the destination that held the \upr group.
            for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
                if (it->dest != Dest::Discard) {
                    m_state.dest = it->dest;
                    break;
                }
            }
        }
        return true;
    case ControlWords::DestShpinst:
        // A drawing shape: only the text of a text box in it is shown, where the shape stands.
        if (m_state.dest == Dest::Text) {
            m_state.dest = Dest::Discard;
        }
        return true;
    case ControlWords::DestShptxt:
        if (m_state.dest == Dest::Discard) {
            for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
                if (it->dest != Dest::Discard) {
                    m_state.dest = it->dest;
                    break;
                }
            }
        }
        return true;
    case ControlWords::DestShppict:
    case ControlWords::DestShprslt:
    case ControlWords::DestResult:
    // These groups are read in the current destination; the word itself changes nothing.
    case ControlWords::DestPntext:
    case ControlWords::DestListtext:
        return true;
    case ControlWords::DestSkip:
        skipGroup();
        return true;
    default:
        // DestRtf, NotADestination and any other value without a case land here. After \* the
        // group is skipped; otherwise nothing happens and dispatch continues.
        if (ignorable) {
            skipGroup();
            return true;
        }
        return false;
    }
}

void Parser::dispatch(std::string_view name, bool hasParam, int param)
{
    const ControlWords::Row* word = ControlWords::find(name);
    // \* applies only to the word straight after it, so the flag is read and cleared for every
    // word.
    const bool ignorable = m_starPending;
    m_starPending = false;
    // Unknown words, destination words and any word after \* go through handleDestination. A known
    // non-destination word after \* reaches its default case and has its group skipped.
    if (!word || word->kind == Kind::Destination || ignorable) {
        const int destination =
            word && word->kind == Kind::Destination ? word->destination : ControlWords::NotADestination;
        if (handleDestination(destination, ignorable)) {
            return;
        }
    }
    if (m_ucSkip > 0 && !(word && word->handler == &ControlWords::unicode)) {
        // A control word stands for one character of a \u fallback.
        --m_ucSkip;
        return;
    }
    if (!word || word->kind == Kind::Destination) {
        return;
    }
    if (word->kind == Kind::Symbol) {
        appendChar(word->symbol);
        return;
    }
    // on is true for a bare word or a non-zero parameter, so \b means on and \b0 means off.
    word->handler(*this, ControlWords::Word{hasParam, param, !hasParam || param != 0});
}

} // namespace ruduzav::rtf
