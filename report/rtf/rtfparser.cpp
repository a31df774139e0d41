/*
 * Parses an RTF byte stream in one pass and hands the document to a Sink as runs of equally
 * formatted text, pictures, and paragraph, cell and row ends. parse() checks the opening, attaches
 * the parser's tables and current row definition to the sink, then loops over braces, control
 * words and literal text. Each opened group saves a copy of State, up to kMaxSavedStates, and its
 * closing brace restores it. Text in the Text destination collects in m_run until the character
 * properties or table flag change, and flushRun then passes it on. Header destinations fill
 * m_tables with fonts, colours and links for the sink, and an optional height estimate stops
 * output early by setting m_done.
 */
#include "report/rtf/rtfparser.h"

#include "common/turkishcase.h"
#include "report/rtf/rtfreader.h"

#include <algorithm>
#include <array>
#include <climits>

namespace ruduzav::rtf {

namespace {

// Caps on collected input: a field instruction stops at 2048 UTF-16 units, a font name at 256, and
// the font and colour tables stop growing at 4096 entries each; extra data is dropped silently.
constexpr qsizetype kMaxFieldInstruction = 2048;
constexpr qsizetype kMaxFontName = 256;
constexpr size_t kMaxFonts = 4096;
constexpr size_t kMaxColors = 4096;
// Decoded pictures of one document together: a few megapixels at least, then in step with the input.
constexpr qint64 kMinPixelBudget = 8'000'000;
// At 8 pixels per input byte, a 2 000 000 byte document gets 16 000 000 pixels, and anything under
// 1 000 000 bytes gets the 8 000 000 floor.
constexpr qint64 kPixelsPerInputByte = 8;
// Text height estimate: pixels of an em per half-point, and the narrow page width the estimate assumes.
constexpr double kEmPerHalfPoint = 96.0 / 72.0 / 2.0;
// With kEmPerHalfPoint, 24 half-points (12 pt) is 24 * 96/72/2 = 16 px; 300 px is the wrap width
// outside tables and the upper bound of a cell's width in pageWidth().
constexpr double kReferenceWidth = 300.0;

// Bytes that end a run of literal text.
constexpr std::array<bool, 256> specialBytes()
{
    // Every C0 control byte, the backslash and both braces end a run; bytes from 0x80 up stay in
    // literal runs.
    std::array<bool, 256> t{};
    for (int i = 0; i < 0x20; ++i) {
        t[i] = true;
    }
    t['\\'] = true;
    t['{'] = true;
    t['}'] = true;
    return t;
}
constexpr std::array<bool, 256> kSpecial = specialBytes();

constexpr std::array<signed char, 256> hexTable()
{
    // Bytes that are not hex digits map to -1, which callers test to skip or reject them; both
    // letter cases are accepted.
    std::array<signed char, 256> t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = -1;
    }
    for (int i = 0; i < 10; ++i) {
        t['0' + i] = static_cast<signed char>(i);
    }
    for (int i = 0; i < 6; ++i) {
        t['a' + i] = static_cast<signed char>(10 + i);
        t['A' + i] = static_cast<signed char>(10 + i);
    }
    return t;
}
constexpr std::array<signed char, 256> kHex = hexTable();

bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

/// Length of the UTF-8 sequence that starts with lead (1 for stray continuation bytes).
int utf8Length(unsigned char lead)
{
    // Bytes below 0xC0, whether ASCII or continuation bytes, count as one so a skip always
    // advances; leads from 0xF0 up, valid or not, count as four.
    if (lead < 0xC0) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    return 4;
}

/// The target of a HYPERLINK field instruction, or an empty string.
QString hyperlinkTarget(const QString& instruction)
{
    QStringView s = QStringView(instruction).trimmed();
    if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
        return {};
    }
    // The prefix test is case-insensitive, and mid(9) skips the nine letters of the keyword.
    s = s.mid(9).trimmed();
    QString anchor;
    while (s.startsWith(u'\\')) {
        // switches such as \l "anchor" or \o "tip"
        const bool local = s.size() > 1 && s[1] == u'l';
        // Each switch is taken as a backslash plus one letter; only \l keeps its value, as an
        // anchor, and a later \l replaces an earlier one.
        s = s.mid(2).trimmed();
        QStringView value;
        if (s.startsWith(u'"')) {
            const qsizetype close = s.indexOf(u'"', 1);
            // An unclosed quote takes the rest of the instruction as the value.
            value = close > 0 ? s.mid(1, close - 1) : s.mid(1);
            s = close > 0 ? s.mid(close + 1).trimmed() : QStringView();
        } else {
            const qsizetype space = s.indexOf(u' ');
            value = space > 0 ? s.left(space) : s;
            s = space > 0 ? s.mid(space).trimmed() : QStringView();
        }
        if (local) {
            anchor = QLatin1Char('#') + value.toString();
        }
    }
    QString target;
    if (s.startsWith(u'"')) {
        const qsizetype close = s.indexOf(u'"', 1);
        target = (close > 0 ? s.mid(1, close - 1) : s.mid(1)).toString();
    } else {
        const qsizetype space = s.indexOf(u' ');
        target = (space > 0 ? s.left(space) : s).toString();
    }
    // Example: HYPERLINK \l "top" has no target after the switch and returns "#top"; with a target
    // the anchor is appended to it.
    if (target.isEmpty() || target.startsWith(u'\\')) {
        return anchor;
    }
    return target + anchor;
}

} // namespace

