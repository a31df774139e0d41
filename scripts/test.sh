#!/usr/bin/env bash
# Builds everything on a fresh Debian 12 machine and runs every test through CTest, on a Turkish machine's
# locale (tr_TR.UTF-8, made by scripts/setup.sh): that is where the program runs.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
export LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8
unset LANGUAGE
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
