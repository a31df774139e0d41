// A stand-in for the program in the update tests: writes its version (and its arguments) to the file named
// by its first argument, or else by the environment variable UPDATE_PROBE_OUT, and exits.
#include <cstdio>
#include <cstdlib>

#ifndef PROBE_VERSION
#define PROBE_VERSION "0"
#endif

int main(int argc, char** argv)
{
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