// m_p walks from m_begin to m_end over the caller's bytes, which must stay alive for the whole
// parse; the pixel budget is fixed here from the input size.
Parser::Parser(QByteArrayView input, bool utf8Text, Sink* sink)
    : m_begin(reinterpret_cast<const unsigned char*>(input.data())), m_p(m_begin), m_end(m_begin + input.size()),
      m_utf8(utf8Text), m_sink(sink),
      m_pixelBudget(std::max<qint64>(kMinPixelBudget, qint64(input.size()) * kPixelsPerInputByte))
{
}

bool Parser::parse()
{
    // The opening must be "{\rtf" or "{\urtf" followed by a non-letter.
    QByteArrayView view(m_begin, m_end - m_begin);
    qsizetype nameLength = 0;
    // Example: "{\rtf1" passes because '1' is no letter, while "{\rtfx" fails; nameLength leaves
    // out the backslash, so index 2 + nameLength is the byte after the name.
    if (view.startsWith("{\\rtf")) {
        nameLength = 3;
    } else if (view.startsWith("{\\urtf")) {
        nameLength = 4;
        m_utf8 = true;
    } else {
        return false;
    }
    if (view.size() > 2 + nameLength && isLetter(m_begin[2 + nameLength])) {
        return false;
    }
    // The sink gets pointers to the tables and row the parser keeps filling; until the font table
    // is read, code pages come from m_ansiCodePage.
    m_sink->attach(&m_tables, &m_row);
    m_saved.reserve(16);
    m_run.reserve(256);
    m_state.chr.codePage = m_ansiCodePage;
    m_decoder.setCodePage(m_ansiCodePage);

    // The loop ends at end of input, or once m_done is set by the outermost closing brace, a stray
    // brace or a height limit.
    while (m_p < m_end && !m_done) {
        const unsigned char c = *m_p;
        if (c == '\\') {
            controlWord();
        } else if (c == '{') {
            ++m_p;
            openGroup();
        } else if (c == '}') {
            ++m_p;
            closeGroup();
        } else if (kSpecial[c]) {
            ++m_p;
            if (c == '\t') {
                appendChar(u'\t');
            }
            // CR, LF, NUL (the trailing NUL of saved rich edit streams) and other control bytes are not text.
        } else {
            // Literal text is taken up to the next special byte, so "abc\par" reaches textBytes as
            // "abc".
            const unsigned char* start = m_p;
            while (m_p < m_end && !kSpecial[*m_p]) {
                ++m_p;
            }
            m_starPending = false;
            textBytes(start, m_p);
        }
    }
    // A picture group still open at end of input is still decoded and emitted.
    if (m_state.dest == Dest::Picture) {
        finishPicture();
    }
    // A dangling high surrogate becomes U+FFFD inside the last run before that run is flushed, and
    // finish() comes after all text.
    dropPendingSurrogate();
    flushRun();
    m_sink->finish(m_state.para);
    return true;
}

void Parser::openGroup()
{
    m_starPending = false;
    ++m_depth;
    // Past kMaxSavedStates nested groups no state is saved; m_overflow counts them, so popState
    // skips the same number of restores and changes made in those deep groups stay in force after
    // they close.
    if (m_saved.size() < static_cast<size_t>(kMaxSavedStates)) {
        m_saved.push_back(m_state);
    } else {
        ++m_overflow;
    }
    // An open group ends the fallback of a \u.
    m_ucSkip = 0;
}

