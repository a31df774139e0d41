#pragma once

#include "report/engine/pagemodel.h"
#include "report/engine/templatemodel.h"

#include <QRectF>
#include <QString>
#include <vector>

namespace ruduzav::report {

/// Barcodes drawn with the page's plain items: filled rectangles for the bars and modules (one per run
/// of equal modules), ellipses for the dots of MaxiCode, a text item for the human-readable line. Every
/// output draws them without knowing they were a barcode.
class Barcode
{
public:
    /// The library's symbology for the template's kind name or ordinal; 0 when unknown. *twoD is set for
    /// the matrix and stacked codes (QR, Data Matrix, PDF417, Aztec, MaxiCode).
    static int symbology(const QString& type, bool* twoD = nullptr);
    /// The kind name the template writes for a 1D ordinal ("3" is "bcCode39"); other text is returned as is.
    static QString typeName(const QString& type, bool twoD);

    /// Items for data inside rectMm (mm, on the band), font for the human-readable line. Empty data draws
    /// nothing. Data the kind cannot encode returns no items and *error the reason in Turkish. Data printed
    /// otherwise than given (an EAN/UPC check digit put right) sets *warning.
    static std::vector<PageItem> layout(const BarcodeSpec& def, const QString& data, const QRectF& rectMm,
                                        const FontSpec& font, QString* error, QString* warning = nullptr);
};

} // namespace ruduzav::report
