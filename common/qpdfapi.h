#pragma once

#include <qpdf/qpdf-c.h>

namespace ruduzav {

/// The entry points of qpdf's C interface the program uses (merging signed PDFs, rewriting exported ones),
/// loaded at their first use: the program starts without qpdf and the two cryptography libraries it brings,
/// which took a tenth of the start-up. The Windows program links qpdf as before.
struct QpdfApi
{
    decltype(&::qpdf_init) init = nullptr;
    decltype(&::qpdf_cleanup) cleanup = nullptr;
    decltype(&::qpdf_silence_errors) silenceErrors = nullptr;
    decltype(&::qpdf_read_memory) readMemory = nullptr;
    decltype(&::qpdf_empty_pdf) emptyPdf = nullptr;
    decltype(&::qpdf_get_num_pages) getNumPages = nullptr;
    decltype(&::qpdf_get_page_n) getPageN = nullptr;
    decltype(&::qpdf_add_page) addPage = nullptr;
    decltype(&::qpdf_init_write_memory) initWriteMemory = nullptr;
    decltype(&::qpdf_set_stream_data_mode) setStreamDataMode = nullptr;
    decltype(&::qpdf_set_compress_streams) setCompressStreams = nullptr;
    decltype(&::qpdf_set_decode_level) setDecodeLevel = nullptr;
    decltype(&::qpdf_write) write = nullptr;
    decltype(&::qpdf_get_buffer) getBuffer = nullptr;
    decltype(&::qpdf_get_buffer_length) getBufferLength = nullptr;
    decltype(&::qpdf_has_error) hasError = nullptr;
    decltype(&::qpdf_get_error) getError = nullptr;
    decltype(&::qpdf_get_error_full_text) errorText = nullptr;

    /// Loads qpdf once; throws LayerError when it cannot be loaded (a later call tries again).
    static const QpdfApi& get();
};

} // namespace ruduzav
