#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The reliability checks, after the plain test suite: the tests under AddressSanitizer +
# UndefinedBehaviorSanitizer with LeakSanitizer, the tests under ThreadSanitizer, and a bounded
# run of each fuzzer (state and processing; the renderer's audio file input).
#   bash scripts/check-sanitizers.sh [fuzz seconds per fuzzer, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

step() { # name, command...
  local start=$SECONDS
  echo "== $1"
  "${@:2}"
  echo "== $1: passed in $((SECONDS - start)) s"
}

step "tests under ASan + UBSan + LSan" cmake --workflow --preset asan
step "tests under TSan" cmake --workflow --preset tsan
step "fuzzing" bash scripts/fuzz.sh "${1:-60}"
