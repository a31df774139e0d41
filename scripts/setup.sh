#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests, the benchmarks and the demo need.
# Only what is missing is installed; run as root (or through sudo).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
    libsqlite3-dev sqlite3
    libcurl4-openssl-dev curl
    python3 python3-pyftpdlib
    libbenchmark-dev
    xvfb xauth imagemagick x11-apps
    poppler-utils unrtf zxing-cpp-tools libreoffice-writer-nogui
    clang libclang-rt-14-dev
    fonts-dejavu-core fonts-dejavu-extra fonts-liberation fontconfig
    libzint-dev libqpdf-dev libxlsxwriter-dev
    libqt6sql6-odbc unixodbc unixodbc-dev odbcinst libsqliteodbc
    qt6-translations-l10n
    libsodium-dev
    unzip ccache
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
