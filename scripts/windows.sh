#!/usr/bin/env bash
# Builds the Windows program (64-bit, MinGW-w64) on Debian 12 from the same sources as the Linux one.
#
#   ./scripts/windows.sh          dependencies (once), the program, dist/windows/: folder, zip, installer
#   ./scripts/windows.sh deps     only the dependencies
#   ./scripts/windows.sh test     the above, then the test suites and the installer test under Wine
#   ./scripts/windows.sh test -R x  only the suites CTest selects with the arguments given (no installer test)
#   ./scripts/windows.sh demo     the above, then the program under Wine on the demo database
#
# Qt and the libraries the program links are built from Debian's own source packages (apt-get source) into
# a cache outside the checkout (RUDUZAV_WINDOWS_CACHE, default ~/.cache/ruduzav-windows), once. An entry is
# complete only when its ".complete" mark is there (written last); a build that stopped half-way has none,
# and the next run builds that entry again from scratch. Nothing prebuilt is downloaded.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mode="${1:-build}"
[ "$#" -gt 0 ] && shift
case "$mode" in build | deps | test | demo) ;; *)
    echo "Kullanım: $0 [build|deps|test|demo]" >&2
    exit 2
    ;;
esac

triple=x86_64-w64-mingw32
cache="${RUDUZAV_WINDOWS_CACHE:-$HOME/.cache/ruduzav-windows}"
jobs="$(nproc)"
toolchain="$root/cmake/toolchain-mingw-w64.cmake"
build_dir="$root/build-windows"
dist="$root/dist/windows"

say() { printf '\n==> %s\n' "$*"; }
die() {
    printf 'windows.sh: %s\n' "$*" >&2
    exit 1
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# --- packages of the build machine ---------------------------------------------------------------------
host_packages=(
    build-essential cmake ninja-build pkg-config dpkg-dev tcl
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    nsis zip unzip
)
test_packages=(wine64 xvfb xauth imagemagick x11-utils python3 python3-pyftpdlib fonts-dejavu-core
    fonts-liberation)

install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0
    say "Debian paketleri kuruluyor: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -qq
    as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
        die "paketler kurulamadı: ${missing[*]}"
}

# Debian's own source archive, for apt-get source.
ensure_deb_src() {
    if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:'; then
        return 0
    fi
    say "Debian kaynak arşivi (deb-src) ekleniyor"
    as_root tee /etc/apt/sources.list.d/ruduzav-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    as_root apt-get update -qq
    apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:' ||
        die "Debian kaynak paketleri bulunamadı (deb-src)"
}

# The version of a source package: the one the host's binary package comes from, so the Windows
# libraries match the headers and tools of the host (moc, rcc, uic must be the same Qt version).
source_version() {
    local binary="$1" v
    v="$(dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null || true)"
    if [ -z "$v" ]; then
        v="$(apt-cache policy "$binary" | awk '/Candidate:/ {print $2}')"
    fi
    [ -n "$v" ] && [ "$v" != "(none)" ] || die "sürüm bulunamadı: $binary"
    printf '%s' "$v"
}

# Unpacks a Debian source package (with Debian's patches) into $cache/build/<pkg>-<version>/src.
fetch_source() {
    local pkg="$1" version="$2" dir="$3"
    mkdir -p "$cache/sources"
    (
        cd "$cache/sources"
        if ! ls "${pkg}_${version#*:}.dsc" >/dev/null 2>&1; then
            apt-get source -qq --download-only "$pkg=$version" >/dev/null 2>&1 ||
                die "kaynak paketi indirilemedi: $pkg $version"
        fi
    )
    rm -rf "$dir"
    dpkg-source --no-check -x "$cache/sources/${pkg}_${version#*:}.dsc" "$dir" >"$dir.unpack.log" 2>&1 ||
        die "kaynak paketi açılamadı: $pkg $version"
}

deps_total=7
deps_step=0
prefixes=()

