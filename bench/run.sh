#!/usr/bin/env bash
# Builds and runs every benchmark with its side-by-side comparison; the figures in README come from here.
# Usage: bench/run.sh [startup|search|driver|rtf|template|ftp|listexport|designer|hostile ...]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
areas=("$@")
[ "${#areas[@]}" -gt 0 ] || areas=(startup search driver rtf template ftp listexport designer hostile)
for area in "${areas[@]}"; do
    echo "== $area"
    if [ -x "bench/$area/compare.sh" ]; then
        "bench/$area/compare.sh" build
    elif [ -x "build/bench/$area/bench_$area" ]; then
        "build/bench/$area/bench_$area"
    else
        echo "(not built)"
    fi
done
