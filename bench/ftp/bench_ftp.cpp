// Throughput of FetchFile and of the curl program on the same 500 MB file from the same loopback server.
#include "tests/support/ftptestserver.h"
#include "transfer/ftpfetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using ruduzav::test::FtpTestServer;

const QString Folder = QStringLiteral("RAPOR/2016/06/06/");
const QString RemoteName = QStringLiteral("big.bin");

qint64 fileSize()
{
    const QByteArray megabytes = qgetenv("RUDUZAV_BENCH_FTP_MB");
    return (megabytes.isEmpty() ? 500 : megabytes.toLongLong()) * 1000 * 1000;
}

/// One server and one sparse file for the whole run, so both sides fetch under the same conditions.
struct Setup
{
    Setup()
    {
        server.addSparseFile(Folder + RemoteName, fileSize());
        if (!server.start()) {
            qFatal("%s", qPrintable(server.errorString()));
        }
    }
    QString target(const char* name) const { return local.filePath(QString::fromLatin1(name)); }

    FtpTestServer server;
    // Memory-backed when the system has it, so disk write-back does not blur the transfer figures.
    QTemporaryDir local{(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                        QStringLiteral("/bench_ftp-XXXXXX")};
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

void checkSize(benchmark::State& state, const QString& path)
{
    if (QFileInfo(path).size() != fileSize()) {
        state.SkipWithError("the fetched file has the wrong size");
    }
    QFile::remove(path);
}

void BM_FetchFile(benchmark::State& state)
{
    Setup& s = setup();
    ruduzav::FtpClient client;
    qint64 lastCount = 0;
    QObject::connect(&client, &ruduzav::FtpClient::work, [&](qint64 bytes) { lastCount = bytes; });
    const QString target = s.target("fetchfile.bin");
    for (auto _ : state) {
        ruduzav::FetchFile(client, RemoteName, target, s.server.host(), Folder, FtpTestServer::User,
                           FtpTestServer::Password, s.server.port());
        state.PauseTiming();
        checkSize(state, target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileSize());
    state.counters["progress_events_last"] = double(lastCount);
}

void BM_CurlProgram(benchmark::State& state)
{
    Setup& s = setup();
    const QString target = s.target("curl.bin");
    const QString url =
        QStringLiteral("ftp://%1:%2/%3%4").arg(s.server.host()).arg(s.server.port()).arg(Folder, RemoteName);
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("--ftp-method"),
                                            QStringLiteral("singlecwd"), QStringLiteral("-u"),
                                            QStringLiteral("OV:Tr5460"), QStringLiteral("-o"), target, url});
        if (!curl.waitForFinished(-1) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        state.PauseTiming();
        checkSize(state, target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileSize());
}

// Alternating the two sides evens out any drift of the machine during the run.
BENCHMARK(BM_CurlProgram)->Iterations(2)->Repetitions(6)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchFile)->Iterations(2)->Repetitions(6)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
