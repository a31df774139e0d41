#!/usr/bin/env bash
# Runs the search benchmarks and prints the side-by-side figures: the search of 20k report rows with their
# texts into the list against the bare SQLite loop over the same statement (target <= 1.3 x), one filter-row
# keystroke over 100k rows (target <= 16 ms median) and the heap that 20k loaded rows hold and need at peak
# (target <= 2 x the raw size of the fetched data), and what the main window holds after five searches of 100k
# rows (target <= 1.5 x).
# Usage: bench/search/compare.sh [build-dir]   (default: build-search beside this repository's sources)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-search}"
bench="$build/bench/search/bench_search"
memory="$build/bench/search/bench_search_memory"
if [ ! -x "$bench" ] || [ ! -x "$memory" ]; then
    echo "build the benchmarks first: cmake --build $build --target bench_search bench_search_memory" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
# Floor and search alternate over the repetitions so that a busy machine weighs on both alike.
"$bench" --benchmark_filter='^BM_(BareSqliteFloor|SearchIntoList)' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
    --benchmark_format=json >"$work/search.json" 2>/dev/null
"$bench" --benchmark_filter='^BM_FilterRowKeystroke' --benchmark_format=json >"$work/filter.json" 2>/dev/null
"$memory" --benchmark_format=json >"$work/memory.json" 2>/dev/null

/usr/bin/python3 - "$work" <<'PY'
import json, os, sys

work = sys.argv[1]

def medians(path):
    out = {}
    for b in json.load(open(os.path.join(work, path)))["benchmarks"]:
        if b.get("aggregate_name") not in (None, "median", "max"):
            continue
        key = b["run_name"].split("/")[0] + ("/" + b["aggregate_name"] if b.get("aggregate_name") else "")
        out[key] = b
    return out

s = medians("search.json")
floor, ours = s["BM_BareSqliteFloor/median"], s["BM_SearchIntoList/median"]
ratio_wall = ours["real_time"] / floor["real_time"]
ratio_cpu = ours["cpu_time"] / floor["cpu_time"]
print(f"search of {int(ours['rows'])} rows ({floor['raw_MB']:.1f} MB fetched): floor {floor['real_time']:.0f} ms,"
      f" into the list {ours['real_time']:.0f} ms; ratio {ratio_wall:.2f} x wall, {ratio_cpu:.2f} x cpu"
      f" (target <= 1.3 x): {'met' if ratio_wall <= 1.3 else 'NOT met'}")

f = medians("filter.json")
median, worst = f["BM_FilterRowKeystroke/median"], f["BM_FilterRowKeystroke/max"]
print(f"filter-row keystroke over {int(median['rows'])} rows: median {median['real_time']:.2f} ms,"
      f" slowest {worst['real_time']:.2f} ms (target <= 16 ms median): {'met' if median['real_time'] <= 16 else 'NOT met'}")

memory = {}
for b in json.load(open(os.path.join(work, "memory.json")))["benchmarks"]:
    memory.setdefault(b["run_name"].split("/")[0], b)
m = memory["BM_MemoryOfRows"]
print(f"memory of {int(m['rows'])} loaded rows: raw {m['raw_MB']:.1f} MB, held {m['held_MB']:.1f} MB"
      f" ({m['held_x_raw']:.2f} x), peak {m['peak_MB']:.1f} MB ({m['peak_x_raw']:.2f} x)"
      f" (target <= 2 x): {'met' if m['peak_x_raw'] <= 2 else 'NOT met'}")
r = memory["BM_RepeatedWindowSearches"]
print(f"the main window after {int(r['run_name'].split('/')[1])} searches of {int(r['rows'])} rows ({r['raw_MB']:.1f} MB fetched):"
      f" resident {r['rss_MB_first']:.1f} MB after the first ({r['rss_x_raw_first']:.2f} x), {r['rss_MB_last']:.1f} MB"
      f" after the last ({r['rss_x_raw_last']:.2f} x); heap {r['heap_MB_first']:.1f} / {r['heap_MB_last']:.1f} MB"
      f" (target <= 1.5 x): {'met' if r['rss_x_raw_last'] <= 1.5 else 'NOT met'}")
PY
