// A search of 100k report rows as the window runs it: the rows read ahead on a thread of their own, the
// first part shown at once, the rest taken in parts on the event loop. Measured: the time to the first rows
// on screen, the longest pause of the event loop while the rest arrives, and the whole load beside the bare
// SQLite loop over the same statement.
// The same search through the main window itself, with a result shown before it (as when a clerk searches
// again): the longest pause of the window's event loop from the first rows to well after the last, measured
// by a timer that asks to run every millisecond, so whatever the end of the read does (ordering the rest,
// freeing the result shown before) is inside the measurement.
// And sorting 100k fetched rows by a text column in Turkish order.

#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "app/ufrmmain.h"
#include "bench/search/benchdata.h"
#include "db/reportquery.h"
#include "db/udm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <ctime>

using namespace ruduzav;

namespace {

constexpr int kRows = 100000;

void BM_BareSqliteFloor100k(benchmark::State& state)
{
    bench::BareSearch bare(bench::searchDatabase(kRows));
    bench::FloorResult result;
    for (auto _ : state) {
        result = bare.run();
        benchmark::DoNotOptimize(result.checksum);
    }
    state.counters["rows"] = static_cast<double>(result.rows);
}

// The window's own pace: the same parts the main window reads.
void BM_LargeSearchInParts(benchmark::State& state)
{
    const QString file = bench::searchDatabase(kRows);
    Tdm dm;
    dm.OpenConnection({}, {}, {}, file);
    ReportQuery query;
    ReportListModel model(&query);
    ReportGrid grid;
    grid.setListModel(&model);
    grid.resize(1000, 600);
    grid.show();
    QCoreApplication::processEvents();
    const Tfrmmain::SearchPace pace;
    double first = 0;
    double longest = 0;
    int parts = 0;
    for (auto _ : state) {
        query.close();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        SearchReader reader(dm.baglan, query, bench::searchCriteria());
        std::vector<ReportRow> rows;
        bool done = reader.read(rows, pace.firstMs, pace.maxRows);
        query.openLoading(std::move(rows), reader.rowOrder());
        grid.viewport()->repaint();
        first = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        longest = 0;
        parts = 1;
        bool backlog = false;
        while (!done) {
            // Between parts the event loop is free: rows read ahead are taken every pollMs (at once while
            // more wait), others at once.
            if (reader.readsAhead() && !backlog) {
                QThread::msleep(static_cast<unsigned long>(pace.pollMs));
            }
            QElapsedTimer pause;
            pause.start();
            std::vector<ReportRow> more;
            if (reader.readsAhead()) {
                done = reader.read(more, 0, pace.aheadRows);
                backlog = static_cast<int>(more.size()) >= pace.aheadRows;
            } else {
                done = reader.read(more, pace.chunkMs, pace.maxRows);
            }
            query.append(std::move(more));
            if (done) {
                query.finishLoading();
            }
            // The event loop lays the list out anew and paints it, as the window's loop does.
            QCoreApplication::processEvents();
            longest = std::max(longest, static_cast<double>(pause.nsecsElapsed()) / 1e6);
            ++parts;
        }
    }
    if (query.rowCount() != kRows) {
        state.SkipWithError("wrong row count");
    }
    state.counters["rows"] = query.rowCount();
    state.counters["first_rows_ms"] = first;
    state.counters["longest_pause_ms"] = longest;
    state.counters["parts"] = parts;
}

/// The longest gap between two turns of the event loop while it runs: in wall time, and in the window
/// thread's own CPU time (the work done between two turns, whatever else the machine runs), with the moment
/// the longest work began.
class LoopPauses
{
public:
    LoopPauses()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const double now = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
            const double cpu = threadCpuMs();
            m_longest = std::max(m_longest, now - m_last);
            if (cpu - m_lastCpu > m_longestWork) {
                m_longestWork = cpu - m_lastCpu;
                m_longestWorkAt = m_last;
            }
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuMs();
        m_longest = 0;
        m_longestWork = 0;
        m_longestWorkAt = 0;
        m_tick.start();
    }
    void stop() { m_tick.stop(); }
    double elapsedMs() const { return static_cast<double>(m_clock.nsecsElapsed()) / 1e6; }
    double longest() const { return m_longest; }
    double longestWork() const { return m_longestWork; }
    double longestWorkAt() const { return m_longestWorkAt; }

private:
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    QTimer m_tick;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_lastCpu = 0;
    double m_longest = 0;
    double m_longestWork = 0;
    double m_longestWorkAt = 0;
};

void runEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void BM_WindowSearch100k(benchmark::State& state)
{
    const QString file = bench::searchDatabase(kRows);
    Tdm dm;
    dm.OpenConnection({}, {}, {}, file);
    Tfrmmain window;
    window.setDataModule(&dm);
    const SearchCriteria criteria = bench::searchCriteria();
    window.editkurumno->setText(criteria.userName);
    window.editsifre->setText(criteria.password);
    window.editbas->setMaskedText(criteria.rangeStart);
    window.editbit->setMaskedText(criteria.rangeEnd);
    window.resize(1218, 611);
    window.show();
    auto searchToTheEnd = [&window] {
        window.btnara->click();
        while (window.qrhasta->isLoading()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    };
    // A result is on screen before each measured search.
    searchToTheEnd();
    runEventsFor(300);
    LoopPauses pauses;
    double longest = 0;
    double longestWork = 0;
    double longestWorkFromEnd = 0;
    double firstRows = 0;
    double load = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        window.btnara->click();
        window.cxGrid1->viewport()->repaint();
        firstRows = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        // From the first rows on screen.
        pauses.start();
        while (window.qrhasta->isLoading()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        load = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const double loaded = pauses.elapsedMs();
        // What follows the last row (the order, the status line, freeing the result shown before).
        runEventsFor(500);
        pauses.stop();
        longest = std::max(longest, pauses.longest());
        if (pauses.longestWork() > longestWork) {
            longestWork = pauses.longestWork();
            longestWorkFromEnd = pauses.longestWorkAt() - loaded;
        }
    }
    if (window.qrhasta->rowCount() != kRows) {
        state.SkipWithError("wrong row count");
    }
    state.counters["rows"] = window.qrhasta->rowCount();
    state.counters["first_rows_ms"] = firstRows;
    state.counters["load_ms"] = load;
    state.counters["longest_pause_ms"] = longest;
    state.counters["longest_work_ms"] = longestWork;
    // Where the longest work began, from the moment the last row was in (negative: before).
    state.counters["work_from_end_ms"] = longestWorkFromEnd;
}

void BM_SortTextColumn100k(benchmark::State& state)
{
    Tdm dm;
    dm.OpenConnection({}, {}, {}, bench::searchDatabase(kRows));
    ReportQuery query;
    ReportListModel model(&query);
    runSearch(dm.baglan, query, bench::searchCriteria());
    bool descending = false;
    for (auto _ : state) {
        // A new order each time: ascending and descending by the name column, from the search's order.
        state.PauseTiming();
        model.sort(-1);
        state.ResumeTiming();
        model.sort(1, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        descending = !descending;
        benchmark::DoNotOptimize(model.queryRow(0));
    }
    state.counters["rows"] = query.rowCount();
}

} // namespace

BENCHMARK(BM_BareSqliteFloor100k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_LargeSearchInParts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WindowSearch100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SortTextColumn100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