void Parser::popState()
{
    --m_depth;
    if (m_depth <= 0) {
        // The document's own closing brace: its last paragraph keeps the properties it was given.
        m_done = true;
        return;
    }
    // Overflowed groups are the innermost, so they close first without touching m_state.
    if (m_overflow > 0) {
        --m_overflow;
    } else if (!m_saved.empty()) {
        m_state = std::move(m_saved.back());
        m_saved.pop_back();
    }
}

void Parser::closeGroup()
{
    m_starPending = false;
    m_ucSkip = 0;
    // A closing brace with no group open also ends the parse.
    if (m_depth <= 0) {
        m_done = true;
        return;
    }
    const Dest dest = m_state.dest;
    // parentDest is the destination the group returns to; with an overflowed stack it is unknown
    // and taken to be the current one.
    const Dest parentDest = (m_overflow == 0 && !m_saved.empty()) ? m_saved.back().dest : dest;
    // A font entry with no terminating semicolon is still committed when its group closes.
    if (dest == Dest::FontTable && m_fontPending) {
        commitFont();
    }
    // Only the outermost picture group decodes; nested groups inside it close as ordinary groups,
    // and a picture that returns to a non-text destination is thrown away.
    if (dest == Dest::Picture && parentDest != Dest::Picture) {
        popState();
        if (m_state.dest == Dest::Text) {
            finishPicture();
        } else {
            m_picData.clear();
        }
        return;
    }
    popState();
    // On leaving the font table, code pages of the current and saved states are recomputed from
    // the fonts now known.
    if (dest == Dest::FontTable && m_state.dest != Dest::FontTable) {
        finishFontTable();
    }
}

// \bin is handled because its binary payload may hold braces that would upset the depth count; at
// depth 1, "\bin3 a}b}" skips the three bytes "a}b" and stops at the last brace.
void Parser::skipGroup()
{
    // Scans to the brace that closes the current group without interpreting anything but \bin data.
    qint64 depth = 1;
    while (m_p < m_end) {
        const unsigned char c = *m_p++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                break;
            }
        } else if (c == '\\' && m_p < m_end) {
            const unsigned char n = *m_p;
            // Escaped braces and backslashes are stepped over so they do not count as group
            // delimiters.
            if (n == '{' || n == '}' || n == '\\') {
                ++m_p;
            } else if (n == 'b' && m_end - m_p > 3 && m_p[1] == 'i' && m_p[2] == 'n' && !isLetter(m_p[3])) {
                m_p += 3;
                qint64 length = 0;
                bool negative = false;
                if (m_p < m_end && *m_p == '-') {
                    negative = true;
                    ++m_p;
                }
                while (m_p < m_end && isDigit(*m_p)) {
                    // Lengths are clamped at INT_MAX and then at the remaining input, so a huge
                    // \bin ends the skip at end of input; a negative length skips nothing.
                    length = qMin<qint64>(length * 10 + (*m_p - '0'), qint64(INT_MAX));
                    ++m_p;
                }
                if (m_p < m_end && *m_p == ' ') {
                    ++m_p;
                }
                if (!negative) {
                    m_p += qMin<qint64>(length, m_end - m_p);
                }
            }
        }
    }
    m_starPending = false;
    m_ucSkip = 0;
    // popState restores the state saved when the group opened, without closeGroup's font-table or
    // picture handling.
    popState();
}

void Parser::controlWord()
{
    // m_p is at the backslash.
    ++m_p;
    if (m_p >= m_end) {
        return;
    }
    const unsigned char c = *m_p;
    if (!isLetter(c)) {
        ++m_p;
        controlSymbol(c);
        return;
    }
    // Control words are letters only; any other byte after the backslash is a one-character
    // control symbol.
    const unsigned char* nameStart = m_p;
    while (m_p < m_end && isLetter(*m_p)) {
        ++m_p;
    }
    // Names longer than any real control word are cut; they cannot match anything anyway.
    const std::string_view name(reinterpret_cast<const char*>(nameStart),
                                static_cast<size_t>(qMin<qsizetype>(m_p - nameStart, 32)));
    // Example: "\fs-20 " gives name "fs", a parameter of -20, and consumes the single delimiting
    // space; "\b0" has parameter 0, and "\b" has none.
    bool hasParam = false;
    bool negative = false;
    qint64 value = 0;
    // A minus counts only when a digit follows it.
    if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && isDigit(m_p[1])) {
        negative = true;
        ++m_p;
    }
    while (m_p < m_end && isDigit(*m_p)) {
        hasParam = true;
        // Digits beyond INT_MAX are clamped instead of overflowing.
        value = qMin<qint64>(value * 10 + (*m_p - '0'), qint64(INT_MAX));
        ++m_p;
    }
    if (m_p < m_end && *m_p == ' ') {
        ++m_p;
    }
    dispatch(name, hasParam, static_cast<int>(negative ? -value : value));
}

