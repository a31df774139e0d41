/*
 * Test helpers for the update tests: InstalledProgram copies the old probe into a temporary
 * folder, can copy it there again, and can run it to read back the version it reports. Free
 * functions read the bytes of the probe builds and of the fixture files. ReadOnlyFolder and
 * SmallDisk change a folder for their lifetime only, and undo the change in their destructors.
 * Both report through isActive() whether the condition really holds, so a test can skip when it
 * does not.
 */
#include "updatetestsupport.h"
#include "tests/support/hostprogram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

namespace ruduzav::test {

namespace {

bool folderTakesFiles(const QString& folder)
{
    // The XXXXXX pattern gives a unique name, and the file is removed when probe goes out of
    // scope, so the check leaves nothing behind.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("probe.XXXXXX")));
    return probe.open();
}

bool runs(const QString& program, const QStringList& arguments)
{
    // Each external command gets at most 10 seconds and counts only when runHost reports it as ok.
    return ruduzav::test::runHost(program, arguments, 10000).ok();
}

bool chattr(const QString& flag, const QString& folder)
{
    return runs(QStringLiteral("chattr"), {flag, folder});
}

} // namespace

InstalledProgram::InstalledProgram()
{
    m_executable = m_dir.filePath(ProgramName);
    // The old probe's permissions are copied too, so the copy stays executable. m_valid is false
    // if the folder, the copy or the permissions fail.
    m_valid = m_dir.isValid() && QFile::copy(QStringLiteral(UPDATE_PROBE_OLD), m_executable) &&
              QFile::setPermissions(m_executable, QFile::permissions(QStringLiteral(UPDATE_PROBE_OLD)));
}

bool InstalledProgram::reinstall()
{
    // The result is ignored, but the removal is still needed: QFile::copy does not overwrite an
    // existing file.
    QFile::remove(m_executable);
    return QFile::copy(QStringLiteral(UPDATE_PROBE_OLD), m_executable) &&
           QFile::setPermissions(m_executable, QFile::permissions(QStringLiteral(UPDATE_PROBE_OLD)));
}

QStringList InstalledProgram::entries() const
{
    QStringList names =
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // The program first, then the rest by name: the same order where names sort without case (Windows).
    if (names.removeOne(ProgramName)) {
        names.prepend(ProgramName);
    }
    return names;
}

QString InstalledProgram::runReportedVersion() const
{
    // The report goes into its own temporary folder, which is deleted when the method returns.
    QTemporaryDir out;
    const QString report = out.filePath(QStringLiteral("report.txt"));
    QProcess process;
    process.start(m_executable, {report});
    // A probe that does not end within 10 seconds, or that exits non-zero (2 without a target, 3
    // or 4 on file errors), gives an empty result.
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(readAll(report)).trimmed();
}

bool InstalledProgram::isExecutable() const
{
    return QFile::permissions(m_executable) & QFile::ExeOwner;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray probeBytes(bool newVersion)
{
    return readAll(newVersion ? QStringLiteral(UPDATE_PROBE_NEW) : QStringLiteral(UPDATE_PROBE_OLD));
}

QByteArray unconfirmedProbeBytes(Unconfirmed kind)
{
    switch (kind) {
    case Unconfirmed::Silent:
        return readAll(QStringLiteral(UPDATE_PROBE_SILENT));
    case Unconfirmed::Hang:
        return readAll(QStringLiteral(UPDATE_PROBE_HANG));
    case Unconfirmed::Crash:
        return readAll(QStringLiteral(UPDATE_PROBE_CRASH));
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

QByteArray fixtureBytes(const QString& name)
{
    return readAll(QStringLiteral(UPDATE_TEST_DATA "/") + name);
}

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : m_folder(folder)
{
    // Write is removed for everyone. Only read and search stay, for the owner and the group.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    // If plain permissions already refuse a new file (not the superuser), chattr is not needed.
    if (!folderTakesFiles(folder)) {
        m_active = true;
        return;
    }
    m_immutable = chattr(QStringLiteral("+i"), folder);
    // Active only when the immutable attribute was set and the folder then really refused the
    // probe file.
    m_active = m_immutable && !folderTakesFiles(folder);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_immutable) {
        chattr(QStringLiteral("-i"), m_folder);
    }
    // Write is given back to the owner whether or not the constructor took effect. Group and
    // others keep no rights.
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

SmallDisk::SmallDisk(const QString& folder, qint64 bytes) : m_folder(folder)
{
#ifdef Q_OS_LINUX
    // Only on Linux, and only where mount is allowed. Elsewhere m_active stays false and nothing
    // is mounted.
    m_active = runs(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), folder});
#else
    Q_UNUSED(bytes);
#endif
}

SmallDisk::~SmallDisk()
{
    if (m_active) {
        // Unmounts only what the constructor mounted.
        runs(QStringLiteral("umount"), {m_folder});
    }
}

} // namespace ruduzav::test
