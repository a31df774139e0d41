#!/usr/bin/env bash
# Builds the template engine's libFuzzer target with clang in its own build folder and fuzzes it for a bounded
# time. Usage: fuzz/run_template.sh [seconds]   (default 60). Findings land in the build folder as crash-*/leak-*/
# timeout-*; keep each one as a fixture under tests/data/templates/fuzz/ once fixed.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${RUDUZAV_FUZZ_BUILD:-$root/fuzz-build-template}"
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
    -DRUDUZAV_BUILD_FUZZ=ON -DRUDUZAV_BUILD_TESTS=OFF -DRUDUZAV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_template -j2

corpus="$build/template-corpus"
mkdir -p "$corpus"
# Seeds: every template fixture (earlier findings included) and the demo template.
find "$root/tests/data/templates" -name '*.fr3' -exec cp -n {} "$corpus/" \;
cp -n "$root/demo/templates/HBS_RAPOR_YAZDIR.fr3" "$corpus/" 2>/dev/null || true

cd "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/rtf/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
"$build/fuzz/template/fuzz_template" "$corpus" -dict="$root/fuzz/template/template.dict" -max_total_time="$seconds" \
    -max_len=65536 -timeout=20 -rss_limit_mb=2048 -jobs=1 -workers=1 -print_final_stats=1 || status=$?
grep -E "^#[0-9]+.*(DONE|pulse)|^stat::|ERROR|SUMMARY" fuzz-0.log 2>/dev/null | tail -n 12 || true
shopt -s nullglob
findings=(crash-* leak-* timeout-* oom-* slow-unit-*)
if [ "${#findings[@]}" -eq 0 ]; then
    echo "no findings"
else
    printf 'finding: %s\n' "${findings[@]}"
fi
exit $status
