// The RTF reader on a typical report text (about 20 KB) and on a 1 MB document with tables and a picture.
// bench/rtf/compare.sh runs this beside `unrtf --html` on the same files.
//
//   bench_rtf --write-inputs DIR   writes typical.rtf and large.rtf and exits
// bench_rtf_memory reports the heap the reader holds and uses at its peak.
#include "bench/rtf/rtfinputs.h"
#include "report/rtf/rtfreader.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>
#include <cstring>

using ruduzav::bench::large;
using ruduzav::bench::typical;

namespace {

void readDocument(benchmark::State& state, const QByteArray& rtf)
{
    for (auto _ : state) {
        QTextDocument doc;
        benchmark::DoNotOptimize(ruduzav::rtf::readRtf(rtf, &doc));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * rtf.size());
}

void BM_ReadTypical(benchmark::State& state)
{
    readDocument(state, typical());
}

void BM_ReadLarge(benchmark::State& state)
{
    readDocument(state, large());
}

void BM_ReadTypicalFromColumn(benchmark::State& state)
{
    const QString column = QString::fromLatin1(typical());
    for (auto _ : state) {
        QTextDocument doc;
        benchmark::DoNotOptimize(ruduzav::rtf::readRtf(column, &doc));
    }
}

void BM_PlainTextTypical(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(ruduzav::rtf::plainText(typical()));
    }
}

void BM_PlainTextLarge(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(ruduzav::rtf::plainText(large()));
    }
}

BENCHMARK(BM_ReadTypical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTypicalFromColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTextTypical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTextLarge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--write-inputs") == 0 && i + 1 < argc) {
            const QDir dir(QString::fromLocal8Bit(argv[i + 1]));
            QFile t(dir.filePath("typical.rtf"));
            QFile l(dir.filePath("large.rtf"));
            if (!t.open(QIODevice::WriteOnly) || !l.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "cannot write into %s\n", argv[i + 1]);
                return 1;
            }
            t.write(typical());
            l.write(large());
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
