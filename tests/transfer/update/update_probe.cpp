// A stand-in for the program in the update tests: writes its version (and its arguments) to the file named
// by its first argument, or else by the environment variable UPDATE_PROBE_OUT, and exits. Asked for the
// update's self-check it answers with the program's own code, or, built with PROBE_SELF_CHECK set to
// "silent", "hang" or "crash", behaves like a new program that never confirms.
#include "transfer/selfcheck.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#endif
#include <thread>

#ifndef PROBE_VERSION
#define PROBE_VERSION "0"
#endif

namespace {

bool askedForSelfCheck(int argc, char** argv)
{
    const size_t length = std::strlen(ruduzav::update::SelfCheckArgument);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], ruduzav::update::SelfCheckArgument, length) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef PROBE_SELF_CHECK
    if (askedForSelfCheck(argc, argv)) {
        const char* behaviour = PROBE_SELF_CHECK;
        if (std::strcmp(behaviour, "hang") == 0) {
            std::this_thread::sleep_for(std::chrono::seconds(60));
        } else if (std::strcmp(behaviour, "crash") == 0) {
#ifdef _WIN32
            // What a crash is on Windows: an exception nobody handles (abort() there is an exit with code 3).
            RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#endif
            std::abort();
        }
        return 0;
    }
#else
    if (const int answered = ruduzav::update::answerSelfCheck(argc, argv); answered >= 0) {
        return answered;
    }
    (void)askedForSelfCheck;
#endif
    const char* target = argc > 1 ? argv[1] : std::getenv("UPDATE_PROBE_OUT");
    if (!target) {
        return 2;
    }
    FILE* out = std::fopen(target, "a");
    if (!out) {
        return 3;
    }
    std::fprintf(out, "version %s\n", PROBE_VERSION);
    return std::fclose(out) == 0 ? 0 : 4;
}