# build_dep <name> <source package> <host binary package> <function>: builds once into
# $cache/<name>-<version>; the function installs into its first argument from the source in its second.
build_dep() {
    local name="$1" pkg="$2" binary="$3" fn="$4" version tag prefix work
    deps_step=$((deps_step + 1))
    version="$(source_version "$binary")"
    tag="${name}-${version#*:}"
    prefix="$cache/$tag"
    prefixes+=("$prefix")
    if [ -f "$prefix/.complete" ]; then
        say "[$deps_step/$deps_total] $tag: önbellekte ($prefix)"
        return 0
    fi
    say "[$deps_step/$deps_total] $tag: derleniyor"
    local started=$SECONDS
    work="$cache/build/$tag"
    # Installed in place (pkg-config and CMake files name their prefix), marked complete last.
    rm -rf "$prefix" "$work"
    mkdir -p "$work" "$prefix"
    fetch_source "$pkg" "$version" "$work/src"
    # A subshell of its own with -e in force: any failing step fails the entry.
    local rc=0
    set +e
    (
        set -e
        cd "$work"
        "$fn" "$prefix" "$work/src"
    ) >"$work.log" 2>&1
    rc=$?
    set -e
    if [ "$rc" -ne 0 ]; then
        tail -n 40 "$work.log" >&2
        die "$tag derlenemedi (günlük: $work.log)"
    fi
    touch "$prefix/.complete"
    rm -rf "$work"
    say "[$deps_step/$deps_total] $tag: bitti ($((SECONDS - started)) s)"
}

find_root_path() {
    local IFS=';'
    printf '%s' "${prefixes[*]}"
}

launcher() {
    if command -v ccache >/dev/null; then
        printf '%s\n' -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    fi
}

cross_cmake() {
    # Host .pc files must never describe Windows libraries.
    PKG_CONFIG_LIBDIR="$cache/no-pkgconfig" PKG_CONFIG_PATH="" \
        cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        "-DCMAKE_FIND_ROOT_PATH=$(find_root_path)" $(launcher) "$@"
}

# --- the dependencies ------------------------------------------------------------------------------
build_sqlite() {
    local out="$1" src="$2"
    mkdir amalgamation && cd amalgamation
    "$src/configure" --disable-tcl >/dev/null
    make -j"$jobs" sqlite3.c sqlite3.h sqlite3ext.h >/dev/null
    # The options Debian builds its libsqlite3 with that the program relies on.
    local defs=(-DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS5
        -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_JSON1 -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_SECURE_DELETE
        -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_THREADSAFE=1
        -DSQLITE_API=__declspec\(dllexport\))
    mkdir -p "$out/bin" "$out/lib" "$out/include"
    $triple-gcc-posix -O2 -shared "${defs[@]}" sqlite3.c -o "$out/bin/libsqlite3-0.dll" \
        -Wl,--out-implib,"$out/lib/libsqlite3.dll.a"
    cp sqlite3.h sqlite3ext.h "$out/include/"
}

build_jpeg() {
    local out="$1" src="$2"
    cross_cmake -S "$src" -B build -DCMAKE_INSTALL_PREFIX="$out" -DENABLE_STATIC=OFF -DWITH_SIMD=OFF \
        -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=ON
    cmake --build build -j"$jobs"
    cmake --install build
}

build_curl() {
    local out="$1" src="$2"
    # FTP only: no TLS, no other protocols, no compression.
    cross_cmake -S "$src" -B build -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_SHARED_LIBS=ON \
        -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_ENABLE_SSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF \
        -DCURL_ZSTD=OFF -DENABLE_UNIX_SOCKETS=OFF -DCURL_DISABLE_LDAP=ON -DHTTP_ONLY=OFF \
        -DCURL_DISABLE_DICT=ON -DCURL_DISABLE_FILE=ON -DCURL_DISABLE_GOPHER=ON -DCURL_DISABLE_IMAP=ON \
        -DCURL_DISABLE_MQTT=ON -DCURL_DISABLE_POP3=ON -DCURL_DISABLE_RTSP=ON -DCURL_DISABLE_SMB=ON \
        -DCURL_DISABLE_SMTP=ON -DCURL_DISABLE_TELNET=ON -DCURL_DISABLE_TFTP=ON -DENABLE_MANUAL=OFF
    cmake --build build -j"$jobs"
    cmake --install build
}

build_zint() {
    local out="$1" src="$2"
    cross_cmake -S "$src" -B build -DCMAKE_INSTALL_PREFIX="$out" -DZINT_QT=OFF -DZINT_FRONTEND=OFF \
        -DZINT_USE_PNG=OFF -DZINT_USE_QT=OFF -DZINT_STATIC=OFF -DZINT_SHARED=ON -DZINT_TEST=OFF
    cmake --build build -j"$jobs"
    cmake --install build
}

