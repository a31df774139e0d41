#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace ruduzav {

class ReportGrid;
class ReportQuery;
class SearchFeed;
class Tdm;

/// "Teslim Al": marks the current report as received and moves on to the next waiting one; over several
/// selected rows it asks first (how many will be marked, how many are received already and keep their dates),
/// marks with progress and a cancel when there are many, and ends with a summary of what was marked, skipped
/// and failed. A search still reading ahead ends first, with the window answering.
class DeliveryCommand
{
public:
    /// window owns the questions and the progress; tell receives what the command did, for the status line.
    /// search may be null (nothing to wait for).
    DeliveryCommand(QWidget* window, ReportQuery& query, ReportGrid& grid, const SearchFeed* search,
                    std::function<void(const QString&)> tell);

    /// Marks the selected rows (several) or the current one on dm's connection.
    void run(Tdm& dm);

    /// Several rows show progress with a cancel from progressRows reports to mark on; each part of the work
    /// between two turns of the event loop takes about stepMs (0: one row).
    void setPace(int progressRows, int stepMs)
    {
        m_progressRows = progressRows;
        m_stepMs = stepMs;
    }
    /// How long the command waits for a search's last rows before it shows that wait with "İptal".
    void setFinishReadProgressDelay(int ms) { m_finishReadShowAfterMs = ms; }

    /// Makes the next waiting row after the current one (in the list's order, from the top again past the
    /// end) current and visible; nothing when no other row waits.
    void moveToNextWaiting();

private:
    /// Waits, with the window answering, for a search still reading ahead to end before a delivery writes;
    /// false when the clerk cancelled or the read failed.
    bool finishReadBeforeWriting();
    void deliverRows(Tdm& dm, const std::vector<int>& rows);
    void tell(const QString& text) const;

    QWidget* m_window;
    ReportQuery& m_query;
    ReportGrid& m_grid;
    const SearchFeed* m_search;
    std::function<void(const QString&)> m_tell;
    int m_progressRows = 100;
    int m_stepMs = 25;
    int m_finishReadShowAfterMs = 300;
};

} // namespace ruduzav
