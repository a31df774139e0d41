#!/usr/bin/env bash
# Fuzzes the print template reader for a bounded time: fuzz/run_template.sh [seconds].
exec "$(dirname "$0")/run.sh" template "$@"
