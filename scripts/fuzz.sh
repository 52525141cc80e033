#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz preset and runs the state-and-processing fuzzer for a bounded time.
#   bash scripts/fuzz.sh [seconds, default 60]
# New inputs collect in build/fuzz/corpus (the committed seeds in tests/fuzz/corpus are only
# read); a failing input is written to build/fuzz/artifacts/ and the script fails. Replay one
# with: build/fuzz/tests/fuzz/tarvik_state_fuzzer build/fuzz/artifacts/<file>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p build/fuzz/corpus build/fuzz/artifacts
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizers/ubsan.supp

log=build/fuzz/last-run.log
status=0
build/fuzz/tests/fuzz/tarvik_state_fuzzer -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
  -artifact_prefix=build/fuzz/artifacts/ build/fuzz/corpus tests/fuzz/corpus >"$log" 2>&1 || status=$?

if ((status != 0)); then
  tail -n 60 "$log"
  echo "fuzz: FAILED after $(grep -o '^#[0-9]*' "$log" | tail -n 1) executions (log: $log)"
  exit "$status"
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "fuzz: $runs executions in $seconds s, no finding (corpus $(ls build/fuzz/corpus | wc -l) inputs; log: $log)"
