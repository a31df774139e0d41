#!/usr/bin/env bash
# Fuzzes the RTF reader for a bounded time: fuzz/run_rtf.sh [seconds].
exec "$(dirname "$0")/run.sh" rtf "$@"
