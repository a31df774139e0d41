/*
 * Turns bytes of the Windows single-byte code pages into text and back, using 128-entry tables
 * that cover only bytes 0x80 to 0xFF. Bytes below 0x80 always map to the same code unit.
 * decodeUtf8Or1254 tries a strict UTF-8 read first and falls back to the 1254 table. encode1254
 * reverses that table by searching it.
 */
#include "common/textcodec.h"

#include "common/codepages.inc.h"

#include <QStringDecoder>

namespace ruduzav {

const char16_t* TextCodec::upperHalf(int codePage)
{
    switch (codePage) {
    case 874:
        return codepages::cp874;
    case 1250:
        return codepages::cp1250;
    case 1251:
        return codepages::cp1251;
    case 1252:
        return codepages::cp1252;
    case 1253:
        return codepages::cp1253;
    case 1254:
        return codepages::cp1254;
    case 1255:
        return codepages::cp1255;
    case 1256:
        return codepages::cp1256;
    case 1257:
        return codepages::cp1257;
    case 1258:
        return codepages::cp1258;
    default:
        return nullptr;
    }
}

QString TextCodec::decode(const char* data, qsizetype size, int codePage)
{
    const char16_t* table = upperHalf(codePage);
    if (!table) {
        // Any code page without a table is read as Windows-1254 rather than refused, so decode
        // always returns text.
        table = codepages::cp1254;
    }
    // One byte gives exactly one UTF-16 unit, so the string is sized once and every slot is filled
    // by the loop.
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        dst[i] = byte < 0x80 ? QChar(byte) : QChar(table[byte - 0x80]);
    }
    return out;
}

bool TextCodec::isValidUtf8(const char* data, qsizetype size)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the text must be built for errors to be seen.
    const QString text = decoder.decode(QByteArrayView(data, size));
    Q_UNUSED(text)
    return !decoder.hasError();
}

QString TextCodec::decodeUtf8Or1254(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) {
        view = view.sliced(3);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(view);
    if (!decoder.hasError()) {
        return text;
    }
    // The fallback reads the view with any BOM already cut off, so those three bytes never show up
    // as 1254 characters.
    return decode(view.data(), view.size(), 1254);
}

QByteArray TextCodec::encode1254(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(static_cast<char>(u));
            continue;
        }
        char byte = '?';
        // A linear search of the 128 entries for each non-ASCII character; the first match wins,
        // and a character found nowhere stays '?'.
        for (int i = 0; i < 128; ++i) {
            if (codepages::cp1254[i] == u) {
                byte = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.append(byte);
    }
    return out;
}

} // namespace ruduzav
