#include "report/preview/pagesearch.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace ruduzav::report {

namespace {

// Every occurrence of text in haystack (positions), both folded the same way.
std::vector<qsizetype> occurrences(const QString& haystack, const QString& text, Qt::CaseSensitivity cs)
{
    const QString in = cs == Qt::CaseSensitive ? haystack : PageSearch::fold(haystack);
    const QString what = cs == Qt::CaseSensitive ? text : PageSearch::fold(text);
    std::vector<qsizetype> found;
    for (qsizetype at = in.indexOf(what); at >= 0; at = in.indexOf(what, at + what.size())) {
        found.push_back(at);
    }
    return found;
}

void findInText(const PageItem& item, int page, int index, const QString& text, Qt::CaseSensitivity cs,
                std::vector<SearchHit>* hits)
{
    for (size_t i = 0; i < occurrences(item.text, text, cs).size(); ++i) {
        hits->push_back({page, index, item.rect});
    }
}

// A rich text item shows the band [docOffsetPx, docOffsetPx + its height) of its document: only the
// occurrences on lines inside it belong to this item.
void findInRichText(const PageItem& item, int page, int index, const QString& text, Qt::CaseSensitivity cs,
                    std::vector<SearchHit>* hits)
{
    QTextDocument* doc = item.document.get();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const double visiblePx = std::max(0.0, item.rect.height() - item.gapYMm) * kPxPerMm;
    // The raw text keeps one character per document position (tables' frame marks included).
    for (const qsizetype at : occurrences(doc->toRawText(), text, cs)) {
        QTextCursor found(doc);
        found.setPosition(int(at));
        found.setPosition(int(at + text.size()), QTextCursor::KeepAnchor);
        const QTextBlock block = doc->findBlock(found.selectionStart());
        const QTextLayout* textLayout = block.layout();
        if (!textLayout || textLayout->lineCount() == 0) {
            continue;
        }
        const QRectF blockRect = layout->blockBoundingRect(block);
        const int start = found.selectionStart() - block.position();
        const int end = std::min(found.selectionEnd() - block.position(), block.length() - 1);
        const QTextLine line = textLayout->lineForTextPosition(start);
        if (!line.isValid()) {
            continue;
        }
        const double top = blockRect.top() + line.y();
        // A line cut at a page end is shown whole on the next part: it belongs to the part that shows it whole.
        constexpr double kSlackPx = 0.5;
        if (top < item.docOffsetPx - kSlackPx || top + line.height() > item.docOffsetPx + visiblePx + kSlackPx) {
            continue;
        }
        const double left = blockRect.left() + line.cursorToX(start);
        const QTextLine endLine = textLayout->lineForTextPosition(end);
        const double right = endLine.isValid() && endLine.lineNumber() == line.lineNumber()
                                 ? blockRect.left() + line.cursorToX(end)
                                 : blockRect.left() + line.naturalTextWidth();
        const QPointF origin(item.rect.left() + item.gapXMm, item.rect.top() + item.gapYMm);
        hits->push_back({page, index,
                         QRectF(origin.x() + left / kPxPerMm, origin.y() + (top - item.docOffsetPx) / kPxPerMm,
                                std::max(0.5, (right - left) / kPxPerMm), line.height() / kPxPerMm)});
    }
}

} // namespace

QString PageSearch::fold(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        if (c == QChar(0x0130)) {
            c = u'i';
        } else if (c == u'I') {
            c = QChar(0x0131);
        } else {
            c = c.toLower();
        }
    }
    return folded;
}

std::vector<SearchHit> PageSearch::find(const PreparedReport& report, const QString& text, Qt::CaseSensitivity cs)
{
    std::vector<SearchHit> hits;
    if (text.isEmpty()) {
        return hits;
    }
    for (size_t p = 0; p < report.pages.size(); ++p) {
        const std::vector<PageItem>& items = report.pages[p].items;
        for (size_t i = 0; i < items.size(); ++i) {
            const PageItem& item = items[i];
            if (item.kind == PageItem::Kind::Text) {
                findInText(item, int(p), int(i), text, cs, &hits);
            } else if (item.kind == PageItem::Kind::RichText && item.document) {
                findInRichText(item, int(p), int(i), text, cs, &hits);
            }
        }
    }
    return hits;
}

} // namespace ruduzav::report
