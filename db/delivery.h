#pragma once

#include <QDateTime>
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

/// The update of several rows: as deliveryUpdateLines, and only while the report is not received yet, so a
/// delivery date already stored is never written again.
QStringList waitingDeliveryUpdateLines();

/// What marking several rows did: how many were marked, how many were already received (their dates kept),
/// how many a cancel left as they were and, for each row that failed, its text and reason.
struct DeliveryOutcome
{
    int delivered = 0;
    int skipped = 0;
    int notDone = 0;
    QStringList failures; ///< "Ali Veli (501): <reason>"
    QString summary() const;
};

/// Marks several rows of the search query as delivered, a few at a time, so the window can show progress
/// and stop. A report listed twice counts once. Rows the list shows as received are never written; a row
/// that another workstation marked meanwhile is found by the update itself (it changes only a report not
/// yet received), keeps its stored date and shows it. Every row is its own transaction, all with the
/// server time read once at the start. A failure on one row is collected and the others go on.
class DeliveryRun
{
public:
    /// Throws LayerError when the query is closed or the server time cannot be read.
    DeliveryRun(Tdm& dm, ReportQuery& query, const std::vector<int>& rows);

    /// Distinct reports to mark (shown as waiting) and those shown as received already.
    int toMark() const { return static_cast<int>(m_waiting.size()); }
    int alreadyReceived() const { return m_received; }
    /// Rows of toMark() handled so far (marked, skipped or failed).
    int done() const { return static_cast<int>(m_next); }
    bool finished() const { return m_next >= m_waiting.size() || m_cancelled; }

    /// Marks rows until budgetMs has passed (at least one row); true when every row is handled.
    bool step(int budgetMs);
    /// Leaves the rows not yet handled as they are.
    void cancel() { m_cancelled = true; }
    DeliveryOutcome outcome() const;

private:
    Tdm& m_dm;
    ReportQuery& m_query;
    std::vector<int> m_waiting;
    int m_received = 0;
    size_t m_next = 0;
    bool m_cancelled = false;
    QDateTime m_now;
    DeliveryOutcome m_outcome;
};

/// Marks the given rows of query as delivered to the end, as DeliveryRun does. Throws LayerError when the
/// query is closed.
DeliveryOutcome markDeliveredRows(Tdm& dm, ReportQuery& query, const std::vector<int>& rows);

} // namespace ruduzav
