// Search of 20k report rows with their texts into the list, beside the floor: the same statement stepped
// through the SQLite C API with the same functions registered, touching every column. And one keystroke in
// the filter row over 100k fetched rows.

#include "app/filterheader.h"
#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "bench/search/benchdata.h"
#include "db/reportquery.h"
#include "db/udm.h"
#include "demo/seeddata.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRandomGenerator>

using namespace ruduzav;

namespace {

// Both counts must match the databases and rows built for them, since the checks after each loop
// compare against these.
constexpr int kSearchRows = 20000;
constexpr int kFilterRows = 100000;

// Times a whole search into a shown grid. runSearch fills the query, and processEvents inside the
// loop lets the view's queued layout and painting count toward each iteration.
void BM_SearchIntoList(benchmark::State& state)
{
    const QString file = bench::searchDatabase(kSearchRows);
    Tdm dm;
    dm.OpenConnection({}, {}, {}, file);
    ReportQuery query;
    ReportListModel model(&query);
    ReportGrid grid;
    grid.setListModel(&model);
    grid.resize(800, 600);
    grid.show();
    const SearchCriteria criteria = bench::searchCriteria();
    for (auto _ : state) {
        runSearch(dm.baglan, query, criteria);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(model.rowCount());
    }
    // Checked after the loop, so a database with the wrong number of rows flags the run instead of
    // silently timing it.
    if (query.rowCount() != kSearchRows) {
        state.SkipWithError("wrong row count");
    }
    state.counters["rows"] = query.rowCount();
}

// The rows alone, without the list: shows what the list's preparation adds.
void BM_SearchRowsOnly(benchmark::State& state)
{
    Tdm dm;
    dm.OpenConnection({}, {}, {}, bench::searchDatabase(kSearchRows));
    ReportQuery query;
    const SearchCriteria criteria = bench::searchCriteria();
    for (auto _ : state) {
        runSearch(dm.baglan, query, criteria);
        benchmark::DoNotOptimize(query.rowCount());
    }
    state.counters["rows"] = query.rowCount();
}

void BM_BareSqliteFloor(benchmark::State& state)
{
    bench::BareSearch bare(bench::searchDatabase(kSearchRows));
    bench::FloorResult result;
    for (auto _ : state) {
        result = bare.run();
        benchmark::DoNotOptimize(result.checksum);
    }
    state.counters["rows"] = static_cast<double>(result.rows);
    state.counters["raw_MB"] = static_cast<double>(result.bytes) / 1e6;
}

// Seed 7 makes the rows the same on every run. Times fall within 14 days of the start in minute
// steps: bounded(20160) minutes times 60 seconds. TARIH is two hours later, and about 40 in 100
// rows get TESLIMDURUMU "A" and a delivery date one day after TARIH.
std::vector<ReportRow> syntheticRows(int count)
{
    QRandomGenerator random(7);
    std::vector<ReportRow> rows;
    rows.reserve(static_cast<size_t>(count));
    const QStringList kurumlar{QStringLiteral("Sosyal Güvenlik Kurumu"), QStringLiteral("SGK İl Müdürlüğü")};
    const QStringList doktorlar{QStringLiteral("Murat Işık"), QStringLiteral("Çiğdem Ağar"),
                                QStringLiteral("Ömer Şenöz")};
    const QDateTime start(QDate(2016, 6, 1), QTime(8, 0));
    for (int n = 0; n < count; ++n) {
        ReportRow row;
        row.KODU = 5000000 + n;
        row.ADI = demo::kFirstNames[random.bounded(demo::kFirstNames.size())];
        row.SOYADI = demo::kSurnames[random.bounded(demo::kSurnames.size())];
        row.ADISOYADI = row.ADI + u' ' + row.SOYADI;
        row.ISLEM_TARIHI = start.addSecs(static_cast<qint64>(random.bounded(14 * 24 * 60)) * 60);
        // Zero-padded to six digits: n = 0 gives "P-2016/000001".
        row.DEFTER_NO = QStringLiteral("P-2016/%1").arg(n + 1, 6, 10, QLatin1Char('0'));
        row.KURUMADI = kurumlar[n % 2];
        row.DOKTORADISOYADI = doktorlar[random.bounded(3)];
        row.TARIH = row.ISLEM_TARIHI.addSecs(7200);
        row.RAPORKODU = 100000 + n;
        if (random.bounded(100) < 40) {
            row.TESLIMDURUMU = QStringLiteral("A");
            row.TESLIMTARIHI = row.TARIH.addDays(1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Built once: every repetition is one keystroke on the same list.
struct FilterFixture
{
    // Declaration order matters here. model takes &query, so query must be built before model and
    // destroyed after it.
    ReportQuery query;
    ReportListModel model{&query};
    ReportGrid grid;
    // Index into the keystroke list. It is kept in the fixture so it advances across repetitions,
    // each of which runs one iteration.
    int keystroke = 0;

    FilterFixture()
    {
        grid.setListModel(&model);
        grid.resize(800, 600);
        grid.show();
        // The rows are opened after the model is attached. Events are processed here so the first
        // layout of 100k rows stays out of every timed keystroke.
        query.open(syntheticRows(kFilterRows));
        QCoreApplication::processEvents();
    }
};

// Ends before the application object does.
std::unique_ptr<FilterFixture> g_filterFixture;

void BM_FilterRowKeystroke(benchmark::State& state)
{
    // Built lazily in the first repetition, before its timed loop, so construction is not
    // measured.
    if (!g_filterFixture) {
        g_filterFixture = std::make_unique<FilterFixture>();
    }
    FilterFixture& fixture = *g_filterFixture;
    // Typing a name and a pattern letter by letter, then taking it back.
    static const QStringList keystrokes{
        QStringLiteral("a"),   QStringLiteral("ay"), QStringLiteral("ayş"), QStringLiteral("ayşe"),
        QStringLiteral("ayş"), QStringLiteral("ay"), QStringLiteral("a"),   QString(),
        QStringLiteral("%"),   QStringLiteral("%ı"), QStringLiteral("%ış"), QStringLiteral("%ışı%"),
        QStringLiteral("%ış"), QStringLiteral("%ı"), QStringLiteral("%"),   QString()};
    FilterHeader* header = fixture.grid.filterHeader();
    for (auto _ : state) {
        // Filters column 1. The 16 entries, over 160 repetitions, cycle through the list 10 times.
        header->setFilterText(1, keystrokes[fixture.keystroke]);
        QCoreApplication::processEvents();
        fixture.keystroke = (fixture.keystroke + 1) % keystrokes.size();
        benchmark::DoNotOptimize(fixture.model.rowCount());
    }
    state.counters["rows"] = kFilterRows;
}

} // namespace

BENCHMARK(BM_BareSqliteFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SearchRowsOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SearchIntoList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
// One iteration per repetition makes each sample a single keystroke. Only aggregates are reported,
// and the added max shows the slowest keystroke.
BENCHMARK(BM_FilterRowKeystroke)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(160)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

int main(int argc, char** argv)
{
    // Set to offscreen only when no platform was chosen, so the widgets can be shown without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Reset explicitly, because the global would otherwise be destroyed at static teardown, after
    // app is already gone.
    g_filterFixture.reset();
    return 0;
}
