// Heap held by 20k and 100k searched report rows (with their texts) in the query and the list, against the raw size
// of the fetched data: the bytes SQLite hands out for the same statement (text bytes, 8 per number).
// And what the main window holds after searching 100k rows again and again: the heap in use and the resident
// memory the system counts (both above what the window held before its first search), after each search.

#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "app/ufrmmain.h"
#include "bench/search/benchdata.h"
#include "db/disposal.h"
#include "db/reportquery.h"
#include "db/udm.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <unistd.h>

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

/// Resident memory of the process as the system counts it.
double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

void BM_RepeatedWindowSearches(benchmark::State& state)
{
    const int searches = static_cast<int>(state.range(0));
    const QString file = bench::searchDatabase(100000);
    const double raw = static_cast<double>(bench::BareSearch(file).run().bytes);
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
    auto settle = [] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        Disposal::waitIdle();
    };
    settle();
    for (auto _ : state) {
        const double heapBefore = static_cast<double>(heapcount::inUse());
        const double rssBefore = residentBytes();
        for (int i = 1; i <= searches; ++i) {
            window.btnara->click();
            while (window.qrhasta->isLoading()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            settle();
            const double heap = static_cast<double>(heapcount::inUse()) - heapBefore;
            const double rss = residentBytes() - rssBefore;
            if (i == 1 || i == searches) {
                const std::string at = i == 1 ? "first" : "last";
                state.counters["heap_MB_" + at] = heap / 1e6;
                state.counters["rss_MB_" + at] = rss / 1e6;
                state.counters["rss_x_raw_" + at] = rss / raw;
            }
        }
    }
    state.counters["rows"] = window.qrhasta->rowCount();
    state.counters["raw_MB"] = raw / 1e6;
}

} // namespace

BENCHMARK(BM_MemoryOfRows)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RepeatedWindowSearches)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
