/*
 * Maps the names of RTF control words to Keyword values. The table lists each name once with its
 * keyword, and several names share one value: underline and border variants map to a common style,
 * and many groups whose content is not shown map to KwSkipDestination. The hash map is built from
 * the table on the first lookup and reused afterwards. Names match exactly and case-sensitively,
 * and any name not listed gives KwUnknown.
 */
#include "report/rtf/rtfkeywords.h"

#include <unordered_map>

namespace ruduzav::rtf {

namespace {

// One row of the name table; the name is a view of a string literal.
struct Entry
{
    // A view of a string literal, so the map's keys stay valid for the whole program.
    std::string_view name;
    // The value returned for this name; several entries may share it.
    Keyword keyword;
};

// clang-format off
constexpr Entry kEntries[] = {
    {"rtf", KwRtf}, {"urtf", KwUrtf}, {"fonttbl", KwFonttbl}, {"colortbl", KwColortbl}, {"pict", KwPict},
    {"field", KwField}, {"fldinst", KwFldinst}, {"fldrslt", KwFldrslt}, {"shppict", KwShppict}, {"ud", KwUd},
    {"upr", KwUpr}, {"pntext", KwPntext}, {"listtext", KwListtext}, {"shprslt", KwShprslt}, {"result", KwResult},
    // groups whose content is never shown
    {"stylesheet", KwSkipDestination}, {"info", KwSkipDestination}, {"listtable", KwSkipDestination},
    {"listoverridetable", KwSkipDestination}, {"revtbl", KwSkipDestination}, {"rsidtbl", KwSkipDestination},
    {"header", KwSkipDestination}, {"headerl", KwSkipDestination}, {"headerr", KwSkipDestination},
    {"headerf", KwSkipDestination}, {"footer", KwSkipDestination}, {"footerl", KwSkipDestination},
    {"footerr", KwSkipDestination}, {"footerf", KwSkipDestination}, {"footnote", KwSkipDestination},
    {"annotation", KwSkipDestination}, {"nonshppict", KwSkipDestination}, {"xmlnstbl", KwSkipDestination},
    {"pn", KwSkipDestination}, {"pntxta", KwSkipDestination}, {"pntxtb", KwSkipDestination},
    {"objdata", KwSkipDestination}, {"shpinst", KwShpinst}, {"shptxt", KwShptxt}, {"pgdsctbl", KwSkipDestination},
    {"filetbl", KwSkipDestination}, {"private", KwSkipDestination}, {"nonesttables", KwSkipDestination},
    {"generator", KwSkipDestination}, {"themedata", KwSkipDestination}, {"colorschememapping", KwSkipDestination},
    {"latentstyles", KwSkipDestination}, {"datastore", KwSkipDestination}, {"mmathPr", KwSkipDestination},
    {"txe", KwSkipDestination}, {"xe", KwSkipDestination}, {"tc", KwSkipDestination},
    {"author", KwSkipDestination}, {"operator", KwSkipDestination}, {"title", KwSkipDestination},
    {"subject", KwSkipDestination}, {"keywords", KwSkipDestination}, {"comment", KwSkipDestination},
    {"doccomm", KwSkipDestination}, {"bkmkstart", KwSkipDestination}, {"bkmkend", KwSkipDestination},
    {"atnid", KwSkipDestination}, {"atnauthor", KwSkipDestination}, {"ftnsep", KwSkipDestination},
    {"ftnsepc", KwSkipDestination}, {"ftncn", KwSkipDestination}, {"aftnsep", KwSkipDestination},
    {"aftnsepc", KwSkipDestination}, {"aftncn", KwSkipDestination}, {"fname", KwSkipDestination},
    {"falt", KwSkipDestination}, {"panose", KwSkipDestination}, {"blipuid", KwSkipDestination},
    {"picprop", KwSkipDestination}, {"userprops", KwSkipDestination}, {"template", KwSkipDestination},
    // header
    {"ansi", KwAnsi}, {"mac", KwMac}, {"pc", KwPc}, {"pca", KwPca}, {"ansicpg", KwAnsicpg}, {"deff", KwDeff},
    {"deftab", KwDeftab}, {"fcharset", KwFcharset}, {"red", KwRed}, {"green", KwGreen}, {"blue", KwBlue},
    // characters
    {"plain", KwPlain}, {"f", KwF}, {"fs", KwFs}, {"b", KwB}, {"i", KwI}, {"ul", KwUl}, {"uld", KwUlDotted},
    {"ulhair", KwUlDotted}, {"uldash", KwUlDashed}, {"uldashd", KwUlDashed}, {"uldashdd", KwUlDashed},
    {"ulldash", KwUlDashed}, {"uldb", KwUlDouble}, {"ulth", KwUlThick}, {"ulthd", KwUlThick},
    {"ulthdash", KwUlThick}, {"ulwave", KwUlWave}, {"ulhwave", KwUlWave}, {"ululdbwave", KwUlWave},
    {"ulw", KwUlWords}, {"ulnone", KwUlnone}, {"strike", KwStrike}, {"striked", KwStrike}, {"super", KwSuper},
    {"sub", KwSub}, {"nosupersub", KwNosupersub}, {"up", KwUp}, {"dn", KwDn}, {"caps", KwCaps},
    {"scaps", KwScaps}, {"v", KwV}, {"cf", KwCf}, {"cb", KwCb}, {"highlight", KwHighlight},
    {"chcbpat", KwCb}, {"expnd", KwExpnd}, {"expndtw", KwExpndtw}, {"lang", KwLang}, {"u", KwU}, {"uc", KwUc},
    // paragraphs
    {"pard", KwPard}, {"par", KwPar}, {"sect", KwSect}, {"line", KwLine}, {"page", KwPage}, {"tab", KwTab},
    {"ql", KwQl}, {"qc", KwQc}, {"qr", KwQr}, {"qj", KwQj}, {"qd", KwQj}, {"li", KwLi}, {"lin", KwLi},
    {"ri", KwRi}, {"rin", KwRi}, {"fi", KwFi}, {"sb", KwSb}, {"sa", KwSa}, {"sl", KwSl}, {"slmult", KwSlmult},
    {"tx", KwTx}, {"tb", KwTb}, {"tqr", KwTqr}, {"tqc", KwTqc}, {"tqdec", KwTqdec}, {"intbl", KwIntbl},
    {"itap", KwItap}, {"cell", KwCell}, {"row", KwRow}, {"nestcell", KwNestcell}, {"nestrow", KwNestrow},
    // tables
    {"trowd", KwTrowd}, {"trgaph", KwTrgaph}, {"trleft", KwTrleft}, {"trrh", KwTrrh}, {"trql", KwTrql},
    {"trqc", KwTrqc}, {"trqr", KwTrqr}, {"trpaddl", KwTrpaddl}, {"trpaddr", KwTrpaddr}, {"trpaddt", KwTrpaddt},
    {"trpaddb", KwTrpaddb}, {"cellx", KwCellx}, {"clbrdrl", KwClbrdrl}, {"clbrdrt", KwClbrdrt},
    {"clbrdrr", KwClbrdrr}, {"clbrdrb", KwClbrdrb}, {"trbrdrl", KwTrbrdrl}, {"trbrdrt", KwTrbrdrt},
    {"trbrdrr", KwTrbrdrr}, {"trbrdrb", KwTrbrdrb}, {"trbrdrh", KwTrbrdrh}, {"trbrdrv", KwTrbrdrv},
    {"brdrt", KwParaBorder}, {"brdrb", KwParaBorder}, {"brdrl", KwParaBorder}, {"brdrr", KwParaBorder},
    {"box", KwParaBorder}, {"brdrs", KwBrdrSingle}, {"brdrth", KwBrdrSingle}, {"brdrsh", KwBrdrSingle},
    {"brdrhair", KwBrdrSingle}, {"brdrdb", KwBrdrDouble}, {"brdrtriple", KwBrdrDouble},
    {"brdrdot", KwBrdrDotted}, {"brdrdash", KwBrdrDashed}, {"brdrdashsm", KwBrdrDashed},
    {"brdrnone", KwBrdrnone}, {"brdrnil", KwBrdrnone}, {"brdrw", KwBrdrw}, {"brdrcf", KwBrdrcf},
    {"clcbpat", KwClcbpat}, {"clcfpat", KwClcfpat}, {"clshdng", KwClshdng}, {"clvertalt", KwClvertalt},
    {"clvertalc", KwClvertalc}, {"clvertalb", KwClvertalb}, {"clmgf", KwClmgf}, {"clmrg", KwClmrg},
    {"clvmgf", KwClvmgf}, {"clvmrg", KwClvmrg},
    // pictures
    {"pngblip", KwPngblip}, {"jpegblip", KwJpegblip}, {"wmetafile", KwWmetafile}, {"emfblip", KwEmfblip},
    {"dibitmap", KwDibitmap}, {"wbitmap", KwWbitmap}, {"picw", KwPicw}, {"pich", KwPich},
    {"picwgoal", KwPicwgoal}, {"pichgoal", KwPichgoal}, {"picscalex", KwPicscalex}, {"picscaley", KwPicscaley},
    {"bin", KwBin},
    // named characters
    {"emdash", KwEmdash}, {"endash", KwEndash}, {"bullet", KwBullet}, {"lquote", KwLquote}, {"rquote", KwRquote},
    {"ldblquote", KwLdblquote}, {"rdblquote", KwRdblquote}, {"emspace", KwEmspace}, {"enspace", KwEnspace},
    {"qmspace", KwQmspace}, {"zwj", KwZwj}, {"zwnj", KwZwnj}, {"ltrmark", KwLtrmark}, {"rtlmark", KwRtlmark},
};
// clang-format on

const std::unordered_map<std::string_view, Keyword>& table()
{
    // The function-local static is built once, on the first call; C++ guarantees that this
    // initialization runs only once, even if the first calls race.
    static const std::unordered_map<std::string_view, Keyword> map = [] {
        std::unordered_map<std::string_view, Keyword> m;
        // Room for twice the entry count is reserved, so the map never rehashes while it is
        // filled.
        m.reserve(std::size(kEntries) * 2);
        for (const Entry& e : kEntries) {
            // emplace keeps an existing key, so if a name were listed twice the first entry would
            // win.
            m.emplace(e.name, e.keyword);
        }
        return m;
    }();
    return map;
}

} // namespace

// The whole name must match a listed entry exactly; anything else, including an empty name, gives
// KwUnknown.
Keyword lookupKeyword(std::string_view name)
{
    const auto& map = table();
    const auto it = map.find(name);
    return it == map.end() ? KwUnknown : it->second;
}

} // namespace ruduzav::rtf
