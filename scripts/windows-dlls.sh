#!/usr/bin/env bash
# windows-dlls.sh <folder> <dll dir>...
# Copies into <folder> every DLL that its programs and plugins import, found in the given folders, until
# nothing is missing; then checks each shipped binary's import table against what is shipped and what
# Windows itself provides. A DLL found nowhere fails the build: a folder that cannot start is never shipped.
set -euo pipefail
folder="$1"
shift
dirs=("$@")
objdump=x86_64-w64-mingw32-objdump

# What Windows provides (system32), as the program and Qt use it.
system_dlls=" advapi32.dll authz.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll d3d9.dll d3d11.dll
 d3d12.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll imm32.dll kernel32.dll mpr.dll msvcrt.dll netapi32.dll
 ntdll.dll odbc32.dll ole32.dll oleaut32.dll setupapi.dll shell32.dll shlwapi.dll user32.dll userenv.dll
 uxtheme.dll version.dll winmm.dll winspool.drv ws2_32.dll wtsapi32.dll wldap32.dll iphlpapi.dll
 dnsapi.dll secur32.dll normaliz.dll rpcrt4.dll shcore.dll ncrypt.dll opengl32.dll glu32.dll "

system_dlls=" $(echo $system_dlls) "

imports() {
    "$objdump" -p "$1" | sed -n 's/^\s*DLL Name: \(.*\)$/\1/p' | tr 'A-Z' 'a-z'
}

is_system() {
    case "$1" in api-ms-win-* | ext-ms-win-*) return 0 ;; esac
    [[ "$system_dlls" == *" $1 "* ]]
}

shipped() {
    # DLLs the loader finds: those beside the executable (plugins load theirs from there too).
    find "$folder" -maxdepth 1 -iname "$1" | grep -q .
}

find_dll() {
    local name="$1" d f
    for d in "${dirs[@]}"; do
        f="$(find "$d" -maxdepth 1 -iname "$name" -print -quit 2>/dev/null)"
        if [ -n "$f" ]; then
            printf '%s' "$f"
            return 0
        fi
    done
    return 1
}

changed=1
while [ "$changed" = 1 ]; do
    changed=0
    while read -r binary; do
        for dll in $(imports "$binary"); do
            if is_system "$dll" || shipped "$dll"; then continue; fi
            if src="$(find_dll "$dll")"; then
                cp "$src" "$folder/"
                changed=1
            fi
        done
    done < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \))
done

missing=0
while read -r binary; do
    for dll in $(imports "$binary"); do
        if ! is_system "$dll" && ! shipped "$dll"; then
            echo "windows-dlls.sh: ${binary#"$folder"/} needs $dll, which is neither shipped nor part of Windows" >&2
            missing=1
        fi
    done
done < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \))
[ "$missing" = 0 ] || exit 1
echo "DLL denetimi: $(find "$folder" -type f -iname '*.dll' | wc -l) DLL, eksik yok"
