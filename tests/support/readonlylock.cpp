#include "tests/support/readonlylock.h"

#include "tests/support/hostprogram.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QFileInfo>

namespace ruduzav::test {

ReadOnlyLock::ReadOnlyLock(const QString& path, bool folder) : m_path(path), m_folder(folder)
{
    QFile::setPermissions(m_path, m_folder ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
    if (underWine()) {
        m_held = chattr("+i");
    } else {
        m_held = !QFileInfo(m_path).isWritable() || (chattr("+i") && !QFileInfo(m_path).isWritable());
    }
}

ReadOnlyLock::~ReadOnlyLock()
{
    chattr("-i");
    QFile::setPermissions(m_path, m_folder ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           : QFile::ReadOwner | QFile::WriteOwner);
}

bool ReadOnlyLock::chattr(const char* flag) const
{
    return runHost(QStringLiteral("chattr"), {QLatin1String(flag), m_path}, 10000).ok();
}

} // namespace ruduzav::test
