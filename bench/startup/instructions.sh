#!/usr/bin/env bash
# Instructions executed from program start to the shown, connected main window on the demo database, beside a
# bare Qt main window (valgrind's callgrind). Unlike wall time, the count does not change with the machine's load.
# Usage: bench/startup/instructions.sh [build-dir]   (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/demo/ruduzav_demo_seed" --out "$work/demo.db" >/dev/null 2>&1
cp "$build/bin/RUduzav" "$work/RUduzav"
printf '[ov]\nIP=127.0.0.1\nPORT=1521\nSID=DEMO\nDBFILE=demo.db\n' >"$work/ov.ini"
count() {
    (cd "$work" && QT_QPA_PLATFORM=offscreen RUDUZAV_QUIT_WHEN_SHOWN=1 \
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
}
bare="$(count "$build/bench/startup/bench_bare_window")"
ours="$(count "$work/RUduzav")"
/usr/bin/python3 -c "
bare, ours = $bare, $ours
print(f'start-up instructions: bare Qt main window {bare/1e6:.1f} M, RUduzav {ours/1e6:.1f} M: {ours/bare:.2f} x')"
