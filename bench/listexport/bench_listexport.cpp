// List export speed: the rows as the list's view shows them, read through its model and written out.
#include "app/listexport.h"
#include "app/reportgrid.h"
#include "app/reportlistmodel.h"
#include "db/reportquery.h"
#include "report/engine/listprint.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace ruduzav;

namespace {

/// A search result of the given size shown in the report list, as the window builds it.
struct ShownList
{
    ReportQuery query;
    std::unique_ptr<ReportListModel> model;
    ReportGrid grid;

    explicit ShownList(int rows)
    {
        static const QString names[] = {QStringLiteral("AYŞE GÜL ÇİFTÇİOĞLU"), QStringLiteral("İSMAİL ÖZTÜRK"),
                                        QStringLiteral("Şebnem Işık"), QStringLiteral("Çağrı Ünal; \"Dr\"")};
        std::vector<ReportRow> list(static_cast<size_t>(rows));
        const QDateTime base(QDate(2024, 5, 6), QTime(9, 30));
        for (int i = 0; i < rows; ++i) {
            ReportRow& row = list[static_cast<size_t>(i)];
            row.KODU = 100000 + i;
            row.ADISOYADI = names[i % 4] + QString::number(i);
            row.ISLEM_TARIHI = base.addSecs(60 * (i % 5000));
            row.DEFTER_NO = QString::number(i % 977);
            row.KURUMADI = QStringLiteral("SOSYAL GÜVENLİK KURUMU");
            row.DOKTORADISOYADI = names[(i + 1) % 4];
            row.TARIH = QDateTime(base.date().addDays(i % 30), QTime(0, 0));
            if (i % 3 == 0) {
                row.TESLIMDURUMU = QStringLiteral("A");
                row.TESLIMTARIHI = base.addDays(1 + i % 30);
            }
        }
        query.open(std::move(list));
        model = std::make_unique<ReportListModel>(&query);
        grid.setListModel(model.get());
    }
};

ShownList& shownList(int rows)
{
    static std::map<int, std::unique_ptr<ShownList>> lists;
    auto& list = lists[rows];
    if (!list) {
        list = std::make_unique<ShownList>(rows);
    }
    return *list;
}

void BM_ListToXlsx(benchmark::State& state)
{
    ShownList& list = shownList(int(state.range(0)));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("liste.xlsx"));
    for (auto _ : state) {
        writeListXlsx(readListTable(list.grid, ListRows::ShownOrSelection), file);
    }
    state.counters["bytes"] = double(QFileInfo(file).size());
}

void BM_ListToCsv(benchmark::State& state)
{
    ShownList& list = shownList(int(state.range(0)));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("liste.csv"));
    for (auto _ : state) {
        writeListCsv(readListTable(list.grid, ListRows::ShownOrSelection), file);
    }
    state.counters["bytes"] = double(QFileInfo(file).size());
}

void BM_ReadShownRows(benchmark::State& state)
{
    ShownList& list = shownList(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(readListTable(list.grid, ListRows::ShownOrSelection));
    }
}

void BM_ListToPages(benchmark::State& state)
{
    ShownList& list = shownList(int(state.range(0)));
    report::ListPrintInfo info;
    info.institution = QStringLiteral("sgk");
    info.timeRange = QStringLiteral("01.05.2024 00:00 - 31.05.2024 23:59");
    info.printedAt = QDateTime::currentDateTime();
    for (auto _ : state) {
        const report::ListTable table = readListTable(list.grid, ListRows::ShownOrSelection);
        benchmark::DoNotOptimize(report::ListPrint::build(table, info));
    }
}

} // namespace

BENCHMARK(BM_ListToXlsx)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListToCsv)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadShownRows)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListToPages)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
