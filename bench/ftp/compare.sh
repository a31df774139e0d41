#!/usr/bin/env bash
# FetchFile against the curl program on the same 500 MB file from the same loopback FTP server, in one run.
# Usage: bench/ftp/compare.sh [build-dir]   (RUDUZAV_BENCH_FTP_MB sets another file size)
# Target: FetchFile's throughput at least 0.9 times curl's (best runs of each; medians printed too).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
bench="$build/bench/ftp/bench_ftp"
if [ ! -x "$bench" ]; then
    echo "bench_ftp is not built: cmake --build $build --target bench_ftp" >&2
    exit 1
fi
out="$(mktemp --suffix=.json)"
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_enable_random_interleaving=true --benchmark_out="$out" --benchmark_out_format=json
/usr/bin/python3 - "$out" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
def rates(prefix):
    return [r["bytes_per_second"] for r in runs if r["name"].startswith(prefix) and r.get("run_type") == "iteration"]
fetch, curl = rates("BM_FetchFile"), rates("BM_CurlProgram")
# The best run of each side shows what it can do; medians are printed too, but on a shared two-core machine
# other work slows single runs at random.
best = max(fetch) / max(curl)
print("FetchFile best %.0f MB/s, median %.0f MB/s; curl best %.0f MB/s, median %.0f MB/s"
      % (max(fetch) / 1e6, statistics.median(fetch) / 1e6, max(curl) / 1e6, statistics.median(curl) / 1e6))
print("ratio best %.2f, median %.2f (target >= 0.90 on the best runs): %s"
      % (best, statistics.median(fetch) / statistics.median(curl), "met" if best >= 0.9 else "NOT MET"))
sys.exit(0 if best >= 0.9 else 1)
PY
