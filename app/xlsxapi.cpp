/*
 * Fills an XlsxApi table with pointers to libxlsxwriter's C functions, so spreadsheet export can
 * call the library through one place. On Windows the functions are linked in and their addresses
 * are taken directly. Elsewhere the shared library is loaded at run time and each function is
 * looked up by its exported name. XlsxApi::get hands the loader to loadOnce and turns a failed
 * load into an error that stops the export.
 */
#include "app/xlsxapi.h"

#include "common/error.h"
#include "common/librarysymbols.h"

#include <QLibrary>

namespace ruduzav {
namespace {

#ifdef Q_OS_WIN
// With the library linked in, every pointer is set from a linked symbol, so this loader always
// succeeds and never writes the error text.
bool load(XlsxApi* api, QString*)
{
    api->workbookNewOpt = &::workbook_new_opt;
    api->workbookAddWorksheet = &::workbook_add_worksheet;
    api->workbookAddFormat = &::workbook_add_format;
    api->workbookClose = &::workbook_close;
    api->formatSetBold = &::format_set_bold;
    api->formatSetPattern = &::format_set_pattern;
    api->formatSetBgColor = &::format_set_bg_color;
    api->formatSetBottom = &::format_set_bottom;
    api->formatSetNumFormat = &::format_set_num_format;
    api->worksheetSetColumn = &::worksheet_set_column;
    api->worksheetWriteString = &::worksheet_write_string;
    api->worksheetWriteBlank = &::worksheet_write_blank;
    api->worksheetWriteNumber = &::worksheet_write_number;
    api->worksheetWriteDatetime = &::worksheet_write_datetime;
    api->worksheetFreezePanes = &::worksheet_freeze_panes;
    api->worksheetAutofilter = &::worksheet_autofilter;
    api->strerror = &::lxw_strerror;
    return true;
}
#else
bool load(XlsxApi* api, QString* error)
{
    // One QLibrary object serves every load attempt made through this function.
    static QLibrary library;
    // The library is asked for under the name xlsxwriter with the so-version number fixed at build
    // time, so a differently numbered library is not used.
    if (!loadBuiltAgainst(library, QStringLiteral("xlsxwriter"), QString::number(RUDUZAV_XLSXWRITER_SOVERSION))) {
        *error = library.errorString();
        return false;
    }
    // The && chain stops at the first name that does not resolve, leaving the pointers after it
    // unset, and errorString then reports that lookup.
    const bool complete = resolveSymbol(library, "workbook_new_opt", &api->workbookNewOpt) &&
                          resolveSymbol(library, "workbook_add_worksheet", &api->workbookAddWorksheet) &&
                          resolveSymbol(library, "workbook_add_format", &api->workbookAddFormat) &&
                          resolveSymbol(library, "workbook_close", &api->workbookClose) &&
                          resolveSymbol(library, "format_set_bold", &api->formatSetBold) &&
                          resolveSymbol(library, "format_set_pattern", &api->formatSetPattern) &&
                          resolveSymbol(library, "format_set_bg_color", &api->formatSetBgColor) &&
                          resolveSymbol(library, "format_set_bottom", &api->formatSetBottom) &&
                          resolveSymbol(library, "format_set_num_format", &api->formatSetNumFormat) &&
                          resolveSymbol(library, "worksheet_set_column", &api->worksheetSetColumn) &&
                          resolveSymbol(library, "worksheet_write_string", &api->worksheetWriteString) &&
                          resolveSymbol(library, "worksheet_write_blank", &api->worksheetWriteBlank) &&
                          resolveSymbol(library, "worksheet_write_number", &api->worksheetWriteNumber) &&
                          resolveSymbol(library, "worksheet_write_datetime", &api->worksheetWriteDatetime) &&
                          resolveSymbol(library, "worksheet_freeze_panes", &api->worksheetFreezePanes) &&
                          resolveSymbol(library, "worksheet_autofilter", &api->worksheetAutofilter) &&
                          resolveSymbol(library, "lxw_strerror", &api->strerror);
    if (!complete) {
        *error = library.errorString();
        return false;
    }
    return true;
}
#endif

} // namespace

const XlsxApi& XlsxApi::get()
{
    // Exports run off the window's thread; a failed load is tried again at the next export.
    QString error;
    // On success the returned table is shared by every caller; on failure the pointer is null and
    // error holds the loader's reason.
    const XlsxApi* api = loadOnce(&load, &error);
    if (!api) {
        // The loader's own reason ends the message, so the user sees why the export cannot start.
        throw LayerError(QStringLiteral("XLSX kitaplığı (libxlsxwriter) yüklenemedi: ") + error);
    }
    return *api;
}

} // namespace ruduzav
