# Sourced by the Windows scripts: Wine with a fresh prefix of its own, the Turkish ANSI code page (1254)
# and the folders of the Windows DLLs on its PATH.
#   wine_env <prefix folder> <dll folder>...
wine_env() {
    local prefix="$1"
    shift
    export WINEPREFIX="$prefix"
    export WINEARCH=win64
    export WINEDEBUG="${WINEDEBUG:--all}"
    # Wine takes the code pages from the locale: tr_TR gives ANSI 1254 and OEM 857.
    export LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8
    # No Mono or Gecko installers, no desktop menu entries, and no debugger: a crashing program (the
    # update suites start broken ones on purpose) ends at once, as on Windows with its crash window off,
    # instead of waiting in Wine's debugger.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
    local d winepath=""
    for d in "$@"; do winepath+="Z:${d//\//\\};"; done
    export WINEPATH="${winepath%;}"
    if command -v wine64 >/dev/null; then
        WINE=wine64
    else
        WINE=/usr/lib/wine/wine64
    fi
    export WINE
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        "$WINE" wineboot --init >/dev/null 2>&1 || true
        wineserver_wait
    fi
}

wineserver_wait() {
    local server
    server="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"
    "$server" -w
}

# seed_demo <build folder> <program folder> <seed arguments...>: makes the demo database with the Windows
# seed program, run from the program folder so that it finds the same DLLs and plugins.
seed_demo() {
    local build_dir="$1" folder="$2"
    shift 2
    cp "$build_dir/demo/ruduzav_demo_seed.exe" "$folder/"
    # The folder ships the Windows platform plugin only (Wine does not hand QT_QPA_PLATFORM on).
    # Started from the build folder: the demo's template path is a path on the drive of the sources.
    (cd "$build_dir" && "$WINE" "$(winpath "$folder/ruduzav_demo_seed.exe")" -platform windows "$@")
    rm -f "$folder/ruduzav_demo_seed.exe"
}

# winpath <unix path>: the same path as a Windows program under Wine sees it.
winpath() {
    local p="$1"
    printf 'Z:%s' "${p//\//\\}"
}
