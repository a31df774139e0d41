#!/usr/bin/env bash
# windows-installer-test.sh <build folder> <dist folder>
# Installs the installer silently under Wine into a fresh prefix, starts the installed program on the demo
# database and checks its main window, runs the online update in the installed folder against a local FTP
# server, and uninstalls. Needs a display (windows-test.sh provides Xvfb). Screenshots go to
# <build folder>/wine/shots/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$1"
dist="$2"
. "$root/scripts/wine-env.sh"

installer="$(ls "$dist"/RUduzav-Kurulum-*.exe | head -n 1)"
work="$build_dir/wine/installer"
shots="$build_dir/wine/shots"
rm -rf "$work"
mkdir -p "$work" "$shots"
wine_env "$work/prefix"
user="$(id -un)"
inst="$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/RUduzav"
menu="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/OV Yazılım-Rapor Programı"
title="OV Yazılım-Rapor Programı -V"

fail() {
    echo "KURULUM TESTİ BAŞARISIZ: $*" >&2
    exit 1
}
check() {
    local what="$1"
    shift
    if "$@"; then echo "  tamam: $what"; else fail "$what"; fi
}
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    "$WINE" wineboot --kill >/dev/null 2>&1 || true
}
trap cleanup EXIT

wait_window() { # wait_window <name pattern> <seconds>
    local i
    for ((i = 0; i < $2 * 2; i++)); do
        xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 && return 0
        sleep 0.5
    done
    return 1
}

# A window manager, as on a desktop: Wine's windows are activated and maximised through it.
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    pids+=("$!")
fi

echo "Sessiz kurulum: $(basename "$installer")"
"$WINE" "$installer" /S
wineserver_wait
check "program kuruldu" test -f "$inst/RUduzav.exe"
check "Qt Windows eklentisi kuruldu" test -f "$inst/platforms/qwindows.dll"
check "varsayılan ov.ini yazıldı" grep -q '^\[ov\]' "$inst/ov.ini"
check "kaldırma programı yazıldı" test -f "$inst/Kaldir.exe"
check "Başlat menüsü kaydı" test -f "$menu/OV Yazılım-Rapor Programı.lnk"

# The institution's own settings: the demo database, the local update server.
seed_demo "$build_dir" "$inst" --out "$(winpath "$inst/demo.db")" >/dev/null
check "demo veritabanı" test -s "$inst/demo.db"
mkdir -p "$work/update/guncel"
cp "$build_dir/demo/ruduzav_demo_newer.exe" "$work/update/guncel/RUduzav.exe"
coproc UPDATE { exec /usr/bin/python3 "$root/tests/support/ftpserver.py" --root "$work/update" \
    --user ruduzavguncel --password Qh3072 --exit-on-stdin-eof; }
read -r _ update_port <&"${UPDATE[0]}"
pids+=("$UPDATE_PID")
printf '[ov]\r\nIP=127.0.0.1\r\nPORT=1521\r\nSID=DEMO\r\nDBFILE=demo.db\r\nUPDATEHOST=127.0.0.1\r\nUPDATEPORT=%s\r\nUPDATEFOLDER=/guncel/\r\n' \
    "$update_port" >"$inst/ov.ini"
cp "$inst/ov.ini" "$work/ov.ini.kept"
echo "a signed report the clerk downloaded" >"$inst/HASTA_ADI_10415.pdf"

echo "Yeniden kurulum: var olan ov.ini korunmalı"
"$WINE" "$installer" /S
wineserver_wait
check "ov.ini üzerine yazılmadı" cmp -s "$inst/ov.ini" "$work/ov.ini.kept"

echo "Kurulu program demo veritabanında"
(cd "$inst" && exec "$WINE" "C:\\users\\$user\\AppData\\Local\\Programs\\RUduzav\\RUduzav.exe") >"$work/program.log" 2>&1 &
pids+=("$!")
window="$(wait_window "$title" 90)" || fail "ana pencere açılmadı"
sleep 2
import -window root "$shots/installed-main.png"
check "ana pencere başlığı Türkçe" sh -c "xdotool getwindowname $window | grep -q 'OV Yazılım-Rapor Programı -V2016-0606-1'"
echo "  ekran görüntüsü: $shots/installed-main.png"

echo "Online güncelleme kurulu klasörde"
old_sum="$(sha256sum <"$inst/RUduzav.exe")"
xdotool windowactivate --sync "$window" 2>/dev/null || true
# The "Sistem" menu is the first on the menu bar; its only item opens the update window.
wx="$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')"
wy="$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')"
xdotool mousemove $((wx + 25)) $((wy + 10)) click 1
sleep 1
xdotool mousemove $((wx + 80)) $((wy + 32)) click 1
online="$(wait_window "Online" 30)" || {
    import -window root "$shots/update-missing.png"
    fail "güncelleme penceresi açılmadı (görüntü: $shots/update-missing.png)"
}
sleep 1
import -window root "$shots/update-window.png"
xdotool windowactivate --sync "$online" 2>/dev/null || true
# "Kapat" has the focus; "Güncelle" is the button before it.
xdotool key shift+Tab
sleep 0.3
xdotool key space
new_window="$(wait_window "OV Yazılım-Rapor Programı -V2016-0607-1" 90)" || {
    import -window root "$shots/update-failed.png"
    fail "güncellenen program açılmadı (görüntü: $shots/update-failed.png)"
}
sleep 2
import -window root "$shots/updated-main.png"
check "RUduzav.exe yeni sürümle değişti" test "$(sha256sum <"$inst/RUduzav.exe")" != "$old_sum"
check "RUduzav.exe indirilen dosyayla aynı" cmp -s "$inst/RUduzav.exe" "$work/update/guncel/RUduzav.exe"
check "indirme dosyası kalmadı" test ! -e "$inst/RUduzav.BAK"
# The old program, renamed aside while it ran, is removed by the new one once the old one has ended.
for ((i = 0; i < 40; i++)); do [ -e "$inst/RUduzav.TMP" ] || break; sleep 0.5; done
check "eski program kenarda kalmadı" test ! -e "$inst/RUduzav.TMP"
xdotool windowclose "$new_window" 2>/dev/null || xdotool key --window "$new_window" alt+F4
"$WINE" wineboot --end-session >/dev/null 2>&1 || true
wineserver_wait

echo "Kaldırma"
"$WINE" "C:\\users\\$user\\AppData\\Local\\Programs\\RUduzav\\Kaldir.exe" /S
wineserver_wait
check "program kaldırıldı" test ! -e "$inst/RUduzav.exe"
check "Qt kaldırıldı" test ! -e "$inst/platforms"
check "kaldırma programı kaldırıldı" test ! -e "$inst/Kaldir.exe"
check "Başlat menüsü kaydı kaldırıldı" test ! -e "$menu"
check "ov.ini kaldı" cmp -s "$inst/ov.ini" "$work/ov.ini.kept"
check "indirilen dosya kaldı" test -f "$inst/HASTA_ADI_10415.pdf"
echo "Kurulum testi geçti."
