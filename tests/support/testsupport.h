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

} // namespace ruduzav::test
