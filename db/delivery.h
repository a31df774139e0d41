#pragma once

#include <QStringList>

namespace ruduzav {

class ReportQuery;
class Tdm;

/// The update statement of the search query's rows: writes the two delivery columns of one report.
QStringList deliveryUpdateLines();

/// Marks the current row of query as delivered: TESLIMDURUMU "A" and TESLIMTARIHI the server's time,
/// written with the query's update statement and changed in place in the row (no new search).
/// Throws LayerError when the query is closed or the update does not change exactly one row (the database
/// is then left as it was), Error when there is no current row.
void markDelivered(Tdm& dm, ReportQuery& query);

} // namespace ruduzav
