#include "tests/support/testsupport.h"

#include <QDir>

namespace ruduzav::test {

QString dataPath(const QString& relative)
{
    return QDir(QStringLiteral(RUDUZAV_TEST_DATA_DIR)).filePath(relative);
}

QString sourcePath(const QString& relative)
{
    return QDir(QStringLiteral(RUDUZAV_SOURCE_DIR)).filePath(relative);
}

} // namespace ruduzav::test
