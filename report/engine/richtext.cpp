/*
 * Builds and handles the rich-text documents that report text is laid out from and drawn with.
 * newDocument sets every document to design metrics, no margin, no undo and a 96 dpi image as its
 * paint device. fromBytes and fromText fill it from RTF or plain text and store the input as
 * document properties, which source() and sourceIsText() read back until expand() replaces an
 * expression and clears them. layout() sets the width and returns the height, breakBefore() finds
 * where a page break can fall in that layout, and draw() paints one page's slice of it.
 */
#include "report/engine/richtext.h"

#include "common/sealedtextdocument.h"
#include "report/engine/templatemodel.h"
#include "report/engine/textblock.h"
#include "report/rtf/rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextOption>

namespace ruduzav::report {

namespace {

std::shared_ptr<QTextDocument> newDocument()
{
    std::shared_ptr<QTextDocument> doc = std::make_shared<SealedTextDocument>();
    // Layout measures against the shared 96 dpi image rather than a screen or printer, so heights
    // do not change with the output device.
    doc->documentLayout()->setPaintDevice(RichText::designDevice());
    doc->setUseDesignMetrics(true);
    doc->setDocumentMargin(0);
    doc->setUndoRedoEnabled(false);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    doc->setDefaultFont(RichText::pageFont(font));
    return doc;
}

// Property names under which the input that built a document is kept; fromSource can later rebuild
// the document from them.
constexpr char kSource[] = "ruduzavRtfSource";
constexpr char kSourceIsText[] = "ruduzavRtfSourceIsText";

void keepSource(QTextDocument* doc, const QByteArray& source, bool isText)
{
    doc->setProperty(kSource, source);
    doc->setProperty(kSourceIsText, isText);
}

} // namespace

QByteArray RichText::source(const QTextDocument* doc)
{
    return doc ? doc->property(kSource).toByteArray() : QByteArray();
}

bool RichText::sourceIsText(const QTextDocument* doc)
{
    return doc && doc->property(kSourceIsText).toBool();
}

std::shared_ptr<QTextDocument> RichText::fromSource(const QByteArray& source, bool isText, rtf::PictureBudget* budget)
{
    // Empty input gives no document at all, not an empty one.
    if (source.isEmpty()) {
        return nullptr;
    }
    return isText ? fromText(QString::fromUtf8(source), budget) : fromBytes(source, budget);
}

QFont RichText::pageFont(QFont font)
{
    // The text's own fonts leave the hinting to this one. Unhinted glyphs sit where the layout put them at
    // every zoom; on Windows, hinted glyphs are drawn at whole pixels of the screen, so the letters of a
    // report's text stood unevenly apart in the preview.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QPaintDevice* RichText::designDevice()
{
    // Created once and shared by every document; 96 / 0.0254 is about 3779.53 dots per metre,
    // rounded to 3780, which is 96 dpi.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(int(std::lround(96.0 / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(96.0 / 0.0254)));
        return image;
    }();
    return &device;
}

std::shared_ptr<QTextDocument> RichText::fromBytes(const QByteArray& data, rtf::PictureBudget* budget)
{
    auto doc = newDocument();
    QByteArrayView view(data);
    if (rtf::isRtf(view)) {
        // When the RTF reader fails, the document is left empty and no source is kept, so source()
        // then returns an empty array.
        if (!rtf::readRtf(view, doc.get(), budget)) {
            doc->setPlainText(QString());
        } else {
            keepSource(doc.get(), data, false);
        }
    } else {
        doc->setPlainText(QString::fromUtf8(data));
        keepSource(doc.get(), data, false);
    }
    // Set again after reading, so the document ends up with the design device and zero margin
    // whatever the reading did to it.
    doc->documentLayout()->setPaintDevice(RichText::designDevice());
    doc->setDocumentMargin(0);
    return doc;
}

std::shared_ptr<QTextDocument> RichText::fromText(const QString& text, rtf::PictureBudget* budget)
{
    auto doc = newDocument();
    if (rtf::isRtf(text)) {
        if (!rtf::readRtf(text, doc.get(), budget)) {
            doc->setPlainText(QString());
        } else {
            // Kept as UTF-8 and flagged as text, so fromSource decodes it and rebuilds the
            // document through fromText.
            keepSource(doc.get(), text.toUtf8(), true);
        }
    } else {
        doc->setPlainText(text);
        keepSource(doc.get(), text.toUtf8(), true);
    }
    doc->documentLayout()->setPaintDevice(RichText::designDevice());
    doc->setDocumentMargin(0);
    return doc;
}

void RichText::expand(QTextDocument* doc, const QString& open, const QString& close, NameResolver& names,
                      const std::function<QString(const QVariant&)>& formatValue, QStringList* failures)
{
    // Nothing to do without both delimiters or when the opening one never appears in the text.
    if (open.isEmpty() || close.isEmpty() || !doc->toPlainText().contains(open)) {
        return;
    }
    QTextCursor cursor(doc);
    int from = 0;
    // Expressions do not cross paragraphs; each is replaced through a cursor so its formatting stays.
    for (int guard = 0; guard < 10000; ++guard) {
        const QString text = doc->toPlainText();
        const qsizetype start = text.indexOf(open, from);
        if (start < 0) {
            break;
        }
        // A missing closing delimiter ends the expansion and leaves the rest of the text as it is.
        const qsizetype end = TextExpander::findClose(text, start + open.size(), open, close);
        if (end < 0) {
            break;
        }
        const QString inner = text.mid(start + open.size(), end - start - open.size());
        QVariant value;
        QString error;
        // A failed expression is recorded with its delimiters and error, left in place, and
        // skipped by moving past its closing delimiter.
        if (!Expression::evaluate(inner, names, &value, &error)) {
            if (failures) {
                failures->append(open + inner + close + QStringLiteral(": ") + error);
            }
            from = int(end + close.size());
            continue;
        }
        // Once the text is changed, the kept source no longer matches the document, so it is
        // cleared.
        keepSource(doc, QByteArray(), false);
        cursor.setPosition(int(start));
        cursor.setPosition(int(end + close.size()), QTextCursor::KeepAnchor);
        // A string value that is itself RTF is inserted as a formatted fragment; any other value
        // is formatted and inserted as text in the character format at the expression.
        const QString replacement =
            value.typeId() == QMetaType::QString && rtf::isRtf(value.toString()) ? QString() : formatValue(value);
        if (replacement.isEmpty() && value.typeId() == QMetaType::QString && rtf::isRtf(value.toString())) {
            SealedTextDocument inserted;
            rtf::readRtf(value.toString(), &inserted);
            cursor.insertFragment(QTextDocumentFragment(&inserted));
            from = cursor.position();
        } else {
            QTextCharFormat format = cursor.charFormat();
            cursor.insertText(replacement, format);
            // Scanning resumes after the inserted text, so a value that contains the opening
            // delimiter is not expanded again; start 6 and replacement "42" give from 8.
            from = int(start + replacement.size());
        }
    }
}

void RichText::boundLayoutTime(QTextDocument* doc)
{
    QTextOption option = doc->defaultTextOption();
    // Only word-based wrapping is switched, and only when hasLongRun reports a long run in the
    // text; the text then wraps anywhere.
    const bool wrapsAtWords =
        option.wrapMode() == QTextOption::WordWrap || option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wrapsAtWords && hasLongRun(doc->toPlainText())) {
        option.setWrapMode(QTextOption::WrapAnywhere);
        doc->setDefaultTextOption(option);
    }
}

