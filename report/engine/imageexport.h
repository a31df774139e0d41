#pragma once

#include "report/engine/pagemodel.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace ruduzav::report {

/// Pages as pictures: one BMP file per page.
class ImageExport
{
public:
    static QImage renderPage(const RenderedPage& page, int dpi);
    /// The page scaled to fit box (never larger, whatever the paper size), on white.
    static QImage renderThumbnail(const RenderedPage& page, const QSize& box);
    /// One page: fileName itself; more: "name_1.bmp", "name_2.bmp" ... Returns the files written; throws
    /// LayerError when a file cannot be written.
    static QStringList writeBmp(const PreparedReport& report, const QString& fileName, int dpi = 150);
};

} // namespace ruduzav::report
