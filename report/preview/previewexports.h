#pragma once

#include "report/engine/pagemodel.h"
#include "report/preview/exportoptions.h"

#include <QByteArray>
#include <QStringList>

namespace ruduzav::report {

/// The exports with the choices of their options dialogs, on pages already chosen by page range.
class PreviewExports
{
public:
    /// Leaves out pictures and, without page breaks, runs the pages on one below the other on one page.
    static void prepareRtf(PreparedReport* report, const RtfExportOptions& options);
    /// The PDF bytes: fonts embedded (text as text) or not (glyphs drawn as outlines, no font programs
    /// needed), streams compressed or written plainly.
    static QByteArray pdf(const PreparedReport& report, const PdfExportOptions& options);
    /// Writes the file whole or not at all; throws LayerError with the file's error text.
    static void writePdf(const PreparedReport& report, const PdfExportOptions& options, const QString& fileName);
    /// One file per page ("name_1.bmp" ... when there are several) or all pages one below the other in one
    /// picture; returns the files written.
    static QStringList writeBmp(const PreparedReport& report, const BmpExportOptions& options, const QString& fileName);
    /// The pages one below the other on one page as tall as all of them.
    static RenderedPage stacked(const PreparedReport& report);
};

} // namespace ruduzav::report
