#!/usr/bin/env bash
# windows-test.sh <build folder> <dist folder> [ctest arguments]: called by `./scripts/windows.sh test`.
# Runs the Windows program's test suites under Wine (a fresh prefix of its own, code page 1254, Xvfb), then
# the installer test, then measures the start-up against a bare Qt window built the same way. With CTest
# arguments (for example `-R app_settings`) it runs only the suites they select.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$1"
dist="$2"
# shellcheck source=scripts/wine-env.sh
. "$root/scripts/wine-env.sh"

mapfile -t dll_dirs < <(tr ';' '\n' <<<"$(sed -n 's/^RUDUZAV_WINDOWS_DLL_DIRS:[A-Z]*=//p' "$build_dir/CMakeCache.txt")")
work="$build_dir/wine"
rm -rf "$work"
mkdir -p "$work"

# One virtual display for everything that needs one (Wine's own windows, the installed program).
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x900x24" "$0" "$@"
fi
shift 2

printf '\n==> Wine öneki hazırlanıyor (%s)\n' "$work/prefix"
wine_env "$work/prefix" "${dll_dirs[@]}"
# The prefix must really run with the Turkish ANSI code page, or the suites would test the wrong thing.
acp="$("$WINE" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null | tr -d '\r' |
    awk '/ACP/ {print $3}')"
[ "$acp" = 1254 ] || {
    echo "windows-test.sh: Wine'ın ANSI kod sayfası 1254 değil ($acp): tr_TR.UTF-8 yerel ayarı kurulu mu?" >&2
    exit 1
}

printf '\n==> Test takımları Wine altında\n'
# Qt Test writes to the debugger when the program has no console window, as under Wine: Wine's debug channel
# for it shows the lines in CTest's output.
export WINEDEBUG=-all,warn+debugstr
# The suites left out are listed in README's Windows section, each with its reason.
if [ "$#" -gt 0 ]; then
    ctest --test-dir "$build_dir" --output-on-failure -j1 --timeout 600 -LE 'not-windows' "$@"
    exit
fi
ctest --test-dir "$build_dir" --output-on-failure -j1 --timeout 600 -LE 'not-windows'

printf '\n==> Kurulum programı testi\n'
"$root/scripts/windows-installer-test.sh" "$build_dir" "$dist"

printf '\n==> Açılış süresi (Wine altında, aynı derlemeyle çıplak Qt penceresine karşı)\n'
"$root/scripts/windows-startup.sh" "$build_dir" "$dist"
