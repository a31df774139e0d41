// Program start to the main window's first paint on the demo database, beside a bare Qt main window in the
// same run. Each child reports when its window has been painted and flushed for the first time
// (app/firstpaintreport.h); the whole process, from start to exit, is counted as well.
#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

QTemporaryDir& demoFolder()
{
    static QTemporaryDir dir;
    static bool ready = false;
    if (!ready) {
        QProcess::execute(QStringLiteral(DEMO_SEED_EXE),
                          {QStringLiteral("--out"), dir.filePath(QStringLiteral("demo.db"))});
        QFile::copy(QStringLiteral(RUDUZAV_EXE), dir.filePath(QStringLiteral("RUduzav")));
        QFile::setPermissions(dir.filePath(QStringLiteral("RUduzav")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile ini(dir.filePath(QStringLiteral("ov.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[ov]\nIP=127.0.0.1\nPORT=1521\nSID=DEMO\nDBFILE=demo.db\n");
        ready = true;
    }
    return dir;
}

void runToShownWindow(benchmark::State& state, const QString& program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("RUDUZAV_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    // The programs' own CPU time beside the wall time: the machine's load stretches the one, not the other.
    double paintCpuSeconds = 0;
    double processSeconds = 0;
    double processCpuSeconds = 0;
    const auto childrenCpu = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    for (auto _ : state) {
        const double cpuBefore = childrenCpu();
        QElapsedTimer timer;
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child's report uses the same monotonic clock.
        const qint64 startNs = QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
        timer.start();
        process.start(program, {});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            state.SkipWithError("the program did not come up");
            return;
        }
        const qint64 wholeNs = timer.nsecsElapsed();
        // "first-paint <monotonic ns> <process CPU ns>", among whatever else the program writes there.
        QList<QByteArray> report;
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            if (line.startsWith("first-paint ")) {
                report = line.trimmed().split(' ');
            }
        }
        if (report.size() != 3) {
            state.SkipWithError("the program did not report its first paint");
            return;
        }
        state.SetIterationTime(double(report[1].toLongLong() - startNs) / 1e9);
        paintCpuSeconds += double(report[2].toLongLong()) / 1e9;
        processSeconds += double(wholeNs) / 1e9;
        processCpuSeconds += childrenCpu() - cpuBefore;
    }
    const auto perRunMs = [&](double seconds) {
        return benchmark::Counter(seconds * 1e3 / double(state.iterations()));
    };
    state.counters["paint_cpu_ms"] = perRunMs(paintCpuSeconds);
    state.counters["exit_ms"] = perRunMs(processSeconds);
    state.counters["exit_cpu_ms"] = perRunMs(processCpuSeconds);
}

void BM_BareQtMainWindow(benchmark::State& state)
{
    runToShownWindow(state, QStringLiteral(BARE_WINDOW_EXE));
}

// The same window with one label: what drawing any text costs before the first paint.
void BM_QtMainWindowWithOneLabel(benchmark::State& state)
{
    runToShownWindow(state, QStringLiteral(LABEL_WINDOW_EXE));
}

void BM_RuduzavMainWindowOnDemo(benchmark::State& state)
{
    runToShownWindow(state, demoFolder().filePath(QStringLiteral("RUduzav")));
}

} // namespace

BENCHMARK(BM_BareQtMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_QtMainWindowWithOneLabel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RuduzavMainWindowOnDemo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
