#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Instructions per sample per channel of processBlock and of the yardstick, counted by callgrind
# (repeatable on a shared machine, where times are not). Counts one second of the test signal
# through a settled chain, inside tarvik-instructions' processSecond() only.
#
#   bench/callgrind.sh [--build DIR] [--goal-rows FILE] [rate/block/channels ...]
#
# Default cases: 48000/512/2 (the goal's), 48000/64/2 and 48000/512/1. The first case's ratio
# goes to --goal-rows as a Markdown table row.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"
goal_rows=""
cases=()

while (($#)); do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --goal-rows) goal_rows="$2"; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) cases+=("$1"); shift ;;
  esac
done
((${#cases[@]})) || cases=(48000/512/2 48000/64/2 48000/512/1)

program="$build/bench/tarvik-instructions"
[[ -x "$program" ]] || { echo "callgrind.sh: $program not built (cmake --workflow --preset bench)" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Instructions per sample per channel for one chain and one case.
count() {
  local which="$1" rate="$2" block="$3" channels="$4" out="$scratch/$1.$2.$3.$4"
  local samples
  samples=$(valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*processSecond*' \
              "$program" "$which" "$rate" "$block" "$channels" 1 2>/dev/null)
  awk -v s="$samples" '/^summary:/ { split(s, a, " "); printf "%.1f", $2 / (a[1] * a[2]) }' "$out"
}

printf '| rate | block | channels | processBlock | yardstick | processBlock / yardstick |\n|---|---|---|---|---|---|\n'
first=1
for c in "${cases[@]}"; do
  IFS=/ read -r rate block channels <<<"$c"
  tarvik=$(count processBlock "$rate" "$block" "$channels")
  yardstick=$(count yardstick "$rate" "$block" "$channels")
  ratio=$(awk -v a="$tarvik" -v b="$yardstick" 'BEGIN { printf "%.2f", a / b }')
  layout=$([[ $channels == 1 ]] && echo mono || echo stereo)
  printf '| %s | %s | %s | %s | %s | %s |\n' "$rate" "$block" "$layout" "$tarvik" "$yardstick" "$ratio"

  if ((first)) && [[ -n "$goal_rows" ]]; then
    verdict=$(awk -v r="$ratio" 'BEGIN { printf "%.2f (%s)", r / 1.25, (r <= 1.25 ? "met" : "not met") }')
    khz=$(awk -v r="$rate" 'BEGIN { printf "%g", r / 1000 }')
    printf '| processBlock / yardstick, %s kHz, %s, %s (instructions) | %s (%s / %s per sample per channel) | <= 1.25 | %s |\n' \
      "$khz" "$block" "$layout" "$ratio" "$tarvik" "$yardstick" "$verdict" >>"$goal_rows"
  fi
  first=0
done
echo "(instructions per sample per channel, callgrind)"
