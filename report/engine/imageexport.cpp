#include "report/engine/imageexport.h"

#include "common/error.h"
#include "report/engine/pagepainter.h"

#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ruduzav::report {

QImage ImageExport::renderPage(const RenderedPage& page, int dpi)
{
    const double perMm = dpi / 25.4;
    QImage image(int(std::lround(page.paperMm.width() * perMm)), int(std::lround(page.paperMm.height() * perMm)),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter::paint(&painter, page, perMm);
    return image;
}

QImage ImageExport::renderThumbnail(const RenderedPage& page, const QSize& box)
{
    const double perMm = std::min(box.width() / page.paperMm.width(), box.height() / page.paperMm.height());
    QImage image(std::clamp(int(std::lround(page.paperMm.width() * perMm)), 1, std::max(1, box.width())),
                 std::clamp(int(std::lround(page.paperMm.height() * perMm)), 1, std::max(1, box.height())),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter::paint(&painter, page, perMm);
    return image;
}

QStringList ImageExport::writeBmp(const PreparedReport& report, const QString& fileName, int dpi)
{
    QStringList written;
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("bmp") : info.suffix();
    const QString base = info.path() + u'/' + info.completeBaseName();
    for (size_t i = 0; i < report.pages.size(); ++i) {
        const QString name = report.pages.size() == 1 ? fileName : base + u'_' + QString::number(i + 1) + u'.' + suffix;
        if (!renderPage(report.pages[i], dpi).save(name, "BMP")) {
            throw LayerError(name + QStringLiteral(": dosya yazılamadı"));
        }
        written << name;
    }
    return written;
}

} // namespace ruduzav::report
