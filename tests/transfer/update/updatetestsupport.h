#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ruduzav::test {

/// A temporary folder holding an installed program "RUduzav": the probe that reports version 1.
class InstalledProgram
{
public:
    InstalledProgram();

    bool isValid() const { return m_valid; }
    QString folder() const { return m_dir.path(); }
    QString executable() const { return m_executable; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    /// File names in the folder, hidden ones included, sorted.
    QStringList entries() const;

    /// Runs the executable in the folder and returns what it reported ("version 1"), empty when it did not run.
    QString runReportedVersion() const;
    bool isExecutable() const;

private:
    QTemporaryDir m_dir;
    QString m_executable;
    bool m_valid = false;
};

QByteArray readAll(const QString& path);
/// The bytes of the probe that reports version 1 (old) or 2 (new).
QByteArray probeBytes(bool newVersion);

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

} // namespace ruduzav::test
