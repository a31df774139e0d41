#!/usr/bin/env bash
# Fuzzes the prepared report reader for a bounded time: fuzz/run_prepared.sh [seconds].
exec "$(dirname "$0")/run.sh" prepared "$@"
