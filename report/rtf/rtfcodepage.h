#pragma once

#include <QString>
#include <QStringDecoder>

#include <memory>

namespace ruduzav::rtf {

/// Pseudo code pages for the symbol fonts, whose bytes are glyph numbers rather than text.
inline constexpr int kCodePageSymbol = -2;
inline constexpr int kCodePageWingdings = -3;

/// The code page of a font's \fcharset; charsets 0 and 1 (and unknown ones) use the document's \ansicpg.
int codePageForCharset(int charset, int ansiCodePage);

/// Decodes the bytes of the current code page into text, carrying lead bytes of the double-byte code pages
/// from one call to the next.
class ByteDecoder
{
public:
    ByteDecoder();
    ~ByteDecoder();
    ByteDecoder(const ByteDecoder&) = delete;
    ByteDecoder& operator=(const ByteDecoder&) = delete;

    void setCodePage(int codePage);
    int codePage() const { return m_codePage; }
    /// Appends the decoded bytes to out.
    void decode(const unsigned char* data, qsizetype size, QString& out);
    void decodeByte(unsigned char byte, QString& out)
    {
        if (m_upper) {
            if (byte >= 0x80) {
                out.append(QChar(m_upper[byte - 0x80]));
            } else {
                out.append(m_lower ? QChar(m_lower[byte]) : QChar(byte));
            }
        } else {
            decode(&byte, 1, out);
        }
    }

private:
    int m_codePage = 0;
    const char16_t* m_lower = nullptr; ///< 0x00..0x7F when not ASCII (symbol fonts)
    const char16_t* m_upper = nullptr; ///< 0x80..0xFF of a single-byte table
    std::unique_ptr<QStringDecoder> m_icu;
    int m_windowsCodePage = 0; ///< decoded by Windows itself (Qt there has no converters beyond UTF and Latin-1)
    QByteArray m_pending;      ///< a lead byte waiting for its second byte
};

} // namespace ruduzav::rtf
