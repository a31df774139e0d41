#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ruduzav::test {

/// The installed program's file name: the update scheme relies on the base name RUduzav.
#ifdef Q_OS_WIN
inline const QString ProgramName = QStringLiteral("RUduzav.exe");
#else
inline const QString ProgramName = QStringLiteral("RUduzav");
#endif

/// A temporary folder holding an installed program "RUduzav": the probe that reports version 1.
class InstalledProgram
{
public:
    InstalledProgram();

    bool isValid() const { return m_valid; }
    QString folder() const { return m_dir.path(); }
    QString executable() const { return m_executable; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    /// The folder's entries: the program first, then the rest by name.
    QStringList entries() const;

    /// Runs the executable in the folder and returns what it reported ("version 1"), empty when it did not run.
    QString runReportedVersion() const;
    bool isExecutable() const;
    /// Copies the old program into the folder again (after a file system was mounted over it).
    bool reinstall();

private:
    QTemporaryDir m_dir;
    QString m_executable;
    bool m_valid = false;
};

QByteArray readAll(const QString& path);
/// The bytes of the probe that reports version 1 (old) or 2 (new).
QByteArray probeBytes(bool newVersion);
/// New programs (version 2) that never confirm the self-check: they end without answering, hang, or crash.
enum class Unconfirmed { Silent, Hang, Crash };
QByteArray unconfirmedProbeBytes(Unconfirmed kind);
/// A file of the update tests' fixtures (tests/transfer/update/data).
QByteArray fixtureBytes(const QString& name);

/// Makes a folder refuse new, renamed and removed entries for its lifetime, also for the superuser (by the
/// immutable attribute where plain permissions do not hold). isActive() is false when neither works.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool isActive() const { return m_active; }

private:
    QString m_folder;
    bool m_active = false;
    bool m_immutable = false;
};

/// A small file system (tmpfs) mounted over a folder for its lifetime, so that writes there run out of space.
/// isActive() is false where mounting is not allowed.
class SmallDisk
{
public:
    SmallDisk(const QString& folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isActive() const { return m_active; }

private:
    QString m_folder;
    bool m_active = false;
};

} // namespace ruduzav::test
