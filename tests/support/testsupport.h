#pragma once

#include <QString>

namespace ruduzav::test {

/// Path of a fixture under tests/data.
QString dataPath(const QString& relative);
/// Path of a file in the source tree.
QString sourcePath(const QString& relative);
/// The path as the build machine's own programs see it (the FTP server, the independent readers). The
/// Windows suites run under Wine, where such a program is the host's and a Windows path means nothing to
/// it; elsewhere the path itself.
QString hostPath(const QString& path);
/// Whether this is the Windows build running under Wine. There a host program started with QProcess has
/// no process handle (QProcess cannot wait for it or read it), so host programs go through runOnHost.
bool underWine();
/// Under Wine: runs argv (a host program and its arguments, paths already host paths) as a process of the
/// build machine and waits until it ends; returns its exit status, or -1 when it could not be started.
/// Elsewhere -1: start the program with QProcess.
int runOnHost(const QStringList& argv);

} // namespace ruduzav::test
