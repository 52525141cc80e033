#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The standalone live under JACK, for figures rather than a pass/fail: the xruns the server
# reports over 60 s at a 64-frame period (dummy backend at 48 kHz, default asynchronous mode as
# a player runs it, no realtime scheduling) while the pedal processes a guitar-like signal, and
# the standalone's CPU use while idle (on JACK, effect on, nothing connected) and while playing.
# Uses the release build (cmake --workflow --preset release); takes about 2.5 min.
# First the server and the test client alone for the same time, as the baseline.
#   bench/live-stability.sh [seconds, default 60] [period, default 64] [rt]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
period=${2:-64}
# "rt" asks jackd for realtime scheduling (needs the rights a player's machine gives the audio group).
if [[ ${3:-} == rt ]]; then
  mode="realtime scheduling" jackd_options=(-R)
else
  mode="no realtime scheduling" jackd_options=(--no-realtime)
fi
rate=48000
standalone=build/release/Tarvik_artefacts/Release/Standalone/Tarvik
rig=build/release/tests/live/tarvik-live-rig
for f in "$standalone" "$rig"; do
  [[ -x $f ]] || { echo "missing $f: run cmake --workflow --preset release first"; exit 1; }
done
standalone=$(realpath "$standalone")
rig=$(realpath "$rig")

source tests/live/live-common.sh

percent() { # ticks before, ticks after, seconds
  awk -v a="$1" -v b="$2" -v s="$3" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f %%", 100 * (b - a) / hz / s }'
}

start_display
start_jack "$period" "${jackd_options[@]}"
baseline=$("$rig" stability --pedal no --seconds "$seconds")

"$rig" write-settings --device JACK --rate $rate --buffer "$period" --drive 0.7 --tone 0.5 --level 0.6 --switch on >/dev/null
start_pedal
"$rig" ports --wait 20 >/dev/null || die "the standalone's ports did not appear"

idle_seconds=20
sleep 3   # past start-up
p0=$(cpu_ticks "$pedal_pid") j0=$(cpu_ticks "$jack_pid")
sleep $idle_seconds
p1=$(cpu_ticks "$pedal_pid") j1=$(cpu_ticks "$jack_pid")

result=$("$rig" stability --seconds "$seconds")
p2=$(cpu_ticks "$pedal_pid") j2=$(cpu_ticks "$jack_pid")
close_pedal >/dev/null || die "the standalone did not close"

echo "Standalone on JACK (dummy backend, $rate Hz, $period frames, ${mode}, 2 shared cores; load average at the end $(cut -d" " -f1-3 /proc/loadavg))"
echo "  server and test client alone:        $baseline"
echo "  with the standalone in the graph:    $result"
echo "  (xruns counted by the server's xrun callback to the test client)"
echo "  standalone CPU idle (on JACK, effect on, nothing connected), ${idle_seconds} s: $(percent "$p0" "$p1" $idle_seconds) of one core (jackd $(percent "$j0" "$j1" $idle_seconds))"
echo "  standalone CPU playing, ${seconds} s: $(percent "$p1" "$p2" "$seconds") of one core (jackd $(percent "$j1" "$j2" "$seconds"))"
