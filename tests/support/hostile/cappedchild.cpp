#include "tests/support/hostile/cappedchild.h"

#include <QElapsedTimer>
#include <QProcess>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RUDUZAV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define RUDUZAV_SANITIZED 1
#endif
#endif

namespace ruduzav::test {

bool addressSpaceCapApplies()
{
#if defined(Q_OS_LINUX) && !defined(RUDUZAV_SANITIZED)
    return true;
#else
    return false;
#endif
}

ChildOutcome runCapped(const QString& program, const QStringList& arguments, qint64 addressSpaceBytes, int timeoutMs)
{
    ChildOutcome outcome;
    QProcess process;
#if defined(Q_OS_LINUX) && !defined(RUDUZAV_SANITIZED)
    process.setChildProcessModifier([addressSpaceBytes] {
        // Runs in the forked child before exec: only async-signal-safe calls.
        struct rlimit limit;
        limit.rlim_cur = rlim_t(addressSpaceBytes);
        limit.rlim_max = rlim_t(addressSpaceBytes);
        setrlimit(RLIMIT_AS, &limit);
    });
#else
    Q_UNUSED(addressSpaceBytes);
#endif
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    outcome.started = process.waitForStarted(30000);
    if (!outcome.started) {
        return outcome;
    }
    outcome.finished = process.waitForFinished(timeoutMs);
    if (!outcome.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    outcome.elapsedMs = clock.elapsed();
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    // A Windows child writes its lines in text mode, ending them in "\r\n".
    outcome.output = process.readAllStandardOutput().replace("\r\n", "\n");
    outcome.errors = process.readAllStandardError().replace("\r\n", "\n");
    return outcome;
}

} // namespace ruduzav::test
