#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz preset and runs each fuzzer for a bounded time: the state-and-processing
# fuzzer, then the renderer's audio file input.
#   bash scripts/fuzz.sh [seconds per fuzzer, default 60]
# libFuzzer's seed is TARVIK_FUZZ_SEED, 1 unless set: from an empty corpus (a clean clone, as in
# CI) a run then tries the same inputs each time, so CI passes or fails on the code, not on luck.
# TARVIK_FUZZ_SEED=0 lets libFuzzer pick a new seed each run, for exploring.
# New inputs collect in build/fuzz/corpus and build/fuzz/audio-corpus (the seeds, committed in
# tests/fuzz/corpus or written into build/fuzz/audio-seeds, are only read); a failing input is
# written to build/fuzz/artifacts/ and the script fails. Replay one with the fuzzer named in
# the message: build/fuzz/tests/fuzz/<fuzzer> build/fuzz/artifacts/<file>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
seed=${TARVIK_FUZZ_SEED:-1}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p build/fuzz/corpus build/fuzz/audio-corpus build/fuzz/artifacts
build/fuzz/tests/fuzz/tarvik_audio_seeds build/fuzz/audio-seeds
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizers/ubsan.supp

run_fuzzer() { # fuzzer, corpus folder, seed folder, extra libFuzzer options...
  local fuzzer=$1 corpus=$2 seeds=$3 log=build/fuzz/$1.log status=0
  build/fuzz/tests/fuzz/"$fuzzer" -seed="$seed" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 "${@:4}" \
    -artifact_prefix=build/fuzz/artifacts/ "$corpus" "$seeds" >"$log" 2>&1 || status=$?

  if ((status != 0)); then
    tail -n 60 "$log"
    echo "fuzz: $fuzzer FAILED after $(grep -o '^#[0-9]*' "$log" | tail -n 1) executions (log: $log)"
    exit "$status"
  fi
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: $fuzzer: $runs executions in $seconds s ($((runs / seconds))/s), no finding" \
       "(corpus $(ls "$corpus" | wc -l) inputs; log: $log)"
}

run_fuzzer tarvik_state_fuzzer build/fuzz/corpus tests/fuzz/corpus
# An allocation above 64 MB is a finding: the renderer's input needs a few blocks' worth.
LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan-audio-input.supp \
  run_fuzzer tarvik_audio_file_fuzzer build/fuzz/audio-corpus build/fuzz/audio-seeds -malloc_limit_mb=64 -max_len=16384