void Parser::controlSymbol(unsigned char c)
{
    switch (c) {
    case '\'': {
        m_starPending = false;
        if (m_end - m_p >= 2 && kHex[m_p[0]] >= 0 && kHex[m_p[1]] >= 0) {
            const auto byte = static_cast<unsigned char>(kHex[m_p[0]] * 16 + kHex[m_p[1]]);
            m_p += 2;
            hexByte(byte);
        } else if (m_ucSkip > 0) {
            --m_ucSkip;
        }
        return;
    }
    case '*':
        // The mark applies to the next control word; text, other symbols and group boundaries
        // clear it.
        m_starPending = true;
        return;
    case '\\':
    case '{':
    case '}':
        m_starPending = false;
        appendChar(c);
        return;
    case '~':
        appendChar(0x00A0);
        return;
    case '-':
        appendChar(0x00AD);
        return;
    case '_':
        appendChar(0x2011);
        return;
    case '\r':
    case '\n':
        // A backslash before a line end is a paragraph mark.
        m_starPending = false;
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        paragraphEnd();
        return;
    default:
        m_starPending = false;
        if (m_ucSkip > 0) {
            --m_ucSkip;
        }
        return;
    }
}

void Parser::textBytes(const unsigned char* begin, const unsigned char* end)
{
    while (m_ucSkip > 0 && begin < end) {
        begin += m_utf8 ? qMin<qsizetype>(utf8Length(*begin), end - begin) : 1;
        --m_ucSkip;
    }
    if (begin >= end) {
        return;
    }
    switch (m_state.dest) {
    case Dest::Text: {
        // Hidden text is dropped entirely and neither opens nor breaks a run.
        if (m_state.chr.hidden) {
            return;
        }
        dropPendingSurrogate();
        prepareRun();
        if (m_state.chr.codePage < 0) {
            // Symbol fonts: every byte is a glyph number, ASCII ones included.
            m_decoder.setCodePage(m_state.chr.codePage);
            m_decoder.decode(begin, end - begin, m_run);
            return;
        }
        // ASCII stretches are appended directly, and only stretches of bytes from 0x80 up go
        // through UTF-8 or the code-page decoder, each stretch in one call.
        const unsigned char* p = begin;
        while (p < end) {
            const unsigned char* ascii = p;
            while (p < end && *p < 0x80) {
                ++p;
            }
            if (p > ascii) {
                m_run.append(QLatin1String(reinterpret_cast<const char*>(ascii), p - ascii));
            }
            const unsigned char* high = p;
            while (p < end && *p >= 0x80) {
                ++p;
            }
            if (p > high) {
                if (m_utf8) {
                    appendSanitized(QString::fromUtf8(reinterpret_cast<const char*>(high), p - high), m_run);
                } else {
                    m_decoder.setCodePage(m_state.chr.codePage);
                    m_decoder.decode(high, p - high, m_run);
                }
            }
        }
        return;
    }
    case Dest::Discard:
        return;
    case Dest::Picture:
        // Non-hex bytes such as spaces are ignored, and m_picNibble carries an odd half byte
        // across text pieces and line breaks.
        for (const unsigned char* p = begin; p < end; ++p) {
            const int v = kHex[*p];
            if (v < 0) {
                continue;
            }
            if (m_picNibble < 0) {
                m_picNibble = v;
            } else {
                m_picData.append(static_cast<char>(m_picNibble * 16 + v));
                m_picNibble = -1;
            }
        }
        return;
    case Dest::ColorTable:
        for (const unsigned char* p = begin; p < end; ++p) {
            // The colour table's text matters only for the semicolon ending each entry; the
            // components come from control words.
            if (*p == ';') {
                commitColor();
            }
        }
        return;
    case Dest::FontTable:
        for (const unsigned char* p = begin; p < end; ++p) {
            if (*p == ';') {
                commitFont();
            } else if (m_font.name.size() < kMaxFontName) {
                if (*p < 0x80 || !m_utf8) {
                    m_decoder.setCodePage(fontNameCodePage());
                    m_decoder.decodeByte(*p, m_font.name);
                } else {
                    const qsizetype n = qMin<qsizetype>(utf8Length(*p), end - p);
                    m_font.name.append(QString::fromUtf8(reinterpret_cast<const char*>(p), n));
                    p += n - 1;
                }
            }
        }
        return;
    case Dest::FieldInst:
        if (m_state.field >= 0) {
            QString& instruction = m_fields[static_cast<size_t>(m_state.field)].instruction;
            if (instruction.size() < kMaxFieldInstruction) {
                // n counts input bytes, so decoded text may come out shorter than the room left.
                const qsizetype n = qMin<qsizetype>(end - begin, kMaxFieldInstruction - instruction.size());
                if (m_utf8) {
                    instruction.append(QString::fromUtf8(reinterpret_cast<const char*>(begin), n));
                } else {
                    m_decoder.setCodePage(m_state.chr.codePage);
                    m_decoder.decode(begin, n, instruction);
                }
            }
        }
        return;
    }
}

