#!/usr/bin/env bash
# Fuzzes the settings reader for a bounded time: fuzz/run_settings.sh [seconds].
exec "$(dirname "$0")/run.sh" settings "$@"
