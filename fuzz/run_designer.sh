#!/usr/bin/env bash
# Fuzzes the designer's round trip for a bounded time: fuzz/run_designer.sh [seconds].
exec "$(dirname "$0")/run.sh" designer "$@"
