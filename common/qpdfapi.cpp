#include "common/qpdfapi.h"

#include "common/error.h"
#include "common/librarysymbols.h"

#include <QLibrary>

namespace ruduzav {
namespace {

#ifdef Q_OS_WIN
bool load(QpdfApi* api, QString*)
{
    api->init = &::qpdf_init;
    api->cleanup = &::qpdf_cleanup;
    api->silenceErrors = &::qpdf_silence_errors;
    api->readMemory = &::qpdf_read_memory;
    api->emptyPdf = &::qpdf_empty_pdf;
    api->getNumPages = &::qpdf_get_num_pages;
    api->getPageN = &::qpdf_get_page_n;
    api->addPage = &::qpdf_add_page;
    api->initWriteMemory = &::qpdf_init_write_memory;
    api->setStreamDataMode = &::qpdf_set_stream_data_mode;
    api->setCompressStreams = &::qpdf_set_compress_streams;
    api->setDecodeLevel = &::qpdf_set_decode_level;
    api->write = &::qpdf_write;
    api->getBuffer = &::qpdf_get_buffer;
    api->getBufferLength = &::qpdf_get_buffer_length;
    api->hasError = &::qpdf_has_error;
    api->getError = &::qpdf_get_error;
    api->errorText = &::qpdf_get_error_full_text;
    return true;
}
#else
bool load(QpdfApi* api, QString* error)
{
    static QLibrary library;
    if (!loadBuiltAgainst(library, QStringLiteral("qpdf"), QString::number(RUDUZAV_QPDF_SOVERSION))) {
        *error = library.errorString();
        return false;
    }
    const bool complete = resolveSymbol(library, "qpdf_init", &api->init) &&
                          resolveSymbol(library, "qpdf_cleanup", &api->cleanup) &&
                          resolveSymbol(library, "qpdf_silence_errors", &api->silenceErrors) &&
                          resolveSymbol(library, "qpdf_read_memory", &api->readMemory) &&
                          resolveSymbol(library, "qpdf_empty_pdf", &api->emptyPdf) &&
                          resolveSymbol(library, "qpdf_get_num_pages", &api->getNumPages) &&
                          resolveSymbol(library, "qpdf_get_page_n", &api->getPageN) &&
                          resolveSymbol(library, "qpdf_add_page", &api->addPage) &&
                          resolveSymbol(library, "qpdf_init_write_memory", &api->initWriteMemory) &&
                          resolveSymbol(library, "qpdf_set_stream_data_mode", &api->setStreamDataMode) &&
                          resolveSymbol(library, "qpdf_set_compress_streams", &api->setCompressStreams) &&
                          resolveSymbol(library, "qpdf_set_decode_level", &api->setDecodeLevel) &&
                          resolveSymbol(library, "qpdf_write", &api->write) &&
                          resolveSymbol(library, "qpdf_get_buffer", &api->getBuffer) &&
                          resolveSymbol(library, "qpdf_get_buffer_length", &api->getBufferLength) &&
                          resolveSymbol(library, "qpdf_has_error", &api->hasError) &&
                          resolveSymbol(library, "qpdf_get_error", &api->getError) &&
                          resolveSymbol(library, "qpdf_get_error_full_text", &api->errorText);
    if (!complete) {
        *error = library.errorString();
        return false;
    }
    return true;
}
#endif

} // namespace

const QpdfApi& QpdfApi::get()
{
    // Signed PDFs are merged off the window's thread while an export may rewrite one on it; a failed load is
    // tried again at the next use.
    QString error;
    const QpdfApi* api = loadOnce(&load, &error);
    if (!api) {
        throw LayerError(QStringLiteral("PDF kitaplığı (qpdf) yüklenemedi: ") + error);
    }
    return *api;
}

} // namespace ruduzav
