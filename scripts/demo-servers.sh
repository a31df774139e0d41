# shellcheck shell=bash
# Sourced by the demo scripts: local FTP servers on 127.0.0.1 that end together with the script.
#   start_demo_server <variable> <port file> <ftpserver.py arguments...>
# starts tests/support/ftpserver.py and sets <variable> to its port. The server ends when the script that
# started it ends, however it ends, or when its port file is removed.
start_demo_server() {
    local variable="$1" port_file="$2" root i
    shift 2
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    rm -f "$port_file"
    /usr/bin/python3 "$root/tests/support/ftpserver.py" --port-file "$port_file" --lease "$port_file" "$@" \
        >/dev/null </dev/null &
    for ((i = 0; i < 300; i++)); do
        if [ -s "$port_file" ]; then
            printf -v "$variable" '%s' "$(sed -n 's/^PORT //p' "$port_file")"
            return 0
        fi
        sleep 0.1
    done
    echo "FTP sunucusu başlamadı: $*" >&2
    return 1
}
