#!/usr/bin/env bash
# The search of 20k report rows with their texts through the driver path (QODBC, unixODBC, the SQLite ODBC
# driver with our Oracle functions as its extension) against the bare ODBC C API over the same statement on
# the same driver (target <= 1.3 x). The program is built with the search benchmarks (bench/search).
# Usage: bench/driver/compare.sh [build-dir]   (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
bench="$build/bench/search/bench_search_odbc"
if [ ! -x "$bench" ]; then
    echo "build the benchmark first: cmake --build $build --target bench_search_odbc" >&2
    exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Floor and driver search alternate over the repetitions so that a busy machine weighs on both alike.
"$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true --benchmark_format=json >"$work/driver.json" 2>/dev/null

/usr/bin/python3 - "$work/driver.json" <<'PY'
import json, sys

runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        runs[b["run_name"].split("/")[0]] = b
floor, ours = runs["BM_BareOdbcFloor"], runs["BM_SearchThroughQodbc"]
wall = ours["real_time"] / floor["real_time"]
cpu = ours["cpu_time"] / floor["cpu_time"]
print(f"search of {int(ours['rows'])} rows through QODBC: floor {floor['real_time']:.0f} ms wall"
      f" ({floor['cpu_time']:.0f} ms cpu), through QODBC {ours['real_time']:.0f} ms wall ({ours['cpu_time']:.0f} ms cpu);"
      f" ratio {wall:.2f} x wall, {cpu:.2f} x cpu (target <= 1.3 x): {'met' if wall <= 1.3 else 'NOT met'}")
PY
