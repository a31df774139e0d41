#include "report/preview/previewexports.h"

#include "common/error.h"
#include "common/qpdfapi.h"
#include "report/engine/imageexport.h"
#include "report/engine/pdfexport.h"

#include <QSaveFile>
#include <algorithm>

namespace ruduzav::report {

namespace {

// Rewrites a PDF through qpdf: unreferenced objects go; streams compressed or with every general-purpose
// filter removed.
QByteArray rewritten(const QByteArray& pdf, bool compress)
{
    const QpdfApi& api = QpdfApi::get();
    qpdf_data qpdf = api.init();
    api.silenceErrors(qpdf);
    QByteArray out;
    if ((api.readMemory(qpdf, "rapor.pdf", pdf.constData(), qpdf_offset_t(pdf.size()), nullptr) & QPDF_ERRORS) == 0 &&
        (api.initWriteMemory(qpdf) & QPDF_ERRORS) == 0) {
        if (compress) {
            api.setStreamDataMode(qpdf, qpdf_s_compress);
        } else {
            api.setCompressStreams(qpdf, QPDF_FALSE);
            api.setDecodeLevel(qpdf, qpdf_dl_generalized);
            api.setStreamDataMode(qpdf, qpdf_s_uncompress);
        }
        if ((api.write(qpdf) & QPDF_ERRORS) == 0) {
            out = QByteArray(reinterpret_cast<const char*>(api.getBuffer(qpdf)), qsizetype(api.getBufferLength(qpdf)));
        }
    }
    api.cleanup(&qpdf);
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
    // Fonts always travel in the file (as subsets of the glyphs used): a PDF whose fonts are left out can
    // only name them, and the glyph numbers Qt writes mean nothing to a reader without the same font.
    const QByteArray bytes = PdfExport::toPdf(report);
    return options.compress ? bytes : rewritten(bytes, false);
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