void Parser::hexByte(unsigned char byte)
{
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    switch (m_state.dest) {
    case Dest::Text:
        if (!m_state.chr.hidden) {
            dropPendingSurrogate();
            prepareRun();
            // The decoder is shared between destinations, so its code page is set before every
            // byte.
            m_decoder.setCodePage(m_state.chr.codePage);
            m_decoder.decodeByte(byte, m_run);
        }
        return;
    case Dest::FontTable:
        if (m_font.name.size() < kMaxFontName) {
            m_decoder.setCodePage(fontNameCodePage());
            m_decoder.decodeByte(byte, m_font.name);
        }
        return;
    case Dest::FieldInst:
        if (m_state.field >= 0) {
            QString& instruction = m_fields[static_cast<size_t>(m_state.field)].instruction;
            if (instruction.size() < kMaxFieldInstruction) {
                m_decoder.setCodePage(m_state.chr.codePage);
                m_decoder.decodeByte(byte, instruction);
            }
        }
        return;
    default:
        return;
    }
}

void Parser::appendChar(char16_t c)
{
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    // Any character passing through here first turns a pending high surrogate into U+FFFD.
    dropPendingSurrogate();
    emitChar(c);
}

void Parser::emitChar(char16_t c)
{
    switch (m_state.dest) {
    case Dest::Text:
        if (!m_state.chr.hidden) {
            prepareRun();
            m_run.append(QChar(c));
        }
        return;
    case Dest::FontTable:
        if (c == u';') {
            commitFont();
        } else if (m_font.name.size() < kMaxFontName) {
            m_font.name.append(QChar(c));
        }
        return;
    case Dest::FieldInst:
        if (m_state.field >= 0) {
            QString& instruction = m_fields[static_cast<size_t>(m_state.field)].instruction;
            if (instruction.size() < kMaxFieldInstruction) {
                instruction.append(QChar(c));
            }
        }
        return;
    default:
        return;
    }
}

void Parser::appendUnicode(int code)
{
    const auto u = static_cast<char16_t>(code & 0xFFFF);
    if (QChar::isHighSurrogate(u)) {
        dropPendingSurrogate();
        // A high surrogate waits for its low half; two highs in a row turn the first into U+FFFD.
        m_pendingHigh = u;
        return;
    }
    if (QChar::isLowSurrogate(u)) {
        // A complete pair is emitted as its two halves; a lone low surrogate becomes U+FFFD.
        if (m_pendingHigh) {
            const char16_t high = m_pendingHigh;
            m_pendingHigh = 0;
            emitChar(high);
            emitChar(u);
        } else {
            emitChar(0xFFFD);
        }
        return;
    }
    dropPendingSurrogate();
    if (m_state.dest == Dest::Text && m_state.chr.codePage < 0 && u >= 0xF020 && u <= 0xF0FF) {
        // Symbol fonts' glyphs in the private use area (U+F0B7 is the bullet): the same table as their bytes.
        if (!m_state.chr.hidden) {
            prepareRun();
            m_decoder.setCodePage(m_state.chr.codePage);
            // Subtracting 0xF000 maps U+F020..U+F0FF back to the bytes 0x20..0xFF.
            m_decoder.decodeByte(static_cast<unsigned char>(u - 0xF000), m_run);
        }
        return;
    }
    // Control characters other than tab are dropped, as in appendSanitized.
    if (u < 0x20 && u != u'\t') {
        return;
    }
    // Besides the structure characters, U+FFFE and U+FFFF also become U+FFFD here.
    if (u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC || u == 0x2029 || u == 0xFFFE || u == 0xFFFF) {
        emitChar(0xFFFD);
        return;
    }
    emitChar(u);
}

