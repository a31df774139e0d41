#pragma once

#include <QStringList>
#include <vector>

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

/// What marking several rows did: how many were marked and, for each row that failed, its text and reason.
struct DeliveryOutcome
{
    int delivered = 0;
    QStringList failures; ///< "Ali Veli (501): <reason>"
    QString summary() const;
};

/// Marks the given rows of query as delivered, each in its own transaction exactly as markDelivered does
/// for the current row; a report listed twice is marked once. A failure on one row is collected and the
/// others go on. Throws LayerError when the query is closed.
DeliveryOutcome markDeliveredRows(Tdm& dm, ReportQuery& query, const std::vector<int>& rows);

} // namespace ruduzav
