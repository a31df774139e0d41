/*
 * Converts RTF text bytes into QString under a chosen code page. codePageForCharset turns a font's
 * \fcharset into a code page number, and ByteDecoder::setCodePage then picks one of four decoding
 * paths: fixed tables for the Symbol and Wingdings pseudo pages, a single-byte table from
 * TextCodec, a QStringDecoder, or on Windows the system conversion functions. decode and
 * decodeByte follow whichever path setCodePage chose. Only the Windows path carries bytes between
 * calls itself, in m_pending, and changing the code page drops them. A code page that none of the
 * paths can handle is decoded with the 1254 table.
 */
#include "report/rtf/rtfcodepage.h"

#include "common/textcodec.h"

#include <array>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ruduzav::rtf {

namespace {

// The Symbol font's glyphs as Unicode: the font is rarely installed where the reports are read.
constexpr std::array<char16_t, 128> symbolLowerTable()
{
    // Starts as identity, so every byte below 0x40 keeps its ASCII value unless it is overwritten
    // further down.
    std::array<char16_t, 128> t{};
    for (int i = 0; i < 128; ++i) {
        t[i] = static_cast<char16_t>(i);
    }
    const char16_t letters[] = {// 0x40 .. 0x7E
                                0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1,
                                0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5,
                                0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x203E,
                                0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
                                0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6,
                                0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C};
    // The 63 entries fill 0x40 through 0x7E (0x40 + 62); 0x7F keeps its identity value.
    for (int i = 0; i < 63; ++i) {
        t[0x40 + i] = letters[i];
    }
    // A few punctuation positions below 0x40 are then replaced one by one, on top of the identity
    // mapping.
    t[0x22] = 0x2200;
    t[0x24] = 0x2203;
    t[0x27] = 0x220B;
    t[0x2A] = 0x2217;
    t[0x2D] = 0x2212;
    return t;
}

constexpr std::array<char16_t, 128> symbolUpperTable()
{
    std::array<char16_t, 128> t{};
    // Index 0 here stands for byte 0x80. The first 32 slots, bytes 0x80..0x9F, all become the
    // replacement character U+FFFD.
    for (int i = 0; i < 32; ++i) {
        t[i] = 0xFFFD;
    }
    const char16_t upper[] = {
        // 0xA0 .. 0xFF
        0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
        0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
        0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283,
        0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
        0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211,
        0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0xFFFD, 0x232A, 0x222B, 0x2320,
        0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0xFFFD};
    // The 96 entries fill slots 32..127, so slot 32 + i is byte 0xA0 + i.
    for (int i = 0; i < 96; ++i) {
        t[32 + i] = upper[i];
    }
    return t;
}

// Wingdings: the glyphs that bullets use get their Unicode look-alikes, the rest stay in the private area.
constexpr std::array<char16_t, 256> wingdingsTable()
{
    // Every byte from 0x20 up first goes to 0xF000 plus the byte, e.g. 0x41 becomes 0xF041, while
    // control bytes below 0x20 stay as they are. The assignments after the loop override single
    // positions, and 0x20 is put back to a plain space.
    std::array<char16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = i < 0x20 ? static_cast<char16_t>(i) : static_cast<char16_t>(0xF000 + i);
    }
    t[0x20] = 0x0020;
    t[0x6C] = 0x25CF;
    t[0x6E] = 0x25A0;
    t[0x6F] = 0x25A1;
    t[0x71] = 0x2751;
    t[0x75] = 0x25C6;
    t[0x76] = 0x2756;
    t[0x77] = 0x2B25;
    t[0x9F] = 0x2022;
    t[0xA1] = 0x25CB;
    t[0xA7] = 0x25AA;
    t[0xA8] = 0x25FB;
    t[0xD8] = 0x27A2;
    t[0xE0] = 0x2192;
    t[0xE8] = 0x2794;
    t[0xFB] = 0x2717;
    t[0xFC] = 0x2713;
    t[0xFE] = 0x2611;
    return t;
}

// Built at compile time by the functions above. setCodePage points m_lower and m_upper straight
// into these arrays, so they outlive every ByteDecoder.
constexpr std::array<char16_t, 128> kSymbolLower = symbolLowerTable();
constexpr std::array<char16_t, 128> kSymbolUpper = symbolUpperTable();
constexpr std::array<char16_t, 256> kWingdings = wingdingsTable();

// Names handed to QStringDecoder. nullptr sends setCodePage on to the Windows path or the
// fallback.
const char* icuName(int codePage)
{
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 10000:
        return "macintosh";
    case 932:
        return "windows-31j";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

} // namespace

