#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks with the `bench` preset (Release, build/bench) and prints every
# performance figure against its goal: processBlock against the yardstick loop (time, and
# instructions counted by callgrind), opening the editor, a knob turn, the decoded pictures'
# memory, loading the VST3 through the framework's hosting and the shipped binaries' sizes.
# Takes a few minutes.
#   scripts/bench.sh [tarvik-bench options, e.g. --repetitions 3 --processes 3]
# Not part of the tests: timings on a shared machine vary from run to run.
set -euo pipefail
cd "$(dirname "$0")/.."

log="$(mktemp)"
rows="$(mktemp)"
instructions="$(mktemp)"
trap 'rm -f "$log" "$rows" "$instructions"' EXIT

echo "bench: building (cmake --workflow --preset bench)"
if ! cmake --workflow --preset bench >"$log" 2>&1; then
  cat "$log"
  exit 1
fi

build/bench/bench/tarvik-bench --goal-rows "$rows" "$@"

echo
echo "Instructions per sample per channel (bench/callgrind.sh)"
echo
bash bench/callgrind.sh --goal-rows "$instructions"

echo
echo "Goals"
echo
echo "| figure | measured | goal | measured / goal |"
echo "|---|---|---|---|"
head -n 1 "$rows"
cat "$instructions"
tail -n +2 "$rows"
