#pragma once

#include <QString>

namespace ruduzav::test {

/// Path of a fixture under tests/data.
QString dataPath(const QString& relative);
/// Path of a file in the source tree.
QString sourcePath(const QString& relative);

} // namespace ruduzav::test
