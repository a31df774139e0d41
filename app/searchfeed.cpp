#include "app/searchfeed.h"

#include "db/disposal.h"
#include "db/search.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace ruduzav {

SearchFeed::SearchFeed(ReportQuery& query, Guard guard, QObject* parent)
    : QObject(parent), m_query(query), m_guard(std::move(guard))
{
    m_timer = new QTimer(this);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_guard) {
            m_guard([this] { readMore(); });
        } else {
            readMore();
        }
    });
}

SearchFeed::~SearchFeed()
{
    m_timer->stop();
    m_reader.reset();
    setBusy(false);
}

bool SearchFeed::readsAhead() const
{
    return m_reader && m_reader->readsAhead();
}

void SearchFeed::setBusy(bool busy)
{
    if (busy && !m_busyCursor) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else if (!busy && m_busyCursor) {
        QApplication::restoreOverrideCursor();
    }
    m_busyCursor = busy;
}

void SearchFeed::start(Connection& connection, const SearchCriteria& criteria)
{
    // A search still reading is dropped; what was shown before it stays the one to go back to.
    if (m_reader) {
        m_timer->stop();
        m_reader.reset();
        m_query.close();
    } else {
        m_previous = m_query.takeResult();
    }
    setBusy(true);
    std::vector<ReportRow> first;
    bool done = false;
    try {
        m_reader = std::make_unique<SearchReader>(connection, m_query, criteria);
        done = m_reader->read(first, m_pace.firstMs, m_pace.maxRows);
    } catch (...) {
        // A failed search leaves the list closed, as a search always did.
        end();
        throw;
    }
    const ReportQuery::RowOrder order = m_reader->rowOrder();
    if (done) {
        end();
        m_query.open(std::move(first), order);
        return;
    }
    // The first rows show at once; the rest arrive while the window stays usable.
    m_partRows = m_pace.aheadRows;
    m_query.openLoading(std::move(first), order);
    if (!m_reading) {
        m_reading = true;
        Q_EMIT readingChanged(true);
    }
    m_timer->start(m_reader->readsAhead() ? m_pace.pollMs : 0);
}

void SearchFeed::readMore()
{
    if (!m_reader) {
        m_timer->stop();
        return;
    }
    std::vector<ReportRow> rows;
    bool done = false;
    QElapsedTimer took;
    took.start();
    try {
        if (m_reader->readsAhead()) {
            const int most = m_pace.maxRows >= 0 ? m_pace.maxRows : m_partRows;
            done = m_reader->read(rows, 0, most);
            // Rows still waiting are taken at the next turn of the event loop.
            m_timer->setInterval(static_cast<int>(rows.size()) >= most ? 0 : m_pace.pollMs);
        } else {
            done = m_reader->read(rows, m_pace.chunkMs, m_pace.maxRows);
        }
    } catch (...) {
        // Never a half list shown as the whole result.
        m_query.close();
        end();
        throw;
    }
    const int taken = static_cast<int>(rows.size());
    m_query.append(std::move(rows));
    // Rows put between rows already shown cost more the longer the list is: the next part is sized so that
    // taking it in keeps near partMs (the window paints in between).
    if (m_reader && m_reader->readsAhead() && m_pace.maxRows < 0 && taken >= 100) {
        const double ms = static_cast<double>(took.nsecsElapsed()) / 1e6;
        if (ms > 0.1) {
            m_partRows = qBound(200, static_cast<int>(taken * m_pace.partMs / ms), m_pace.aheadRows);
        }
    }
    if (done) {
        end();
        m_query.finishLoading();
    }
}

void SearchFeed::end()
{
    m_timer->stop();
    m_reader.reset();
    // The result shown before the search is no longer needed for a cancel; a large one is freed aside.
    Disposal::dropAside(std::move(m_previous));
    m_previous = ReportQuery::Result();
    setBusy(false);
    if (m_reading) {
        m_reading = false;
        Q_EMIT readingChanged(false);
    }
}

bool SearchFeed::cancel()
{
    if (!m_reader) {
        return false;
    }
    m_timer->stop();
    m_reader.reset();
    ReportQuery::Result previous = std::move(m_previous);
    end();
    m_query.restore(std::move(previous));
    return true;
}

} // namespace ruduzav
