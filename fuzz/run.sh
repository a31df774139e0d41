#!/usr/bin/env bash
# Builds a libFuzzer target with clang in its own build folder and fuzzes it for a bounded time.
# Usage: fuzz/run.sh rtf|template|settings|script|designer|prepared|html [seconds]   (default 60). Findings land in the build
# folder as crash-*/leak-*/timeout-*; keep each one as a fixture under tests/data/<area>/fuzz/ once fixed.
set -euo pipefail

target="${1:?usage: fuzz/run.sh rtf|template|settings|script|designer|prepared|html [seconds]}"
seconds="${2:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"

case "$target" in
rtf)
    build="${RUDUZAV_FUZZ_BUILD:-$root/fuzz-build}"
    seeds=("$root/tests/data/rtf")
    pattern='*.rtf'
    limits=(-max_len=200000 -timeout=10)
    ;;
template)
    build="${RUDUZAV_FUZZ_BUILD:-$root/fuzz-build-template}"
    seeds=("$root/tests/data/templates" "$root/demo/templates")
    pattern='*.fr3'
    limits=(-max_len=65536 -timeout=20)
    ;;
script)
    build="${RUDUZAV_FUZZ_BUILD:-$root/fuzz-build-script}"
    seeds=("$root/fuzz/script/seeds")
    pattern='*.pas'
    # The real budgets: 20 s of script per report, twice (alone and in a report).
    limits=(-max_len=16384 -timeout=90)
    ;;
designer)
    build="${RUDUZAV_FUZZ_BUILD:-$root/fuzz-build-designer}"
    seeds=("$root/tests/data/templates" "$root/demo/templates")
    pattern='*.fr3'
    limits=(-max_len=65536 -timeout=20)
    ;;
settings)
    build="${RUDUZAV_FUZZ_BUILD:-$root/fuzz-build-settings}"
    seeds=("$root/fuzz/settings/seeds")
    pattern='*.ini'
    limits=(-max_len=8192 -timeout=10)
    ;;
prepared)
    build="${RUDUZAV_FUZZ_BUILD:-$root/fuzz-build-prepared}"
    seeds=("$root/tests/data/prepared")
    pattern='*.fp3'
    # Long enough for 100,000 nested elements.
    limits=(-max_len=2500000 -timeout=30)
    ;;
html)
    build="${RUDUZAV_FUZZ_BUILD:-$root/fuzz-build-html}"
    seeds=("$root/fuzz/html/seeds")
    pattern='*.html'
    limits=(-max_len=65536 -timeout=20)
    ;;
*)
    echo "unknown fuzz target: $target" >&2
    exit 2
    ;;
esac

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
    -DRUDUZAV_BUILD_FUZZ=ON -DRUDUZAV_BUILD_TESTS=OFF -DRUDUZAV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "fuzz_$target" -j2

corpus="$build/$target-corpus"
mkdir -p "$corpus"
# Seeds: every fixture of the area, including the inputs earlier runs found.
find "${seeds[@]}" -name "$pattern" -exec cp -n {} "$corpus/" \;

cd "$build"
rm -f fuzz-0.log
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/rtf/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
"$build/fuzz/$target/fuzz_$target" "$corpus" -dict="$root/fuzz/$target/$target.dict" -max_total_time="$seconds" \
    "${limits[@]}" -rss_limit_mb=2048 -jobs=1 -workers=1 -print_final_stats=1 || status=$?
grep -E "^#[0-9]+.*(DONE|pulse)|^stat::|ERROR|SUMMARY" fuzz-0.log 2>/dev/null | tail -n 12 || true
shopt -s nullglob
findings=(crash-* leak-* timeout-* oom-* slow-unit-*)
if [ "${#findings[@]}" -eq 0 ]; then
    echo "no findings"
else
    printf 'finding: %s\n' "${findings[@]}"
fi
exit $status
