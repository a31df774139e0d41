#!/usr/bin/env bash
# FetchFile against the curl program on the same 500 MB file from the same loopback FTP server, in one run.
# Usage: bench/ftp/compare.sh [build-dir]   (RUDUZAV_BENCH_FTP_MB sets another file size)
# Target: FetchFile's median throughput at least 0.9 times curl's.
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
def median(prefix):
    rates = [r["bytes_per_second"] for r in runs if r["name"].startswith(prefix) and r.get("run_type") == "iteration"]
    return statistics.median(rates)
fetch, curl = median("BM_FetchFile"), median("BM_CurlProgram")
ratio = fetch / curl
print("FetchFile %.0f MB/s, curl %.0f MB/s, ratio %.2f (target >= 0.90): %s"
      % (fetch / 1e6, curl / 1e6, ratio, "met" if ratio >= 0.9 else "NOT MET"))
sys.exit(0 if ratio >= 0.9 else 1)
PY
