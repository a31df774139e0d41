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
    poppler-utils unrtf zxing-cpp-tools zbar-tools libreoffice-writer-nogui
    clang libclang-rt-14-dev
    fonts-dejavu-core fonts-dejavu-extra fonts-liberation fontconfig
    libzint-dev libqpdf-dev libxlsxwriter-dev
    libqt6sql6-odbc unixodbc unixodbc-dev odbcinst libsqliteodbc
    qt6-translations-l10n
    libsodium-dev
    unzip ccache
    locales xdotool openbox python3-openpyxl
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
if [ "${#missing[@]}" -gt 0 ]; then
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests run where the clerks work: a Turkish locale.
if ! locale -a 2>/dev/null | grep -qix 'tr_TR.utf8'; then
    # Listed in locale.gen, so a later locale-gen keeps it.
    $SUDO sed -i 's/^# *\(tr_TR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^tr_TR.UTF-8 UTF-8' /etc/locale.gen || echo 'tr_TR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen
fi
