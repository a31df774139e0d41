#pragma once

#include "report/engine/listtable.h"

#include <QString>

class QMimeData;

namespace ruduzav {

/// Rows for the clipboard: the captions and the rows as tab-separated lines (tabs and line breaks inside a
/// value become blanks, so a paste keeps the columns) and the same as an HTML table with each row's colour.
/// Values a spreadsheet would run as formulas are defused in both (defusedCell). The caller owns the result.
QMimeData* listMimeData(const report::ListTable& table);

QString listTabText(const report::ListTable& table);
QString listHtml(const report::ListTable& table);

} // namespace ruduzav
