
#include "tests/support/hostprogram.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace ruduzav::test {

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

HostRun runUnderWine(const QString& program, const QStringList& arguments, int timeoutMs)
{
    static const QRegularExpression windowsPath(QStringLiteral("^[A-Za-z]:[/\\\\]"));
    QTemporaryDir work;
    const QString out = work.filePath(QStringLiteral("out"));
    const QString err = work.filePath(QStringLiteral("err"));
    // sh sends the program's output into files that this side reads afterwards; timeout bounds the run.
    QStringList argv{QStringLiteral("/usr/bin/timeout"),
                     QString::number(qMax(1, timeoutMs / 1000)),
                     QStringLiteral("/bin/sh"),
                     QStringLiteral("-c"),
                     QStringLiteral("out=\"$1\" err=\"$2\"; shift 2; exec \"$@\" >\"$out\" 2>\"$err\" </dev/null"),
                     QStringLiteral("sh"),
                     hostPath(out),
                     hostPath(err),
                     program};
    for (const QString& argument : arguments) {
        argv << (windowsPath.match(argument).hasMatch() ? hostPath(argument) : argument);
    }
    HostRun run;
    const int status = runOnHost(argv);
    // timeout ends with 124 when the time ran out; a program that could not be found gives 127.
    run.exitCode = status == 124 ? -1 : status;
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

} // namespace

HostRun runHost(const QString& program, const QStringList& arguments, int timeoutMs)
{
    if (underWine()) {
        return runUnderWine(program, arguments, timeoutMs);
    }
    QProcess process;
    process.start(program, arguments);
    HostRun run;
    if (process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    } else {
        process.kill();
        process.waitForFinished(5000);
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace ruduzav::test
