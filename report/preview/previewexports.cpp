#include "report/preview/previewexports.h"

#include "common/error.h"
#include "report/engine/imageexport.h"
#include "report/engine/pagepainter.h"
#include "report/engine/pdfexport.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <qpdf/qpdf-c.h>

namespace ruduzav::report {

namespace {

constexpr int kPdfResolution = 1200;

// Qt's PDF engine draws text as outlines when font embedding is off; only the printer exposes that switch.
QByteArray pdfWithoutFonts(const PreparedReport& report)
{
    QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/ruduzav-XXXXXX.pdf"));
    if (!temporary.open()) {
        throw LayerError(temporary.fileName() + QStringLiteral(": ") + temporary.errorString());
    }
    temporary.close();
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temporary.fileName());
        printer.setFontEmbeddingEnabled(false);
        printer.setResolution(kPdfResolution);
        printer.setCreator(QStringLiteral("RUduzav"));
        printer.setDocName(QStringLiteral("Rapor"));
        printer.setFullPage(true);
        if (!report.pages.empty()) {
            printer.setPageLayout(PdfExport::pageLayout(report.pages.front()));
        }
        QPainter painter;
        if (!painter.begin(&printer)) {
            throw LayerError(temporary.fileName() + QStringLiteral(": PDF yazılamadı"));
        }
        for (size_t i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                printer.setPageLayout(PdfExport::pageLayout(report.pages[i]));
                printer.newPage();
            }
            PagePainter::paint(&painter, report.pages[i], kPdfResolution / 25.4);
        }
        painter.end();
    }
    QFile file(temporary.fileName());
    if (!file.open(QIODevice::ReadOnly)) {
        throw LayerError(file.fileName() + QStringLiteral(": ") + file.errorString());
    }
    return PdfExport::addDocumentInfo(file.readAll());
}

// The printer's outline mode still keeps a font program for the invisible text layer; the font
// descriptors lose their reference to it (blanked in place, so every offset stays) and the rewrite below
// drops the then unreferenced programs. The text stays searchable through its Unicode map.
QByteArray withoutFontPrograms(QByteArray pdf)
{
    for (const char* key : {"/FontFile2 ", "/FontFile3 ", "/FontFile "}) {
        for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at + 1)) {
            // "/FontFileN <object> <generation> R"
            qsizetype end = at + qsizetype(strlen(key));
            int numbers = 0;
            while (end < pdf.size() && numbers < 2) {
                const qsizetype start = end;
                while (end < pdf.size() && std::isdigit(static_cast<unsigned char>(pdf.at(end)))) {
                    ++end;
                }
                if (end == start || end >= pdf.size() || pdf.at(end) != ' ') {
                    break;
                }
                ++end;
                ++numbers;
            }
            if (numbers == 2 && end < pdf.size() && pdf.at(end) == 'R') {
                std::fill(pdf.begin() + at, pdf.begin() + end + 1, ' ');
            }
        }
    }
    return pdf;
}

// Rewrites a PDF through qpdf: unreferenced objects go; streams compressed or with every general-purpose
// filter removed.
QByteArray rewritten(const QByteArray& pdf, bool compress)
{
    qpdf_data qpdf = qpdf_init();
    qpdf_silence_errors(qpdf);
    QByteArray out;
    if ((qpdf_read_memory(qpdf, "rapor.pdf", pdf.constData(), qpdf_offset_t(pdf.size()), nullptr) & QPDF_ERRORS) == 0 &&
        (qpdf_init_write_memory(qpdf) & QPDF_ERRORS) == 0) {
        if (compress) {
            qpdf_set_stream_data_mode(qpdf, qpdf_s_compress);
        } else {
            qpdf_set_compress_streams(qpdf, QPDF_FALSE);
            qpdf_set_decode_level(qpdf, qpdf_dl_generalized);
            qpdf_set_stream_data_mode(qpdf, qpdf_s_uncompress);
        }
        if ((qpdf_write(qpdf) & QPDF_ERRORS) == 0) {
            out = QByteArray(reinterpret_cast<const char*>(qpdf_get_buffer(qpdf)),
                             qsizetype(qpdf_get_buffer_length(qpdf)));
        }
    }
    qpdf_cleanup(&qpdf);
    if (out.isEmpty()) {
        throw Error(QStringLiteral("PDF dosyası hazırlanamadı!"));
    }
    return out;
}

} // namespace

void PreviewExports::prepareRtf(PreparedReport* report, const RtfExportOptions& options)
{
    if (!options.pictures) {
        for (RenderedPage& page : report->pages) {
            page.items.erase(std::remove_if(page.items.begin(), page.items.end(),
                                            [](const PageItem& item) { return item.kind == PageItem::Kind::Picture; }),
                             page.items.end());
        }
    }
    if (!options.pageBreaks && report->pages.size() > 1) {
        RenderedPage one = stacked(*report);
        report->pages.clear();
        report->pages.push_back(std::move(one));
    }
}

RenderedPage PreviewExports::stacked(const PreparedReport& report)
{
    RenderedPage one;
    if (report.pages.empty()) {
        return one;
    }
    double top = 0.0;
    double width = 0.0;
    for (const RenderedPage& page : report.pages) {
        for (PageItem item : page.items) {
            item.rect.translate(0, top);
            item.imageRect.translate(0, top);
            item.line.translate(0, top);
            one.items.push_back(std::move(item));
        }
        top += page.paperMm.height();
        width = std::max(width, page.paperMm.width());
    }
    one.paperMm = QSizeF(width, top);
    one.landscape = report.pages.front().landscape;
    return one;
}

QByteArray PreviewExports::pdf(const PreparedReport& report, const PdfExportOptions& options)
{
    if (options.embedFonts) {
        const QByteArray bytes = PdfExport::toPdf(report);
        return options.compress ? bytes : rewritten(bytes, false);
    }
    return rewritten(withoutFontPrograms(pdfWithoutFonts(report)), options.compress);
}

void PreviewExports::writePdf(const PreparedReport& report, const PdfExportOptions& options, const QString& fileName)
{
    const QByteArray bytes = pdf(report, options);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw LayerError(fileName + QStringLiteral(": ") + file.errorString());
    }
}

QStringList PreviewExports::writeBmp(const PreparedReport& report, const BmpExportOptions& options,
                                     const QString& fileName)
{
    if (options.separateFiles || report.pages.size() <= 1) {
        return ImageExport::writeBmp(report, fileName, options.dpi);
    }
    const RenderedPage one = stacked(report);
    // One picture must stay within what image files and memory allow.
    const double pixels = one.paperMm.width() / 25.4 * options.dpi * (one.paperMm.height() / 25.4 * options.dpi);
    if (pixels > 400.0e6 || one.paperMm.height() / 25.4 * options.dpi > 32000) {
        throw Error(QStringLiteral("Tek resim için sayfa sayısı ya da çözünürlük çok yüksek!"));
    }
    const QImage image = ImageExport::renderPage(one, options.dpi);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "BMP") || !file.commit()) {
        throw LayerError(fileName + QStringLiteral(": dosya yazılamadı"));
    }
    return {fileName};
}

} // namespace ruduzav::report