build_qpdf() {
    local out="$1" src="$2"
    # qpdf links "Advapi32" as spelled on Windows; MinGW's import library is libadvapi32.a.
    mkdir -p case-links
    ln -sf "/usr/$triple/lib/libadvapi32.a" case-links/libAdvapi32.a
    cross_cmake -S "$src" -B build -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_STATIC_LIBS=OFF \
        "-DCMAKE_EXE_LINKER_FLAGS=-L$PWD/case-links" "-DCMAKE_SHARED_LINKER_FLAGS=-L$PWD/case-links" \
        -DREQUIRE_CRYPTO_NATIVE=ON -DUSE_IMPLICIT_CRYPTO=OFF -DBUILD_DOC=OFF -DINSTALL_EXAMPLES=OFF \
        -DINSTALL_MANUAL=OFF -DQTC_ENABLE=OFF -DLIBQPDF_ONLY=ON -DBUILD_TESTING=OFF
    cmake --build build -j"$jobs" --target libqpdf
    # Headers and pkg-config file from the dev component; the DLL and its import library by hand, since
    # qpdf's install rules expect its command-line tool beside them on Windows.
    cmake --install build --component dev
    mkdir -p "$out/bin" "$out/lib"
    cp build/libqpdf/*.dll "$out/bin/"
    cp build/libqpdf/libqpdf.a "$out/lib/libqpdf.dll.a"
    ls "$out/lib/"*.dll.a "$out/bin/"*.dll
}

build_xlsxwriter() {
    local out="$1" src="$2"
    cross_cmake -S "$src" -B build -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_SHARED_LIBS=ON \
        -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF -DUSE_STANDARD_TMPFILE=ON
    cmake --build build -j"$jobs"
    cmake --install build
}

build_qt() {
    local out="$1" src="$2"
    # Tablet support off: Debian's source has no src/3rdparty/wintab. OpenGL stays Qt's dynamic default
    # (the Windows platform plugin of 6.4 does not build without it; nothing is linked at build time).
    cross_cmake -S "$src" -B build -DCMAKE_INSTALL_PREFIX="$out" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_dbus=OFF -DFEATURE_system_sqlite=ON \
        -DFEATURE_sql_sqlite=ON -DFEATURE_sql_odbc=ON -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF \
        -DFEATURE_sql_oci=OFF -DFEATURE_sql_ibase=OFF -DFEATURE_system_zlib=OFF \
        -DFEATURE_system_jpeg=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF \
        -DFEATURE_vulkan=OFF -DFEATURE_openssl=OFF -DFEATURE_sql_db2=OFF -DFEATURE_sql_sqlite2=OFF
    cmake --build build -j"$jobs"
    cmake --install build
}

build_deps() {
    install_missing "${host_packages[@]}"
    ensure_deb_src
    mkdir -p "$cache/no-pkgconfig"
    say "Windows bağımlılıkları ($cache)"
    build_dep sqlite sqlite3 libsqlite3-dev build_sqlite
    build_dep qt6-base qt6-base qt6-base-dev build_qt
    build_dep libjpeg-turbo libjpeg-turbo libjpeg62-turbo-dev build_jpeg
    build_dep curl curl libcurl4-openssl-dev build_curl
    build_dep zint zint libzint-dev build_zint
    build_dep qpdf qpdf libqpdf-dev build_qpdf
    build_dep libxlsxwriter libxlsxwriter libxlsxwriter-dev build_xlsxwriter
}

qt_prefix() {
    local p
    for p in "${prefixes[@]}"; do
        case "$p" in */qt6-base-*) printf '%s' "$p" ;; esac
    done
}

# --- the program -----------------------------------------------------------------------------------
build_program() {
    local with_tests="$1" pc=""
    local p
    for p in "${prefixes[@]}" "/usr/$triple"; do pc+="$p/lib/pkgconfig:"; done
    say "Windows programı derleniyor ($build_dir)"
    # pkg-config through a wrapper that sees only the Windows libraries, also when the build reconfigures.
    local wrapper="$cache/pkg-config-windows"
    printf '#!/bin/sh\nPKG_CONFIG_LIBDIR="%s" PKG_CONFIG_PATH="" exec pkg-config "$@"\n' "${pc%:}" >"$wrapper"
    chmod +x "$wrapper"
    PKG_CONFIG_LIBDIR="${pc%:}" PKG_CONFIG_PATH="" \
        cmake -G Ninja -DPKG_CONFIG_EXECUTABLE="$wrapper" -S "$root" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release "-DCMAKE_FIND_ROOT_PATH=$(find_root_path)" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DRUDUZAV_BUILD_BENCH=OFF -DRUDUZAV_BUILD_TESTS="$with_tests" \
        "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v wine64 || echo /usr/lib/wine/wine64)" \
        "-DRUDUZAV_WINDOWS_DLL_DIRS=$(dll_dirs_list)" >/dev/null
    local targets=(RUduzav ruduzav_demo_seed ruduzav_demo_newer ruduzav_bare_window)
    if [ "$with_tests" = ON ]; then
        cmake --build "$build_dir" -j"$jobs"
    else
        cmake --build "$build_dir" -j"$jobs" --target "${targets[@]}"
    fi
}

