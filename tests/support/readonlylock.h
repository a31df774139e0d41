#pragma once

#include <QString>

namespace ruduzav::test {

/// Makes a file or a folder read-only for this user for as long as it lives, and writable again after.
/// Permission bits do not hold for the superuser, so it also sets the immutable attribute, which holds for
/// everyone. Under Wine the read-only attribute of a Windows file is only those permission bits, so there
/// the immutable attribute is always set.
class ReadOnlyLock
{
public:
    ReadOnlyLock(const QString& path, bool folder);
    ~ReadOnlyLock();
    ReadOnlyLock(const ReadOnlyLock&) = delete;
    ReadOnlyLock& operator=(const ReadOnlyLock&) = delete;

    /// Whether this user can no longer write there (otherwise skip the test: the system cannot lock it).
    bool held() const { return m_held; }

private:
    bool chattr(const char* flag) const;

    QString m_path;
    bool m_folder = false;
    bool m_held = false;
};

} // namespace ruduzav::test
