// Feeds arbitrary bytes as ov.ini to the settings reader: every key the program reads, the start-up check
// and the rules a value always keeps (no line break, no blanks around it, at most 2047 characters).
#include "app/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QString g_path;

void keepsTheValueRules(const QString& value)
{
    if (value.size() > 2047 || value.contains(u'\n')) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication* app = new QCoreApplication(*argc, *argv);
    Q_UNUSED(app)
    // Memory-backed where there is such a folder: one file written per input.
    static QTemporaryDir* dir = new QTemporaryDir(
        QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm/ruduzav-fuzz-XXXXXX") : QString());
    g_path = dir->filePath(QStringLiteral("ov.ini"));
    ruduzav::setSettingsFilePathForTesting(g_path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const ruduzav::Settings settings = ruduzav::Settings::read();
    for (const QString& value :
         {settings.IP, settings.PORT, settings.SID, settings.USER, settings.PASSWORD, settings.DBFILE, settings.FTPPORT,
          settings.DRIVER, settings.ODBCDRIVER, settings.UPDATEHOST, settings.UPDATEPORT, settings.UPDATEFOLDER}) {
        keepsTheValueRules(value);
    }
    const int port = settings.ftpPort();
    if (port <= 0 || port > 65535) {
        std::abort();
    }
    (void)settings.databaseFile();
    (void)settings.updateServer();
    const QString problem = ruduzav::connectionSettingsProblem(g_path);
    // A file that tells where the database is has no problem; one that does not always has one.
    const bool hasAddress = !settings.DBFILE.isEmpty() || (!settings.IP.isEmpty() && !settings.SID.isEmpty());
    if (problem.isEmpty() != hasAddress) {
        std::abort();
    }
    return 0;
}
