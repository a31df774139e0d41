#!/usr/bin/env bash
# Builds everything on a fresh Debian 12 machine and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