void Parser::dropPendingSurrogate()
{
    if (m_pendingHigh) {
        m_pendingHigh = 0;
        emitChar(0xFFFD);
    }
}

void Parser::appendSanitized(QStringView text, QString& out)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 && u != u'\t') {
            continue;
        }
        // Characters the text document uses for its own structure never come from the input.
        if (u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC || u == 0x2029) {
            out.append(QChar(0xFFFD));
        } else {
            out.append(ch);
        }
    }
}

void Parser::prepareRun()
{
    // A run starts with the current character properties and table flag; a change in either
    // flushes the text so far, so each text() call has one format.
    if (m_run.isEmpty()) {
        m_runProps = m_state.chr;
        m_runInTable = m_state.para.inTable;
    } else if (m_runInTable != m_state.para.inTable || m_runProps != m_state.chr) {
        flushRun();
        m_runProps = m_state.chr;
        m_runInTable = m_state.para.inTable;
    }
    // Paragraph properties are captured only when a height limit is set, because only the estimate
    // reads them.
    if (m_heightLimit > 0 && m_run.isEmpty()) {
        m_runParaProps = m_state.para;
    }
}

void Parser::flushRun()
{
    if (m_run.isEmpty()) {
        return;
    }
    if (m_heightLimit > 0) {
        // The estimate counts the run's width in lines of a narrow page; text beyond the limit is not kept.
        const double charWidth =
            m_runProps.sizeHalfPt * kEmPerHalfPoint * 0.6 + qMax(0.0, twipsToPx(m_runProps.spacingTwips));
        // Example: 12 pt text outside a table has charWidth 24 * kEmPerHalfPoint * 0.6 = 9.6 px
        // and line height 19.2 px, so perChar = 9.6 / 300 * 19.2, about 0.61 px.
        const double perChar = charWidth / pageWidth() * lineHeight(m_runProps, m_runParaProps);
        // Text outside a table resets the table's running height.
        if (!m_runInTable) {
            m_tableHeight = 0;
        }
        // One table is laid out as a whole, cell by cell and more than once: it gets a smaller share.
        const double room =
            m_runInTable ? qMin(m_heightLimit - m_height, kMaxTableHeight - m_tableHeight) : m_heightLimit - m_height;
        if (perChar * double(m_run.size()) > room) {
            // Overflowing text is cut to what fits and parsing stops; a run cut to nothing sends
            // no text.
            m_run.truncate(qMax<qsizetype>(0, qsizetype(room / perChar)));
            m_done = true;
        }
        m_height += perChar * double(m_run.size());
        if (m_runInTable) {
            m_tableHeight += perChar * double(m_run.size());
        }
        if (m_run.isEmpty()) {
            return;
        }
    }
    // Upper-casing happens at flush time, and the sink gets the upper-case text with caps still
    // set in the properties; lang 1055, or no lang with code page 1254, uses the Turkish rules.
    if (m_runProps.caps) {
        const bool turkish = m_runProps.lang == 1055 || (m_runProps.lang == 0 && m_runProps.codePage == 1254);
        m_run = turkish ? turkishUpper(m_run) : m_run.toUpper();
    }
    m_sink->text(m_run, m_runProps, m_runInTable);
    m_run.resize(0);
}

void Parser::paragraphEnd()
{
    // Paragraph marks in font, colour or other non-text destinations are ignored.
    if (m_state.dest != Dest::Text) {
        return;
    }
    dropPendingSurrogate();
    flushRun();
    if (m_heightLimit > 0) {
        const ParaProps& para = m_state.para;
        // Each paragraph adds one line of its current character size plus its spacing, even when
        // empty; 12 pt with 120 twips before and after adds 19.2 + 16 = 35.2 px.
        const double height = lineHeight(m_state.chr, para) + twipsToPx(para.spaceBefore + para.spaceAfter);
        m_height += height;
        // Leaving a table resets its running height; paragraphs inside a table add up toward
        // kMaxTableHeight.
        m_tableHeight = para.inTable ? m_tableHeight + height : 0;
        if (m_height > m_heightLimit || m_tableHeight > kMaxTableHeight) {
            m_done = true;
        }
    }
    m_sink->paragraphEnd(m_state.para);
}

