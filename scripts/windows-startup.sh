#!/usr/bin/env bash
# windows-startup.sh <build folder> <dist folder>
# Start-up of the Windows program under Wine, program start to its main window's first paint on the demo
# database (the whole process to its exit beside it), against a bare Qt main window built the same way, in
# the same run. Wine's server is kept running, so
# both pay the same start of a Windows process and neither pays Wine's own start.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$1"
dist="$2"
runs="${RUDUZAV_STARTUP_RUNS:-7}"
. "$root/scripts/wine-env.sh"

work="$build_dir/wine/startup"
rm -rf "$work"
mkdir -p "$work"
cp -r "$dist/RUduzav/." "$work/"
cp "$build_dir/ruduzav_bare_window.exe" "$work/" 2>/dev/null || cp "$build_dir"/*/ruduzav_bare_window.exe "$work/"
wine_env "$build_dir/wine/prefix"
seed_demo "$build_dir" "$work" --out "$(winpath "$work/demo.db")" >/dev/null
printf '[ov]\r\nIP=127.0.0.1\r\nPORT=1521\r\nSID=DEMO\r\nDBFILE=demo.db\r\n' >"$work/ov.ini"
server="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"
"$server" -p || true
"$WINE" cmd /c exit >/dev/null 2>&1 || true

# measure <exe>: the medians of $runs starts in milliseconds, "<to the first paint> <to the exit>". Each program
# writes a line "first-paint ..." once its window has been painted and handed to the screen for the first
# time; the moment that line arrives is read here, on the same clock as the start.
measure() {
    (cd "$work" && QT_QPA_PLATFORM=windows RUDUZAV_QUIT_WHEN_SHOWN=1 /usr/bin/python3 - "$runs" "$WINE" "$1" <<'PY'
import statistics, subprocess, sys, time
runs, wine, exe = int(sys.argv[1]), sys.argv[2], sys.argv[3]
painted, whole = [], []
for _ in range(runs):
    t0 = time.monotonic()
    p = subprocess.Popen([wine, exe], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    t1 = None
    for line in p.stdout:
        if line.startswith(b"first-paint ") and t1 is None:
            t1 = time.monotonic()
    p.wait()
    t2 = time.monotonic()
    if t1 is None:
        sys.exit(f"{exe}: no first paint reported")
    painted.append((t1 - t0) * 1000)
    whole.append((t2 - t0) * 1000)
print(round(statistics.median(painted)), round(statistics.median(whole)))
PY
    )
}

# Alternate so that a machine that slows down hurts both alike.
read -r bare bare_whole < <(measure ruduzav_bare_window.exe)
read -r program program_whole < <(measure RUduzav.exe)
read -r bare2 bare_whole2 < <(measure ruduzav_bare_window.exe)
read -r program2 program_whole2 < <(measure RUduzav.exe)
bare=$(((bare + bare2) / 2))
program=$(((program + program2) / 2))
bare_whole=$(((bare_whole + bare_whole2) / 2))
program_whole=$(((program_whole + program_whole2) / 2))
"$server" -k || true
ratio() { LC_ALL=C awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "Açılış (Wine, medyan, ${runs}x2), ilk boyamaya kadar: RUduzav.exe ${program} ms, çıplak Qt penceresi ${bare} ms, oran $(ratio "$program" "$bare")"
echo "Bütün süreç, çıkışa kadar: RUduzav.exe ${program_whole} ms, çıplak Qt penceresi ${bare_whole} ms, oran $(ratio "$program_whole" "$bare_whole")"
echo "Kurulum programı: $(du -k "$dist"/RUduzav-Kurulum-*.exe | cut -f1) KiB; kurulu klasör: $(du -sk "$dist/RUduzav" | cut -f1) KiB; zip: $(du -k "$dist"/RUduzav-*.zip | cut -f1) KiB"
