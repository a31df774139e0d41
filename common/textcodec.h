#pragma once

#include <QByteArray>
#include <QString>

namespace ruduzav {

/// Decoding of the Windows single-byte code pages the hospital's texts use (874, 1250 to 1258).
class TextCodec
{
public:
    /// The code page's table of 0x80..0xFF, or nullptr when the code page is not one of ours.
    static const char16_t* upperHalf(int codePage);
    static bool isSupported(int codePage) { return upperHalf(codePage) != nullptr; }
    /// Decodes bytes in the code page; an unknown code page is read as Windows-1254.
    static QString decode(const char* data, qsizetype size, int codePage);
    static QString decode(const QByteArray& bytes, int codePage)
    {
        return decode(bytes.constData(), bytes.size(), codePage);
    }
    /// UTF-8 (a leading BOM dropped) when the bytes are valid UTF-8, otherwise Windows-1254.
    static QString decodeUtf8Or1254(const QByteArray& bytes);
    static bool isValidUtf8(const char* data, qsizetype size);
    /// Encodes text into Windows-1254; characters outside it become "?".
    static QByteArray encode1254(const QString& text);
};

} // namespace ruduzav
