// Heap held by 20k and 100k searched report rows (with their texts) in the query and the list, against the raw size
// of the fetched data: the bytes SQLite hands out for the same statement (text bytes, 8 per number).

#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "bench/search/benchdata.h"
#include "db/reportquery.h"
#include "db/udm.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace heapcount {
long long inUse();
long long peak();
void resetPeak();
} // namespace heapcount

using namespace ruduzav;

namespace {

void BM_MemoryOfRows(benchmark::State& state)
{
    const QString file = bench::searchDatabase(static_cast<int>(state.range(0)));
    const double raw = static_cast<double>(bench::BareSearch(file).run().bytes);
    Tdm dm;
    dm.OpenConnection({}, {}, {}, file);
    ReportQuery query;
    ReportListModel model(&query);
    ReportGrid grid;
    grid.setListModel(&model);
    grid.resize(800, 600);
    grid.show();
    QCoreApplication::processEvents();
    double held = 0;
    double peak = 0;
    for (auto _ : state) {
        query.close();
        QCoreApplication::processEvents();
        const long long before = heapcount::inUse();
        heapcount::resetPeak();
        runSearch(dm.baglan, query, bench::searchCriteria());
        QCoreApplication::processEvents();
        held = static_cast<double>(heapcount::inUse() - before);
        peak = static_cast<double>(heapcount::peak() - before);
    }
    state.counters["rows"] = query.rowCount();
    state.counters["raw_MB"] = raw / 1e6;
    state.counters["held_MB"] = held / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["held_x_raw"] = held / raw;
    state.counters["peak_x_raw"] = peak / raw;
}

} // namespace

BENCHMARK(BM_MemoryOfRows)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
