#pragma once

#include <QString>

#include <zint.h>

namespace ruduzav::report {

/// The libzint entry points the barcodes use, loaded at the first barcode: the program starts without the
/// library. The Windows program links it as before.
struct ZintApi
{
    decltype(&::ZBarcode_Create) create = nullptr;
    decltype(&::ZBarcode_Delete) destroy = nullptr;
    decltype(&::ZBarcode_Encode) encode = nullptr;
    decltype(&::ZBarcode_Buffer_Vector) bufferVector = nullptr;

    /// Loads libzint once; nullptr with the loader's reason in error when it cannot be loaded (a later call
    /// tries again).
    static const ZintApi* get(QString* error);
};

} // namespace ruduzav::report
