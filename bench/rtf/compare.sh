#!/usr/bin/env bash
# Runs the RTF reader benchmark and `unrtf --html` on the same two files (a typical report and a 1 MB document)
# in one run and prints the times and the ratio (target: the reader at least 3 x faster).
# Usage: bench/rtf/compare.sh [build-dir]   (default: build in the repository)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
bench="$build/bench/rtf/bench_rtf"
memory="${bench}_memory"
if [ ! -x "$bench" ]; then
    echo "build bench_rtf first: cmake --build $build --target bench_rtf bench_rtf_memory" >&2
    exit 1
fi
command -v unrtf >/dev/null || { echo "unrtf is not installed (Debian package unrtf)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
"$bench" --write-inputs "$work"
"$bench" --benchmark_filter='^BM_Read(Typical|Large)$' --benchmark_min_time=1 --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/ours.json" 2>/dev/null

/usr/bin/python3 - "$work" <<'PY'
import json, os, resource, subprocess, sys, time

work = sys.argv[1]
ours = {}
for b in json.load(open(os.path.join(work, "ours.json")))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    ours[b["run_name"]] = (b["real_time"] * scale, b["cpu_time"] * scale)

def unrtf(path, runs):
    # unrtf writes pictures into the working folder: give it one of its own.
    out = os.path.join(work, "unrtf-out")
    os.makedirs(out, exist_ok=True)
    walls = []
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(["unrtf", "--html", path], cwd=out, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=False)
        walls.append(time.perf_counter() - start)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) / runs
    walls.sort()
    return walls[len(walls) // 2], cpu

rows = [("typical report", "BM_ReadTypical", "typical.rtf", 40), ("1 MB document", "BM_ReadLarge", "large.rtf", 5)]
ok = True
print(f"{'input':<16}{'size':>10}  {'reader wall':>12} {'reader cpu':>11}  {'unrtf wall':>11} {'unrtf cpu':>10}"
      f"  {'ratio wall':>10} {'ratio cpu':>10}")
for label, name, file, runs in rows:
    path = os.path.join(work, file)
    wall, cpu = ours[name]
    uwall, ucpu = unrtf(path, runs)
    rwall, rcpu = uwall / wall, ucpu / cpu
    ok = ok and rwall >= 3 and rcpu >= 3
    print(f"{label:<16}{os.path.getsize(path):>10}  {wall*1e3:>10.2f}ms {cpu*1e3:>9.2f}ms  {uwall*1e3:>9.2f}ms"
          f" {ucpu*1e3:>8.2f}ms  {rwall:>9.1f}x {rcpu:>9.1f}x")
print("target (reader >= 3 x faster than unrtf --html):", "met" if ok else "NOT met")
PY
if [ -x "$memory" ]; then
    "$memory" 2>/dev/null
fi
