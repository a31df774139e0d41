#include "tests/support/testsupport.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>

#include <vector>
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

bool underWine()
{
#ifdef Q_OS_WIN
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
#else
    return false;
#endif
}

int runOnHost(const QStringList& argv)
{
#ifdef Q_OS_WIN
    // Wine's own ntdll export: fork and exec on the host, and with wait set, the exit status of the program.
    using Spawn = long(__cdecl*)(char* const argv[], int wait);
    static const auto spawn = reinterpret_cast<Spawn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
    if (spawn == nullptr || argv.isEmpty()) {
        return -1;
    }
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(argv.size()));
    for (const QString& arg : argv) {
        bytes.push_back(arg.toUtf8());
    }
    std::vector<char*> pointers;
    for (QByteArray& b : bytes) {
        pointers.push_back(b.data());
    }
    pointers.push_back(nullptr);
    return int(spawn(pointers.data(), 1));
#else
    Q_UNUSED(argv);
    return -1;
#endif
}

} // namespace ruduzav::test
