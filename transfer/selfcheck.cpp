#include "transfer/selfcheck.h"

#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#endif

namespace ruduzav::update {

namespace {

// A program of the Windows subsystem has no console; its standard output is the pipe its starter gave it.
bool writeOut(const std::string& text)
{
#ifdef _WIN32
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    return WriteFile(out, text.data(), DWORD(text.size()), &written, nullptr) && written == DWORD(text.size());
#else
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
#endif
}

} // namespace

int answerSelfCheck(int argc, char** argv)
{
    const size_t prefix = std::strlen(SelfCheckArgument);
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strncmp(argument, SelfCheckArgument, prefix) != 0 || argument[prefix] != '=') {
            continue;
        }
        const std::string line = std::string(SelfCheckAnswer) + ' ' + (argument + prefix + 1) + '\n';
        return writeOut(line) ? 0 : 3;
    }
    return -1;
}

} // namespace ruduzav::update
