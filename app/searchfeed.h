#pragma once

#include "db/reportquery.h"

#include <QObject>
#include <functional>
#include <memory>

class QTimer;

namespace ruduzav {

class Connection;
class SearchReader;
struct SearchCriteria;

/// Feeds a search's rows into the query: the first part at once, the rest on the event loop while the window
/// stays usable. Rows read ahead on a thread of their own are taken in parts sized so that taking one in stays
/// short. While it reads, the result shown before the search is kept, so a cancel can bring it back; a busy
/// cursor shows meanwhile.
class SearchFeed : public QObject
{
    Q_OBJECT

public:
    /// How a search reads: the first part within firstMs (shown at once), then parts of chunkMs on the
    /// event loop. Rows read ahead on a thread of their own are taken every pollMs instead, at most
    /// aheadRows at a time (the list takes them in between two events), and at once while more wait; each
    /// part is sized so that taking it in lasts about partMs. maxRows limits every part (tests use it to see
    /// a search in progress).
    struct Pace
    {
        int firstMs = 60;
        int chunkMs = 25;
        int pollMs = 20;
        int aheadRows = 2000;
        int maxRows = -1;
        int partMs = 15;
    };

    /// Runs a piece of the feed's work on the event loop and shows its error (the window's guard).
    using Guard = std::function<void(const std::function<void()>&)>;

    SearchFeed(ReportQuery& query, Guard guard, QObject* parent = nullptr);
    ~SearchFeed() override;

    void setPace(Pace pace) { m_pace = pace; }
    Pace pace() const { return m_pace; }

    /// Runs the search on connection. A search still reading is dropped first (what was shown before it stays
    /// the one a cancel brings back). When it returns, the first rows are in the query; a failed search
    /// throws the database's error and leaves the query closed.
    void start(Connection& connection, const SearchCriteria& criteria);
    /// Stops a search that is still reading: the query shows the previous result again (or nothing). False
    /// when no search was reading.
    bool cancel();

    /// Whether a search is still reading its rows.
    bool isReading() const { return m_reader != nullptr; }
    /// Whether the search still reading reads ahead on a thread of its own (the database file stays open for
    /// reading until it ends).
    bool readsAhead() const;

Q_SIGNALS:
    /// A search began or ended reading on the event loop (a search whose rows all came at once sends nothing).
    void readingChanged(bool reading);

private:
    /// Takes the rows that have arrived.
    void readMore();
    /// Ends the reading: the reader, the result kept for a cancel and the busy cursor go.
    void end();
    void setBusy(bool busy);

    ReportQuery& m_query;
    Guard m_guard;
    Pace m_pace;
    /// The size of the next part of rows read ahead.
    int m_partRows = 2000;
    std::unique_ptr<SearchReader> m_reader;
    QTimer* m_timer = nullptr;
    /// The result shown before the search in progress, and its current row, for a cancel.
    ReportQuery::Result m_previous;
    bool m_busyCursor = false;
    bool m_reading = false;
};

} // namespace ruduzav
