#!/usr/bin/env bash
# Instructions executed from program start to the main window's first paint on the demo database, and to the
# program's exit once the window is connected and filled, beside a bare Qt main window and the same window
# with one label (valgrind's callgrind; the count up to the first paint is the dump taken on leaving
# ruduzav::firstPaintDone). Unlike wall time, the count does not change with the machine's load.
# Usage: bench/startup/instructions.sh [build-dir]   (default: build)
set -euo pipefail
if ! command -v valgrind >/dev/null; then
    echo "valgrind gerekli (Debian: apt-get install valgrind); testler kullanmaz, bu yüzden scripts/setup.sh kurmaz" >&2
    exit 1
fi

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/demo/ruduzav_demo_seed" --out "$work/demo.db" >/dev/null 2>&1
cp "$build/bin/RUduzav" "$work/RUduzav"
printf '[ov]\nIP=127.0.0.1\nPORT=1521\nSID=DEMO\nDBFILE=demo.db\n' >"$work/ov.ini"
count() { # count <exe> <name>: prints "<to first paint> <whole run>"
    (cd "$work" && QT_QPA_PLATFORM=offscreen RUDUZAV_QUIT_WHEN_SHOWN=1 \
        valgrind --tool=callgrind --dump-after='*firstPaintDone*' --callgrind-out-file="$work/$2.out" "$1" \
        >/dev/null 2>&1)
    local painted rest
    painted="$(sed -n 's/^totals: //p' "$work/$2.out.1")"
    rest="$(sed -n 's/^totals: //p' "$work/$2.out")"
    echo "$painted $((painted + rest))"
}
read -r bare bare_whole < <(count "$build/bench/startup/bench_bare_window" bare)
read -r label _ < <(count "$build/bench/startup/bench_label_window" label)
read -r ours ours_whole < <(count "$work/RUduzav" ruduzav)
/usr/bin/python3 -c "
bare, label, ours, bare_whole, ours_whole = $bare, $label, $ours, $bare_whole, $ours_whole
print(f'start-up instructions to the first paint: bare Qt main window {bare/1e6:.1f} M, RUduzav {ours/1e6:.1f} M: {ours/bare:.2f} x')
print(f'a main window with one label {label/1e6:.1f} M ({label/bare:.2f} x the bare window); RUduzav {ours/label:.2f} x that')
print(f'to the exit: bare {bare_whole/1e6:.1f} M, RUduzav {ours_whole/1e6:.1f} M: {ours_whole/bare_whole:.2f} x')"
