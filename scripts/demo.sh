#!/usr/bin/env bash
# Builds the program and starts it on the embedded demo database, with two local FTP servers: one holds the
# demo's signed PDFs, the other stands for the update server and offers a newer demo build, so "Online
# Güncelle..." runs the whole update here. Nothing outside 127.0.0.1 is contacted. Everything the demo
# writes lives under demo/run/ (ignored by git).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target ruduzav_demo_current ruduzav_demo_seed ruduzav_demo_newer ruduzav_oracle

run="$PWD/demo/run"
rm -rf "$run"
mkdir -p "$run/ftp" "$run/work" "$run/update/guncel"
build/demo/ruduzav_demo_seed --out "$run/demo.db" --pdf-root "$run/ftp"

# The signed-report store on 127.0.0.1 (account OV), ended together with this script.
. scripts/demo-servers.sh
port="" update_port=""
start_demo_server port "$run/ftp.port" --root "$run/ftp"
# The update server's account is the program's own; the file has the running program's name. With libsodium
# the demo's programs carry the demo key made at build time and the newer one comes with its signature.
cp build/demo/ruduzav_demo_newer "$run/update/guncel/RUduzav"
if [ -f build/demo/ruduzav_demo_newer.sig ]; then
    cp build/demo/ruduzav_demo_newer.sig "$run/update/guncel/RUduzav.sig"
fi
start_demo_server update_port "$run/update.port" --root "$run/update" --user ruduzavguncel --password Qh3072

# The program reads ov.ini beside its executable.
cp build/demo/ruduzav_demo_current "$run/RUduzav"
cp build/bin/libruduzav_oracle.so "$run/"
cat > "$run/ov.ini" <<INI
[ov]
IP=127.0.0.1
PORT=1521
SID=DEMO
FTPPORT=$port
DBFILE=demo.db
UPDATEHOST=127.0.0.1
UPDATEPORT=$update_port
UPDATEFOLDER=/guncel/
INI

# The session: the program, and after an update the new program it started, which runs on by itself; the
# servers (and a virtual display) stay until that one ends too.
cat > "$run/session.sh" <<SESSION
#!/usr/bin/env bash
"$run/RUduzav"
while :; do
    running=0
    for exe in /proc/[0-9]*/exe; do
        if [ "\$(readlink "\$exe" 2>/dev/null)" = "$run/RUduzav" ]; then
            running=1
        fi
    done
    [ "\$running" = 1 ] || exit 0
    sleep 1
done
SESSION

echo "Demo: Kul Adı sgk / Şifre sgk2016 (also anadolu / An4dolu, gunes / Gunes'16, telekom / tt-99)"
echo "Sistem > Online Güncelle... > Güncelle installs the newer demo build (its title ends in -V2016-0607-1)."
cd "$run/work"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    xvfb-run -a -s "-screen 0 1600x900x24" bash "$run/session.sh"
else
    bash "$run/session.sh"
fi
