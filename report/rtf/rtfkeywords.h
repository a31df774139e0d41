#pragma once

#include <string_view>

namespace ruduzav::rtf {

/// The control words the reader acts on; every other word is ignored.
// clang-format off
enum Keyword : int {
    KwUnknown = 0,
    // destinations
    KwRtf, KwUrtf, KwFonttbl, KwColortbl, KwPict, KwField, KwFldinst, KwFldrslt, KwShppict, KwUd, KwUpr,
    KwPntext, KwListtext, KwShprslt, KwResult, KwShpinst, KwShptxt, KwSkipDestination,
    // header
    KwAnsi, KwMac, KwPc, KwPca, KwAnsicpg, KwDeff, KwDeftab, KwFcharset, KwRed, KwGreen, KwBlue,
    // characters
    KwPlain, KwF, KwFs, KwB, KwI, KwUl, KwUlDotted, KwUlDashed, KwUlDouble, KwUlThick, KwUlWave, KwUlWords,
    KwUlnone, KwStrike, KwSuper, KwSub, KwNosupersub, KwUp, KwDn, KwCaps, KwScaps, KwV, KwCf, KwCb, KwHighlight,
    KwExpnd, KwExpndtw, KwLang, KwU, KwUc,
    // paragraphs
    KwPard, KwPar, KwSect, KwLine, KwPage, KwTab, KwQl, KwQc, KwQr, KwQj, KwLi, KwRi, KwFi, KwSb, KwSa, KwSl,
    KwSlmult, KwTx, KwTb, KwTqr, KwTqc, KwTqdec, KwIntbl, KwItap, KwCell, KwRow, KwNestcell, KwNestrow,
    // tables
    KwTrowd, KwTrgaph, KwTrleft, KwTrrh, KwTrql, KwTrqc, KwTrqr, KwTrpaddl, KwTrpaddr, KwTrpaddt, KwTrpaddb,
    KwCellx, KwClbrdrl, KwClbrdrt, KwClbrdrr, KwClbrdrb, KwTrbrdrl, KwTrbrdrt, KwTrbrdrr, KwTrbrdrb, KwTrbrdrh,
    KwTrbrdrv, KwParaBorder, KwBrdrSingle, KwBrdrDouble, KwBrdrDotted, KwBrdrDashed, KwBrdrnone, KwBrdrw,
    KwBrdrcf, KwClcbpat, KwClcfpat, KwClshdng, KwClvertalt, KwClvertalc, KwClvertalb, KwClmgf, KwClmrg,
    KwClvmgf, KwClvmrg,
    // pictures
    KwPngblip, KwJpegblip, KwWmetafile, KwEmfblip, KwDibitmap, KwWbitmap, KwPicw, KwPich, KwPicwgoal,
    KwPichgoal, KwPicscalex, KwPicscaley, KwBin,
    // named characters
    KwEmdash, KwEndash, KwBullet, KwLquote, KwRquote, KwLdblquote, KwRdblquote, KwEmspace, KwEnspace,
    KwQmspace, KwZwj, KwZwnj, KwLtrmark, KwRtlmark,
};
// clang-format on

/// The keyword of a control word name (without backslash and parameter).
Keyword lookupKeyword(std::string_view name);

} // namespace ruduzav::rtf
