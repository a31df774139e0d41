/*
 * Entry points that turn report text into a QTextDocument, plain text or painted output. Each
 * tries the RTF Parser first, with a DocumentBuilder or PlainTextBuilder as sink, and falls back
 * to plain text when parsing fails. The byte and QString forms differ only in the parser's utf8
 * flag and in how the fallback decodes.
 */
#include "report/rtf/rtfreader.h"

#include "common/textcodec.h"
#include "report/rtf/rtfdocumentbuilder.h"
#include "report/rtf/rtfparser.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

namespace ruduzav::rtf {

namespace {

/// About 3000 pages of text on a narrow page: far beyond any report, far below where text layout breaks down.
constexpr double kMaxDocumentHeight = 4'000'000;

QByteArrayView withoutTrailingNuls(QByteArrayView text)
{
    while (!text.isEmpty() && text.back() == '\0') {
        text.chop(1);
    }
    return text;
}

// Trailing NULs are cut before decoding so they do not show as characters.
QString plainFromBytes(QByteArrayView text)
{
    text = withoutTrailingNuls(text);
    return TextCodec::decodeUtf8Or1254(text.toByteArray());
}

QString plainFromString(const QString& text)
{
    QString out = text;
    out.remove(QChar(0));
    return out;
}

// The height limit and picture budget must be set before parse; the builder writes straight into
// doc.
bool read(QByteArrayView rtf, bool utf8, QTextDocument* doc, PictureBudget* budget)
{
    doc->clear();
    DocumentBuilder builder(doc);
    Parser parser(rtf, utf8, &builder);
    parser.setHeightLimit(kMaxDocumentHeight);
    parser.setSharedPictureBudget(budget);
    if (!parser.parse()) {
        return false;
    }
    return true;
}

} // namespace

bool isRtf(QByteArrayView text)
{
    return text.startsWith("{\\rtf") || text.startsWith("{urtf");
}

bool isRtf(const QString& text)
{
    return text.startsWith(QLatin1String("{\\rtf")) || text.startsWith(QLatin1String("{urtf"));
}

bool readRtf(QByteArrayView rtf, QTextDocument* doc, PictureBudget* budget)
{
    if (!read(rtf, false, doc, budget)) {
        // Cleared again so doc is empty after any failure, whatever the builder had added.
        doc->clear();
        return false;
    }
    return true;
}

bool readRtf(const QString& rtf, QTextDocument* doc, PictureBudget* budget)
{
    // The text is parsed as UTF-8 bytes: the escapes stay ASCII and characters above 0x7F keep their meaning.
    if (!read(rtf.toUtf8(), true, doc, budget)) {
        doc->clear();
        return false;
    }
    return true;
}

void loadReportText(QByteArrayView text, QTextDocument* doc)
{
    if (!isRtf(text) || !readRtf(text, doc)) {
        doc->setPlainText(plainFromBytes(text));
    }
}

void loadReportText(const QString& text, QTextDocument* doc)
{
    if (!isRtf(text) || !readRtf(text, doc)) {
        doc->setPlainText(plainFromString(text));
    }
}

QString plainText(QByteArrayView rtf)
{
    PlainTextBuilder builder;
    Parser parser(rtf, false, &builder);
    // A failed parse yields the whole input decoded as plain text, not an empty string.
    if (!parser.parse()) {
        return plainFromBytes(rtf);
    }
    return builder.result();
}

QString plainText(const QString& rtf)
{
    PlainTextBuilder builder;
    const QByteArray utf8 = rtf.toUtf8();
    Parser parser(utf8, true, &builder);
    if (!parser.parse()) {
        return plainFromString(rtf);
    }
    return builder.result();
}

void render(QPainter* painter, QTextDocument* doc, const QRectF& target, qreal scale)
{
    if (scale <= 0 || target.isEmpty()) {
        return;
    }
    const qreal width = target.width() / scale;
    // Text width is in document units: a target 800 wide at scale 2 lays out at 400. It is set
    // only when it changed, since setting it makes the document lay out again.
    if (!qFuzzyCompare(doc->textWidth(), width)) {
        doc->setTextWidth(width);
    }
    painter->save();
    painter->setClipRect(target, Qt::IntersectClip);
    painter->translate(target.topLeft());
    painter->scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext context;
    // The painter's clip is in device units, but the context clip applies after translate and
    // scale, so the height is divided by scale too.
    context.clip = QRectF(0, 0, width, target.height() / scale);
    // Printed reports are black on white whatever the screen's palette.
    context.palette.setColor(QPalette::Text, Qt::black);
    doc->documentLayout()->draw(painter, context);
    painter->restore();
}

} // namespace ruduzav::rtf
