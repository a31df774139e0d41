#pragma once

#include "report/engine/pagemodel.h"

#include <QByteArray>
#include <QString>

namespace ruduzav::report {

/// Pages as an RTF document that word processors open with the text editable: every text sits in a frame
/// placed where it is on the page, pictures as PNG pictures, lines and boxes as drawing shapes, one
/// page break between pages.
class RtfExport
{
public:
    static QByteArray toRtf(const PreparedReport& report);
    /// Throws LayerError with the file's error text.
    static void write(const PreparedReport& report, const QString& fileName);
};

} // namespace ruduzav::report
