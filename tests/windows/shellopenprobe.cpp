// A stand-in for the desktop's PDF viewer: the shell starts it with the document's path, which it appends,
// UTF-8 encoded and on a line of its own, to the file that RUDUZAV_SHELL_PROBE_LOG names.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    wchar_t logPath[4096];
    const DWORD length = GetEnvironmentVariableW(L"RUDUZAV_SHELL_PROBE_LOG", logPath, 4096);
    if (length == 0 || length >= 4096) {
        return 2;
    }
    const std::wstring document = argc > 1 ? argv[1] : L"";
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, document.c_str(), int(document.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, document.c_str(), int(document.size()), utf8.data(), bytes, nullptr, nullptr);
    FILE* log = _wfopen(logPath, L"ab");
    if (log == nullptr) {
        return 3;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), log);
    std::fputc('\n', log);
    std::fclose(log);
    return 0;
}