double Parser::pageWidth() const
{
    if (!m_runInTable) {
        return kReferenceWidth;
    }
    // Text in a table wraps in its column.
    if (m_cellIndex >= 0 && m_cellIndex < static_cast<int>(m_row.cells.size())) {
        const size_t i = static_cast<size_t>(m_cellIndex);
        // A cell's width is its right edge minus the previous cell's right edge, or the row's left
        // edge for the first cell; cells ending at 1440 and 4320 twips make the second 2880 twips,
        // 192 px, bounded to 4..300 px.
        const int left = i > 0 ? m_row.cells[i - 1].rightTwips : m_row.leftTwips;
        return qBound(4.0, twipsToPx(m_row.cells[i].rightTwips - left), kReferenceWidth);
    }
    return kReferenceWidth;
}

double Parser::lineHeight(const CharProps& chr, const ParaProps& para)
{
    const double natural = chr.sizeHalfPt * kEmPerHalfPoint * 1.2;
    // With lineMultiple the spacing is in 240ths of a line, so 360 gives 1.5 times natural;
    // otherwise its absolute value in twips never makes the estimate smaller than natural.
    if (para.lineSpacing > 0 && para.lineMultiple) {
        return natural * para.lineSpacing / 240.0;
    }
    if (para.lineSpacing != 0) {
        return qMax(natural, twipsToPx(qAbs(para.lineSpacing)));
    }
    return natural;
}

void Parser::commitFont()
{
    // Number -1 marks an entry without \f, which is dropped; a repeated number replaces the
    // earlier entry in place, and new numbers past kMaxFonts are ignored.
    if (m_font.number >= 0) {
        FontEntry entry = m_font;
        entry.name = entry.name.trimmed();
        entry.codePage = codePageForCharset(entry.charset, m_ansiCodePage);
        // Charset 2 with a Wingdings or Webdings name gets its own glyph table; other charset 2
        // fonts keep what codePageForCharset returns.
        if (entry.charset == 2 && (entry.name.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive) ||
                                   entry.name.startsWith(QLatin1String("Webdings"), Qt::CaseInsensitive))) {
            entry.codePage = kCodePageWingdings;
        }
        const auto it = m_tables.fontIndex.find(entry.number);
        if (it != m_tables.fontIndex.end()) {
            m_tables.fonts[it->second] = std::move(entry);
        } else if (m_tables.fonts.size() < kMaxFonts) {
            m_tables.fontIndex.emplace(entry.number, m_tables.fonts.size());
            m_tables.fonts.push_back(std::move(entry));
        }
    }
    // The next entry starts from defaults and with no number.
    m_font = FontEntry{};
    m_font.number = -1;
    m_fontPending = false;
}

void Parser::finishFontTable()
{
    // Text outside the table was set up before the fonts were known.
    const int codePage = codePageForFont(-1);
    // Text with no \f takes the default font's code page, or the ANSI one when that font is
    // unknown.
    if (m_state.chr.font < 0) {
        m_state.chr.codePage = codePage;
    } else {
        m_state.chr.codePage = codePageForFont(m_state.chr.font);
    }
    for (State& s : m_saved) {
        s.chr.codePage = codePageForFont(s.chr.font);
    }
}

void Parser::commitColor()
{
    if (m_tables.colors.size() < kMaxColors) {
        // An entry with no \red, \green or \blue is stored as an invalid QColor, "auto"; in a
        // partial entry the missing components clamp from -1 to 0.
        if (m_red < 0 && m_green < 0 && m_blue < 0) {
            m_tables.colors.emplace_back();
        } else {
            m_tables.colors.emplace_back(qBound(0, m_red, 255), qBound(0, m_green, 255), qBound(0, m_blue, 255));
        }
    }
    m_red = m_green = m_blue = -1;
}

int Parser::fontNameCodePage() const
{
    // The names of symbol fonts are ordinary text.
    const int codePage = codePageForCharset(m_font.charset, m_ansiCodePage);
    return codePage < 0 ? m_ansiCodePage : codePage;
}

int Parser::codePageForFont(int number) const
{
    // Number -1 means no \f and looks up the default font directly; an unknown number also falls
    // back to the default font, then to the ANSI code page.
    const FontEntry* f = m_tables.font(number < 0 ? m_tables.defaultFont : number);
    if (!f && number >= 0) {
        f = m_tables.font(m_tables.defaultFont);
    }
    return f ? f->codePage : m_ansiCodePage;
}

