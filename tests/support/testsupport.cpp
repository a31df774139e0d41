#include "tests/support/testsupport.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ruduzav::test {

QString dataPath(const QString& relative)
{
    return QDir(QStringLiteral(RUDUZAV_TEST_DATA_DIR)).filePath(relative);
}

QString sourcePath(const QString& relative)
{
    return QDir(QStringLiteral(RUDUZAV_SOURCE_DIR)).filePath(relative);
}

QString hostPath(const QString& path)
{
#ifdef Q_OS_WIN
    // Wine's own kernel32 export; on a real Windows machine there is no host to translate for.
    using UnixFileName = char*(WINAPI*)(const wchar_t*);
    static const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr || path.isEmpty()) {
        return path;
    }
    const std::wstring native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    char* unixName = unixFileName(native.c_str());
    if (unixName == nullptr) {
        return path;
    }
    const QString result = QString::fromUtf8(unixName);
    HeapFree(GetProcessHeap(), 0, unixName);
    return result;
#else
    return path;
#endif
}

} // namespace ruduzav::test
