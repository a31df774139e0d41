#!/usr/bin/env bash
# Builds the program and starts it on the embedded demo database, with a local FTP server holding the
# demo's signed PDFs. Everything the demo writes lives under demo/run/ (ignored by git).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target RUduzav ruduzav_demo_seed

run="$PWD/demo/run"
rm -rf "$run"
mkdir -p "$run/ftp" "$run/work"
build/demo/ruduzav_demo_seed --out "$run/demo.db" --pdf-root "$run/ftp"

# The signed-report store on 127.0.0.1 (account OV), ended together with this script.
coproc FTP { exec /usr/bin/python3 tests/support/ftpserver.py --root "$run/ftp" --exit-on-stdin-eof; }
read -r _ port <&"${FTP[0]}"
trap 'kill "$FTP_PID" 2>/dev/null || true' EXIT

# The program reads ov.ini beside its executable.
cp build/bin/RUduzav "$run/RUduzav"
cat > "$run/ov.ini" <<INI
[ov]
IP=127.0.0.1
PORT=1521
SID=DEMO
FTPPORT=$port
DBFILE=demo.db
INI

echo "Demo: Kul Adı sgk / Şifre sgk2016 (also anadolu / An4dolu, gunes / Gunes'16, telekom / tt-99)"
cd "$run/work"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    xvfb-run -a -s "-screen 0 1600x900x24" "$run/RUduzav"
else
    "$run/RUduzav"
fi
