#!/usr/bin/env bash
# Fuzzes HTML resources of prepared files' rich text for a bounded time: fuzz/run_html.sh [seconds].
exec "$(dirname "$0")/run.sh" html "$@"
