#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ruduzav::test {

/// What a program of the build machine (an independent reader such as pdftotext, unzip, LibreOffice,
/// python3) did: its exit status (-1 when it did not start, crashed or ran out of time), what it wrote.
struct HostRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool ok() const { return exitCode == 0; }
};

/// Runs a program of the build machine with arguments and waits at most timeoutMs. The Windows suites run
/// under Wine, where QProcess cannot wait for a host program: there it runs through Wine's own host
/// spawning, and every argument that is a Windows path ("C:/...", "C:\...") is handed over as a host path.
HostRun runHost(const QString& program, const QStringList& arguments, int timeoutMs = 60000);

} // namespace ruduzav::test