# Where the DLLs that the program imports come from: the dependency prefixes and the MinGW runtime.
dll_dirs() {
    local p
    for p in "${prefixes[@]}"; do [ -d "$p/bin" ] && printf '%s\n' "$p/bin"; done
    printf '%s\n' "$(dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)")"
    printf '%s\n' "/usr/$triple/lib"
}
dll_dirs_list() {
    local IFS=';' dirs
    mapfile -t dirs < <(dll_dirs)
    printf '%s' "${dirs[*]}"
}

# --- the folder, the zip and the installer ---------------------------------------------------------
version() {
    sed -n 's/.*OV Yazılım-Rapor Programı -V\([0-9-]*\).*/\1/p' "$root/app/ufrmmain.cpp" | head -n 1
}

package() {
    local out="$dist/RUduzav" qt
    qt="$(qt_prefix)"
    say "Paket: $out"
    rm -rf "$out" "$dist"/RUduzav-*.zip "$dist"/RUduzav-Kurulum-*.exe
    mkdir -p "$out/platforms" "$out/sqldrivers" "$out/styles" "$out/imageformats" "$out/translations"
    cp "$build_dir/bin/RUduzav.exe" "$out/"
    cp "$qt/plugins/platforms/qwindows.dll" "$out/platforms/"
    cp "$qt/plugins/sqldrivers/qsqlite.dll" "$qt/plugins/sqldrivers/qsqlodbc.dll" "$out/sqldrivers/"
    cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$out/styles/"
    cp "$qt/plugins/imageformats/qjpeg.dll" "$out/imageformats/"
    cp /usr/share/qt6/translations/qtbase_tr.qm "$out/translations/"
    # Loaded at the first download rather than imported, so the DLL check below cannot see it.
    cp "$(ls "${prefixes[@]/%//bin/libcurl.dll}" 2>/dev/null | head -n 1)" "$out/"
    "$root/scripts/windows-dlls.sh" "$out" $(dll_dirs)
    $triple-strip --strip-unneeded "$out"/*.exe "$out"/*.dll "$out"/*/*.dll

    local v zip
    v="$(version)"
    zip="$dist/RUduzav-$v.zip"
    (cd "$dist" && zip -qr9 "$zip.partial" RUduzav && mv "$zip.partial" "$zip")
    say "Kurulum programı (NSIS)"
    makensis -V2 -INPUTCHARSET UTF8 "-DVERSION=$v" "-DSOURCE=$out" \
        "-DOVINI=$root/packaging/windows/ov.ini" "-DOUTFILE=$dist/RUduzav-Kurulum-$v.exe" \
        "-DFILELIST=$(installed_files_nsh "$out")" "$root/packaging/windows/RUduzav.nsi"
    ls -l "$dist"
}

# The uninstaller removes exactly what the installer put there: one Delete per file, deepest folders first.
installed_files_nsh() {
    local out="$1" nsh="$build_dir/installed-files.nsh" f d
    {
        (cd "$out" && find . -type f | sort) | while read -r f; do
            f="${f#./}"
            printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
        done
        (cd "$out" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
            d="${d#./}"
            printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
        done
    } >"$nsh"
    printf '%s' "$nsh"
}

build_deps
[ "$mode" = deps ] && exit 0
if [ "$mode" = test ] || [ "$mode" = demo ]; then
    # What the Linux tests and demo use too (the FTP server, the Turkish locale, xdotool, openbox), and Wine.
    "$root/scripts/setup.sh"
    install_missing "${test_packages[@]}"
fi
if [ "$mode" = test ]; then
    build_program ON
else
    build_program OFF
fi
package
case "$mode" in
test) exec "$root/scripts/windows-test.sh" "$build_dir" "$dist" "$@" ;;
demo) exec "$root/scripts/windows-demo.sh" "$build_dir" "$dist" ;;
esac
