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
    /// Without pictures, no picture is written: neither picture objects nor the pictures inside rich texts.
    static QByteArray toRtf(const PreparedReport& report, bool pictures = true);
    /// Throws LayerError with the file's error text.
    static void write(const PreparedReport& report, const QString& fileName, bool pictures = true);
};

} // namespace ruduzav::report
