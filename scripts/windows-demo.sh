#!/usr/bin/env bash
# windows-demo.sh <build folder> <dist folder>: called by `./scripts/windows.sh demo`.
# Starts the Windows program under Wine on the embedded demo database, with the same two local FTP servers
# as scripts/demo.sh: the signed PDFs, and the update server offering the newer demo build. Everything lives
# under demo/run-windows/ (ignored by git).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$1"
dist="$2"
. "$root/scripts/wine-env.sh"

run="$root/demo/run-windows"
rm -rf "$run/program" "$run/ftp" "$run/update"
mkdir -p "$run/program" "$run/ftp" "$run/update/guncel"
cp -r "$dist/RUduzav/." "$run/program/"
wine_env "$run/prefix"
seed_demo "$build_dir" "$run/program" --out "$(winpath "$run/program/demo.db")" \
    --pdf-root "$(winpath "$run/ftp")" >/dev/null

. "$root/scripts/demo-servers.sh"
port="" update_port=""
start_demo_server port "$run/ftp.port" --root "$run/ftp"
cp "$build_dir/demo/ruduzav_demo_newer.exe" "$run/update/guncel/RUduzav.exe"
start_demo_server update_port "$run/update.port" --root "$run/update" --user ruduzavguncel --password Qh3072

printf '[ov]\r\nIP=127.0.0.1\r\nPORT=1521\r\nSID=DEMO\r\nFTPPORT=%s\r\nDBFILE=demo.db\r\nUPDATEHOST=127.0.0.1\r\nUPDATEPORT=%s\r\nUPDATEFOLDER=/guncel/\r\n' \
    "$port" "$update_port" >"$run/program/ov.ini"

echo "Demo (Windows, Wine): Kul Adı sgk / Şifre sgk2016 (also anadolu / An4dolu, gunes / Gunes'16, telekom / tt-99)"
echo "Sistem > Online Güncelle... > Güncelle installs the newer demo build (its title ends in -V2016-0607-1)."
session() {
    (cd "$run/program" && "$WINE" RUduzav.exe)
    # After an update the new program runs on by itself; the servers stay until Wine has nothing left.
    wineserver_wait
}
if [ -z "${DISPLAY:-}" ]; then
    export -f session wineserver_wait
    export run WINE
    xvfb-run -a -s "-screen 0 1600x900x24" bash -c session
else
    session
fi
