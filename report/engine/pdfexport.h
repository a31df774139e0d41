#pragma once

#include "report/engine/pagemodel.h"

#include <QByteArray>
#include <QPageLayout>
#include <QString>

namespace ruduzav::report {

/// Writes the rendered pages as a PDF through Qt's PDF writer: vector text with embedded fonts, author
/// "FastReport" and subject "FastReport PDF export" in the document information (what the hospital's
/// workflow looks for), no restrictions on printing, changing or copying.
class PdfExport
{
public:
    static QByteArray toPdf(const PreparedReport& report, const QString& title = QString());
    /// Writes the file whole or not at all; throws LayerError with the file's error text.
    static void write(const PreparedReport& report, const QString& fileName, const QString& title = QString());

    /// Adds entries to the information dictionary of a PDF written by Qt, moving the cross-reference table
    /// offsets after the insertion. Returns the input unchanged when it does not have the expected shape.
    static QByteArray addInfoEntries(const QByteArray& pdf, const QByteArray& entries);
    /// The author and subject entries every PDF of the program carries.
    static QByteArray addDocumentInfo(const QByteArray& pdf);

    /// The whole paper of the page, without margins: the page's items are placed from its corner.
    static QPageLayout pageLayout(const RenderedPage& page);
};

} // namespace ruduzav::report
