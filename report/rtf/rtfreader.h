#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QRectF>
#include <QString>

class QPainter;
class QTextDocument;

namespace ruduzav::rtf {

/// True when the text begins with "{\rtf" or "{urtf", the two openings the viewer takes as RTF.
bool isRtf(QByteArrayView text);
bool isRtf(const QString& text);

/// Decoded picture pixels that the documents of one file share. A picture that would pass what is left is
/// not shown, and exceeded is set.
struct PictureBudget
{
    qint64 pixels = 0;
    bool exceeded = false;
};

/// Reads RTF bytes into doc (cleared first). Returns false when the text is not RTF or cannot be loaded;
/// doc is then empty. A trailing NUL is allowed. "{urtf" is not an RTF opening a rich edit control loads,
/// so it does not load here either (the viewer then shows it as plain text). Malformed RTF loads as far as it
/// can be read; a document that would be millions of pixels high (giant fonts or spacing) ends where that
/// height is reached.
bool readRtf(QByteArrayView rtf, QTextDocument* doc, PictureBudget* budget = nullptr);
/// Same for RTF held as text from a database text column: characters above 0x7F are already Unicode.
bool readRtf(const QString& rtf, QTextDocument* doc, PictureBudget* budget = nullptr);

/// Loads a report text the way the viewer shows it: RTF when it opens as RTF and loads, plain text otherwise.
void loadReportText(QByteArrayView text, QTextDocument* doc);
void loadReportText(const QString& text, QTextDocument* doc);

/// The text without formatting (for the clipboard and searching).
QString plainText(QByteArrayView rtf);
QString plainText(const QString& rtf);

/// QByteArray converts to both views and strings; these pick the byte reading.
inline bool isRtf(const QByteArray& text)
{
    return isRtf(QByteArrayView(text));
}
inline bool readRtf(const QByteArray& rtf, QTextDocument* doc)
{
    return readRtf(QByteArrayView(rtf), doc);
}
inline void loadReportText(const QByteArray& text, QTextDocument* doc)
{
    loadReportText(QByteArrayView(text), doc);
}
inline QString plainText(const QByteArray& rtf)
{
    return plainText(QByteArrayView(rtf));
}

/// Paints doc into target (device units of the painter) with the document laid out at scale: the document's
/// text width becomes target.width() / scale; text is black whatever the palette; nothing is painted outside
/// target.
void render(QPainter* painter, QTextDocument* doc, const QRectF& target, qreal scale);

} // namespace ruduzav::rtf
