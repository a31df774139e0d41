#pragma once

#include <xlsxwriter.h>

namespace ruduzav {

/// The libxlsxwriter entry points the list's spreadsheet export uses, loaded at the first XLSX export: the
/// program starts without the library and the zip library it brings. The Windows program links it as before.
struct XlsxApi
{
    decltype(&::workbook_new_opt) workbookNewOpt = nullptr;
    decltype(&::workbook_add_worksheet) workbookAddWorksheet = nullptr;
    decltype(&::workbook_add_format) workbookAddFormat = nullptr;
    decltype(&::workbook_close) workbookClose = nullptr;
    decltype(&::format_set_bold) formatSetBold = nullptr;
    decltype(&::format_set_pattern) formatSetPattern = nullptr;
    decltype(&::format_set_bg_color) formatSetBgColor = nullptr;
    decltype(&::format_set_bottom) formatSetBottom = nullptr;
    decltype(&::format_set_num_format) formatSetNumFormat = nullptr;
    decltype(&::worksheet_set_column) worksheetSetColumn = nullptr;
    decltype(&::worksheet_write_string) worksheetWriteString = nullptr;
    decltype(&::worksheet_write_blank) worksheetWriteBlank = nullptr;
    decltype(&::worksheet_write_number) worksheetWriteNumber = nullptr;
    decltype(&::worksheet_write_datetime) worksheetWriteDatetime = nullptr;
    decltype(&::worksheet_freeze_panes) worksheetFreezePanes = nullptr;
    decltype(&::worksheet_autofilter) worksheetAutofilter = nullptr;
    decltype(&::lxw_strerror) strerror = nullptr;

    /// Loads libxlsxwriter once; throws LayerError when it cannot be loaded (a later call tries again).
    static const XlsxApi& get();
};

} // namespace ruduzav
