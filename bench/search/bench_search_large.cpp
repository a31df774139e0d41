// A search of 100k report rows as the window runs it: the rows read ahead on a thread of their own, the
// first part shown at once, the rest taken in parts on the event loop. Measured: the time to the first rows
// on screen, the longest pause of the event loop while the rest arrives, and the whole load beside the bare
// SQLite loop over the same statement.
// And sorting 100k fetched rows by a text column in Turkish order.

#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "app/ufrmmain.h"
#include "bench/search/benchdata.h"
#include "db/reportquery.h"
#include "db/udm.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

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
BENCHMARK(BM_SortTextColumn100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