double RichText::layout(QTextDocument* doc, double widthPx)
{
    // Glyphs are placed by the font's own advances, not by those hinted for a 96 dpi screen: the page is
    // printed at other resolutions, and Windows' hinted advances leave gaps inside words there.
    if (!doc->useDesignMetrics()) {
        doc->setUseDesignMetrics(true);
    }
    boundLayoutTime(doc);
    // The width is at least 1 pixel; 0 or a negative width is laid out at 1.
    doc->setTextWidth(std::max(1.0, widthPx));
    return doc->size().height();
}

double RichText::breakBefore(QTextDocument* doc, double fromPx, double maxPx)
{
    // Returns the lowest line bottom between fromPx and fromPx + maxPx, or fromPx when none fits;
    // with fromPx 100, maxPx 50 and line bottoms 120, 140 and 160, the result is 140.
    const double limit = fromPx + maxPx;
    double best = fromPx;
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        const QTextLayout* textLayout = block.layout();
        // A block with no laid-out lines counts by the bottom of its bounding rectangle.
        if (!textLayout || textLayout->lineCount() == 0) {
            if (rect.bottom() <= limit && rect.bottom() > best) {
                best = rect.bottom();
            }
            continue;
        }
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const double bottom = rect.top() + line.y() + line.height();
            if (bottom <= limit + 1e-6 && bottom > best) {
                best = bottom;
            }
        }
    }
    return best;
}

