/*
 * Renders a prepared report into PDF bytes through Qt's PDF writer, then patches those bytes to
 * add fixed author and subject entries to the document information dictionary. toPdf paints each
 * page with PagePainter at the writer's resolution and gives every page its own paper size.
 * addDocumentInfo passes the finished bytes to addInfoEntries, which inserts the entries right
 * after the dictionary's opening "<<" and moves every in-use cross-reference offset at or past
 * that point, and the startxref value, by the inserted length. write stores the result through
 * QSaveFile, so the target file changes only when every byte was written and committed.
 */
#include "report/engine/pdfexport.h"

#include "common/error.h"
#include "report/engine/pagepainter.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace ruduzav::report {

namespace {

// Dots per inch for the writer; paint receives kResolution / 25.4 device units per mm, so 1200 dpi
// gives about 47.24 units a mm.
constexpr int kResolution = 1200;

// Each UTF-16 code unit becomes four upper-case hex digits after the FEFF mark, e.g. "Ab" gives
// "<FEFF00410062>"; a character outside the BMP comes out as its two surrogate units.
QByteArray pdfString(const QString& text)
{
    // UTF-16BE with BOM as a hex string: safe for any character.
    QByteArray out = "<FEFF";
    for (const QChar c : text) {
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    return out + '>';
}

} // namespace

QByteArray PdfExport::toPdf(const PreparedReport& report, const QString& title)
{
    // The writer and painter live in the inner scope so they are destroyed, and the PDF finished
    // into bytes, before addDocumentInfo reads them.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setCreator(QStringLiteral("RUduzav"));
        writer.setTitle(title.isEmpty() ? QStringLiteral("Rapor") : title);
        // The first page's layout is set before the QPainter is constructed, because constructing
        // the painter starts the first page.
        if (!report.pages.empty()) {
            writer.setPageLayout(pageLayout(report.pages.front()));
        }
        QPainter painter(&writer);
        for (size_t i = 0; i < report.pages.size(); ++i) {
            // Later pages set their layout before newPage so that the new page takes its own paper
            // size.
            if (i > 0) {
                writer.setPageLayout(pageLayout(report.pages[i]));
                writer.newPage();
            }
            PagePainter::paint(&painter, report.pages[i], kResolution / 25.4);
        }
        painter.end();
    }
    return addDocumentInfo(bytes);
}

QByteArray PdfExport::addDocumentInfo(const QByteArray& pdf)
{
    return addInfoEntries(pdf, "/Author " + pdfString(QStringLiteral("FastReport")) + "\n/Subject " +
                                   pdfString(QStringLiteral("FastReport PDF export")) + "\n");
}

QPageLayout PdfExport::pageLayout(const RenderedPage& page)
{
    // Zero margins, both as page margins and as minimum margins, put the painter's origin at the
    // paper's corner as paint expects; the orientation is always Portrait, so only paperMm gives
    // the page its shape.
    return QPageLayout(QPageSize(page.paperMm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

void PdfExport::write(const PreparedReport& report, const QString& fileName, const QString& title)
{
    const QByteArray pdf = toPdf(report, title);
    QSaveFile file(fileName);
    // A failed open, a short write or a failed commit all throw with QSaveFile's error text; an
    // uncommitted QSaveFile does not replace the target.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        throw LayerError(fileName + QStringLiteral(": ") + file.errorString());
    }
}

QByteArray PdfExport::addInfoEntries(const QByteArray& pdf, const QByteArray& entries)
{
    // The trailer names the information dictionary: "/Info N 0 R".
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    // Each missing piece returns the input as it was, never a partly patched PDF.
    if (trailer < 0) {
        return pdf;
    }
    const qsizetype infoRef = pdf.indexOf("/Info ", trailer);
    if (infoRef < 0) {
        return pdf;
    }
    bool ok = false;
    // 6 is the length of "/Info ", so the digits start right after it; "/Info 7 0 R" yields "7".
    const qsizetype numberStart = infoRef + 6;
    qsizetype numberEnd = numberStart;
    while (numberEnd < pdf.size() && std::isdigit(static_cast<unsigned char>(pdf.at(numberEnd)))) {
        ++numberEnd;
    }
    const QByteArray number = pdf.mid(numberStart, numberEnd - numberStart);
    number.toInt(&ok);
    if (!ok) {
        return pdf;
    }
    // The leading newline keeps a search for "7 0 obj" from matching inside "17 0 obj".
    const QByteArray header = "\n" + number + " 0 obj";
    qsizetype object = pdf.indexOf(header);
    if (object < 0) {
        return pdf;
    }
    const qsizetype dict = pdf.indexOf("<<", object);
    // The dictionary must open before the trailer, or the match belongs to some other structure.
    if (dict < 0 || dict > trailer) {
        return pdf;
    }
    const qsizetype insertAt = dict + 2;
    // The delta also counts the newline written before the entries.
    const qsizetype delta = entries.size() + 1;
    QByteArray out = pdf.left(insertAt) + "\n" + entries + pdf.mid(insertAt);

    // Move the offsets of the cross-reference table that lie after the insertion.
    const qsizetype xref = out.lastIndexOf("\nxref\n");
    const qsizetype startxref = out.lastIndexOf("startxref\n");
    if (xref < 0 || startxref < 0) {
        return pdf;
    }
    qsizetype pos = out.indexOf('\n', xref + 6) + 1; // after "0 N"
    // A cross-reference entry is 20 bytes: a 10-digit offset, a space, a 5-digit generation, a
    // space, 'n' or 'f', and a two-byte line end. The loop stops at the first entry that does not
    // fit this shape.
    while (pos > 0 && pos + 20 <= out.size()) {
        const QByteArray entry = out.mid(pos, 20);
        if (entry.size() < 18 || entry.at(10) != ' ' || (entry.at(17) != 'n' && entry.at(17) != 'f')) {
            break;
        }
        const qint64 offset = entry.left(10).toLongLong(&ok);
        // Only in-use entries at or after the insertion point move. The new offset is zero-padded
        // to 10 digits so the entry stays 20 bytes long, e.g. 0000012345 plus 40 gives 0000012385.
        if (ok && entry.at(17) == 'n' && offset >= insertAt) {
            out.replace(pos, 10, QByteArray::number(offset + delta).rightJustified(10, '0'));
        }
        pos += 20;
    }
    // 10 is the length of "startxref\n". This value has no fixed width, so it is written back
    // without padding.
    const qsizetype valueStart = startxref + 10;
    const qsizetype valueEnd = out.indexOf('\n', valueStart);
    const qint64 xrefOffset = out.mid(valueStart, valueEnd - valueStart).trimmed().toLongLong(&ok);
    if (ok) {
        out.replace(valueStart, valueEnd - valueStart, QByteArray::number(xrefOffset + delta));
    }
    return out;
}

} // namespace ruduzav::report
