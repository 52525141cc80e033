#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Re-encodes the committed pictures with each candidate row filter and zlib level, then times
# decoding all 304 through the framework's own decoder (as the editor does) and the inflate of
# their image data alone, and prints a Markdown table. The pixels are checked to be the same in
# every candidate. Takes several minutes.
#   tools/artwork/measure-encodings.sh [--runs N] ["filter:level" ...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$root"

runs=7
if [[ "${1:-}" == "--runs" ]]; then runs="$2"; shift 2; fi
candidates=("$@")
if ((${#candidates[@]} == 0)); then
  for filter in none sub up paeth adaptive; do
    for level in 1 6 9; do candidates+=("$filter:$level"); done
  done
fi

echo "measure-encodings: building the generator and the decoding timer" >&2
cmake -S tools/artwork -B build/artwork-gen -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/artwork-gen >/dev/null
cmake --preset bench >/dev/null
cmake --build --preset bench --target tarvik-picture-decoding >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

echo "| Rows filtered | zlib level | All 304 files | Decode all 304 | Inflate alone | Decode / inflate |"
echo "|---|---|---|---|---|---|"
for candidate in "${candidates[@]}"; do
  filter="${candidate%%:*}" level="${candidate##*:}"
  rm -f "$scratch"/*.png
  build/artwork-gen/tarvik-artwork --reencode resources/artwork --out "$scratch" \
    --filters "$filter" --level "$level" >/dev/null
  read -r _ bytes _ decode _ inflate < <(build/bench/bench/tarvik-picture-decoding "$scratch" --runs "$runs")
  awk -v f="$filter" -v l="$level" -v b="$bytes" -v d="$decode" -v i="$inflate" \
    'BEGIN { printf "| %s | %s | %.1f MB | %.0f ms | %.0f ms | %.2f |\n", f, l, b / 1e6, d, i, d / i }'
done