// Charset 2 yields the kCodePageSymbol pseudo page, and no charset yields kCodePageWingdings here.
// Any charset without a case returns ansiCodePage unchanged, e.g. codePageForCharset(0, 1251)
// gives 1251.
int codePageForCharset(int charset, int ansiCodePage)
{
    switch (charset) {
    case 2:
        return kCodePageSymbol;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return ansiCodePage;
    }
}

ByteDecoder::ByteDecoder()
{
    // m_codePage starts at 0, so this call always gets past the early return and sets up the 1252
    // path.
    setCodePage(1252);
}

ByteDecoder::~ByteDecoder() = default;

void ByteDecoder::setCodePage(int codePage)
{
    // Asking for the current code page again keeps everything, including a lead byte held in
    // m_pending. Any change clears all paths and drops that byte.
    if (codePage == m_codePage) {
        return;
    }
    m_codePage = codePage;
    m_lower = nullptr;
    m_upper = nullptr;
    m_icu.reset();
    m_windowsCodePage = 0;
    m_pending.clear();
    // Paths are tried in this order: the symbol tables, a single-byte table from TextCodec, a
    // named QStringDecoder, a Windows code page, and last the 1254 table. decode checks m_upper,
    // m_windowsCodePage and m_icu in a matching order.
    if (codePage == kCodePageSymbol) {
        m_lower = kSymbolLower.data();
        m_upper = kSymbolUpper.data();
        return;
    }
    if (codePage == kCodePageWingdings) {
        m_lower = kWingdings.data();
        // Both halves point into the one 256-entry array, so m_upper[byte - 0x80] reads
        // kWingdings[byte].
        m_upper = kWingdings.data() + 128;
        return;
    }
    // A non-null table means a single-byte code page. m_lower stays null, so decodeByte takes
    // bytes below 0x80 as they are.
    m_upper = TextCodec::upperHalf(codePage);
    if (m_upper) {
        return;
    }
    if (const char* name = icuName(codePage)) {
        auto decoder = std::make_unique<QStringDecoder>(name);
        // For 932, a second name is tried when the converter does not know the first one.
        if (!decoder->isValid() && codePage == 932) {
            decoder = std::make_unique<QStringDecoder>("Shift_JIS");
        }
        if (decoder->isValid()) {
            m_icu = std::move(decoder);
            return;
        }
    }
#ifdef Q_OS_WIN
    // Only code pages the system reports as valid reach the Windows path. The fallback after it
    // leaves m_codePage at the requested value, so setCodePage with that same value later returns
    // early and does not retry.
    if (codePage > 0 && IsValidCodePage(UINT(codePage))) {
        m_windowsCodePage = codePage;
        return;
    }
#endif
    // A code page this build cannot decode is read as the house code page rather than dropped.
    m_upper = TextCodec::upperHalf(1254);
}

void ByteDecoder::decode(const unsigned char* data, qsizetype size, QString& out)
{
    // The single-byte and symbol paths map each byte on its own, so nothing is carried between
    // calls.
    if (m_upper) {
        for (qsizetype i = 0; i < size; ++i) {
            decodeByte(data[i], out);
        }
        return;
    }
#ifdef Q_OS_WIN
    if (m_windowsCodePage != 0) {
        // Bytes left over from the previous call come first, so a lead byte split across two calls
        // is joined with its trail byte.
        m_pending.append(reinterpret_cast<const char*>(data), size);
        // Whole characters only: a lead byte at the end waits for the next call.
        qsizetype whole = 0;
        // Example: pending bytes lead, trail, plain, lead give whole = 3, and the final lead byte
        // stays in m_pending for the next call.
        while (whole < m_pending.size()) {
            if (IsDBCSLeadByteEx(UINT(m_windowsCodePage), BYTE(m_pending.at(whole)))) {
                if (whole + 1 >= m_pending.size()) {
                    break;
                }
                whole += 2;
            } else {
                ++whole;
            }
        }
        if (whole > 0) {
            // The first call, with a null buffer, returns the UTF-16 length. out is grown by that
            // much, and the second call writes straight into the new tail.
            const int units =
                MultiByteToWideChar(UINT(m_windowsCodePage), 0, m_pending.constData(), int(whole), nullptr, 0);
            const qsizetype at = out.size();
            out.resize(at + units);
            MultiByteToWideChar(UINT(m_windowsCodePage), 0, m_pending.constData(), int(whole),
                                reinterpret_cast<wchar_t*>(out.data() + at), units);
            // Only the converted prefix is removed, so an unpaired lead byte remains.
            m_pending.remove(0, whole);
        }
        return;
    }
#endif
    // QStringDecoder keeps its own state between calls, so an incomplete multi-byte sequence at
    // the end of data is finished by the next call.
    out.append(m_icu->decode(QByteArrayView(reinterpret_cast<const char*>(data), size)));
}

} // namespace ruduzav::rtf