void RichText::draw(QPainter* painter, QTextDocument* doc, const QRectF& target, double offsetPx)
{
    // offsetPx and the layout are in layout pixels and the target is in painter units; this ratio
    // converts between them, and the translation shifts the document up so that offsetPx lands at
    // the target's top.
    const double scale = kUnitsPerMm / kPxPerMm;
    painter->save();
    painter->setClipRect(target, Qt::IntersectClip);
    painter->translate(target.left(), target.top() - offsetPx * scale);
    painter->scale(scale, scale);
    // The layout draws every line that touches its clip; the clip holds only this part's own lines, so a
    // line at a page break is drawn (and lands in a PDF's text) once. A line cut by a forced break belongs to
    // the part where it starts.
    constexpr double kTouch = 0.01;
    double start = offsetPx;
    const double end = offsetPx + target.height() / scale;
    if (offsetPx > 0) {
        QAbstractTextDocumentLayout* layout = doc->documentLayout();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* textLayout = block.layout();
            if (!textLayout) {
                continue;
            }
            const double blockTop = layout->blockBoundingRect(block).top();
            for (int i = 0; i < textLayout->lineCount(); ++i) {
                const QTextLine line = textLayout->lineAt(i);
                const double top = blockTop + line.y();
                const double bottom = top + line.height();
                // A line that straddles the offset was already drawn in the previous part, so this
                // part starts below it; with offset 100 and a line from 95 to 110, start becomes
                // 110.
                if (top < offsetPx - kTouch && bottom > offsetPx + kTouch) {
                    start = std::max(start, bottom);
                }
            }
        }
    }
    if (end - start <= 2 * kTouch) {
        painter->restore();
        return; // an invalid clip would draw the whole document
    }
    QAbstractTextDocumentLayout::PaintContext context;
    // The clip is shrunk by kTouch at both ends, so a line that only touches the edge is not
    // drawn.
    context.clip = QRectF(0, start + kTouch, target.width() / scale, end - start - 2 * kTouch);
    context.palette.setColor(QPalette::Text, Qt::black);
    doc->documentLayout()->draw(painter, context);
    painter->restore();
}

RichText::HtmlNesting RichText::htmlNesting(const QString& html)
{
    // These elements never get a closing tag, so they add no depth.
    static const QLatin1String voidElements[] = {
        QLatin1String("br"),   QLatin1String("img"),   QLatin1String("hr"),    QLatin1String("meta"),
        QLatin1String("link"), QLatin1String("input"), QLatin1String("col"),   QLatin1String("area"),
        QLatin1String("base"), QLatin1String("wbr"),   QLatin1String("param"), QLatin1String("source")};
    int depth = 0;
    int deepest = 0;
    int tables = 0;
    int deepestTables = 0;
    const QStringView text(html);
    for (qsizetype at = text.indexOf(u'<'); at >= 0 && at + 1 < text.size(); at = text.indexOf(u'<', at + 1)) {
        const bool closing = text.at(at + 1) == u'/';
        const qsizetype nameStart = at + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        // Tag names are read for at most 16 letters or digits; a name that does not start with a
        // letter is skipped.
        while (nameEnd < text.size() && nameEnd - nameStart < 16 && text.at(nameEnd).isLetterOrNumber()) {
            ++nameEnd;
        }
        if (nameEnd == nameStart || !text.at(nameStart).isLetter()) {
            continue; // "<!", "<?", a "<" in text
        }
        const QStringView name = text.mid(nameStart, nameEnd - nameStart);
        const bool table = name.compare(QLatin1String("table"), Qt::CaseInsensitive) == 0;
        if (closing) {
            // Any closing tag lowers the depth, whatever its name, but never below 0; only a
            // closing table tag lowers the table count.
            depth = std::max(0, depth - 1);
            tables = std::max(0, tables - (table ? 1 : 0));
            continue;
        }
        bool isVoid = false;
        for (const QLatin1String& element : voidElements) {
            isVoid = isVoid || name.compare(element, Qt::CaseInsensitive) == 0;
        }
        const qsizetype close = text.indexOf(u'>', nameEnd);
        // Tags written with "/>" also open no depth.
        if (isVoid || (close > 0 && text.at(close - 1) == u'/')) {
            continue;
        }
        // For "<table><tr><td><br></td></tr></table>", the deepest depth is 3 and the deepest
        // table nesting is 1.
        deepest = std::max(deepest, ++depth);
        if (table) {
            deepestTables = std::max(deepestTables, ++tables);
        }
    }
    return {deepest, deepestTables};
}

QString RichText::plainText(const QTextDocument* doc)
{
    return doc->toPlainText();
}

} // namespace ruduzav::report