void Parser::setAnsiCodePage(int codePage)
{
    m_ansiCodePage = codePage;
    // Saved states are updated too, so groups restored later decode with the new code page.
    m_state.chr.codePage = codePageForFont(m_state.chr.font);
    for (State& s : m_saved) {
        s.chr.codePage = codePageForFont(s.chr.font);
    }
}

int Parser::fieldLink(int field)
{
    Field& f = m_fields[static_cast<size_t>(field)];
    // -2 marks a link not yet resolved; the instruction is parsed on first use, and an empty
    // target caches -1 so no link entry is added.
    if (f.link == -2) {
        const QString target = hyperlinkTarget(f.instruction);
        if (target.isEmpty()) {
            f.link = -1;
        } else {
            m_tables.links.push_back(target);
            f.link = static_cast<int>(m_tables.links.size()) - 1;
        }
    }
    return f.link;
}

Border* Parser::borderTarget()
{
    // m_borderTarget 0..3 selects a side of the cell being defined and 10..15 a side of the row;
    // other values give border words nowhere to go.
    if (m_borderTarget >= 0 && m_borderTarget < 4) {
        return &m_cell.borders[m_borderTarget];
    }
    if (m_borderTarget >= 10 && m_borderTarget < 16) {
        return &m_row.borders[m_borderTarget - 10];
    }
    return nullptr;
}

void Parser::finishPicture()
{
    // The data is moved out and the members reset first, so every return path leaves the parser
    // ready for the next picture.
    QByteArray data = std::move(m_picData);
    m_picData = QByteArray();
    m_picNibble = -1;
    if (data.isEmpty()) {
        return;
    }
    Picture pic;
    // The limit is the smallest of pictureLimit for this data size, what remains of this
    // document's budget, and the shared budget if one is attached.
    const qint64 ownLimit = qMin(pictureLimit(data.size()), m_pixelBudget);
    const qint64 limit = m_sharedBudget ? qMin(ownLimit, m_sharedBudget->pixels) : ownLimit;
    pic.image = decodePicture(m_picFormat, data, limit);
    data.clear();
    if (pic.image.isNull()) {
        // The shared budget, not this document's own, kept the picture out.
        if (m_sharedBudget && limit < ownLimit) {
            m_sharedBudget->exceeded = true;
        }
        return;
    }
    // Only decoded pictures are charged, by their actual pixel count.
    const qint64 pixels = qint64(pic.image.width()) * pic.image.height();
    m_pixelBudget -= pixels;
    if (m_sharedBudget) {
        m_sharedBudget->pixels -= pixels;
    }
    const bool metafile = m_picFormat == PictureFormat::Wmf || m_picFormat == PictureFormat::Emf;
    qreal w = 0;
    qreal h = 0;
    // Goal size in twips wins, then \picw and \pich, then the image's own size; a metafile with
    // \picw2540 comes out 96 px wide.
    if (m_picGoalW > 0 && m_picGoalH > 0) {
        w = twipsToPx(m_picGoalW);
        h = twipsToPx(m_picGoalH);
    } else if (m_picW > 0 && m_picH > 0) {
        // \picw and \pich are pixels for bitmaps and hundredths of a millimetre for metafiles.
        w = metafile ? m_picW / 2540.0 * 96.0 : m_picW;
        h = metafile ? m_picH / 2540.0 * 96.0 : m_picH;
    } else {
        w = pic.image.width();
        h = pic.image.height();
    }
    // Scales are percentages, so 100 keeps the size.
    w = w * m_picScaleX / 100.0;
    h = h * m_picScaleY / 100.0;
    // Both sides are kept within 1..20000 px.
    pic.widthPx = qBound<qreal>(1, w, 20000);
    pic.heightPx = qBound<qreal>(1, h, 20000);
    if (m_heightLimit > 0) {
        m_height += pic.heightPx;
        // A picture that pushes the estimate past the limit is dropped and parsing stops.
        if (m_height > m_heightLimit) {
            m_done = true;
            return;
        }
    }
    dropPendingSurrogate();
    // Pending text is flushed first so the picture follows it in the sink's order.
    flushRun();
    m_sink->picture(pic, m_state.chr, m_state.para.inTable);
}

} // namespace ruduzav::rtf
