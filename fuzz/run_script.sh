#!/usr/bin/env bash
# Fuzzes the script reader and interpreter for a bounded time: fuzz/run_script.sh [seconds].
exec "$(dirname "$0")/run.sh" script "$@"
