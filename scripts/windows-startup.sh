#!/usr/bin/env bash
# windows-startup.sh <build folder> <dist folder>
# Start-up of the Windows program under Wine, program start to the shown main window on the demo database,
# against a bare Qt main window built the same way, in the same run. Wine's server is kept running, so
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

measure() { # measure <exe>: prints the median of $runs starts in milliseconds
    local exe="$1" i t0 t1 times=()
    for ((i = 0; i < runs; i++)); do
        t0="$(date +%s%N)"
        (cd "$work" && QT_QPA_PLATFORM=windows RUDUZAV_QUIT_WHEN_SHOWN=1 "$WINE" "$exe") >/dev/null 2>&1
        t1="$(date +%s%N)"
        times+=($(((t1 - t0) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

# Alternate so that a machine that slows down hurts both alike.
bare="$(measure ruduzav_bare_window.exe)"
program="$(measure RUduzav.exe)"
bare2="$(measure ruduzav_bare_window.exe)"
program2="$(measure RUduzav.exe)"
bare=$(((bare + bare2) / 2))
program=$(((program + program2) / 2))
"$server" -k || true
ratio="$(LC_ALL=C awk -v a="$program" -v b="$bare" 'BEGIN { printf "%.2f", a / b }')"
echo "Açılış (Wine, medyan, ${runs}x2): RUduzav.exe ${program} ms, çıplak Qt penceresi ${bare} ms, oran ${ratio}"
echo "Kurulum programı: $(du -k "$dist"/RUduzav-Kurulum-*.exe | cut -f1) KiB; kurulu klasör: $(du -sk "$dist/RUduzav" | cut -f1) KiB; zip: $(du -k "$dist"/RUduzav-*.zip | cut -f1) KiB"
