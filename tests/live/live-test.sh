#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The standalone as a live pedal, against a real JACK server: starts Xvfb and jackd (dummy
# backend, no sound card, no realtime scheduling) on names of its own, runs the built standalone
# with a settings file in a temporary $HOME, and checks through tarvik-live-rig (a libjack
# client) that its ports appear, that bypass is bit-exact with no delay, that the effect equals
# the processor in-process, that device type, knobs and switch survive a restart, and that a
# corrupt settings file or a missing server neither hangs nor crashes it. A take that saw a JACK
# xrun is not judged but taken again, up to $TARVIK_LIVE_TAKES (5) takes per check; the takes
# used are reported. Takes about 20 s on an idle machine. TARVIK_LIVE_DEBUG=1 makes the rig print, for each warm-up count it tries,
# the first block that differs.
#   live-test.sh STANDALONE RIG
set -euo pipefail

standalone=$1
rig=$2
rate=48000
period=256

source "$(dirname "$0")/live-common.sh"

takes=${TARVIK_LIVE_TAKES:-5}
bypass() { "$rig" bypass --takes "$takes"; }

# The effect check takes one take per run of the pedal (its reference starts from silence), so a
# take spoilt by an xrun (the rig exits 3) is taken again on a restarted pedal.
effect_step() { # description, rig effect options...
  local start=$SECONDS out rc
  local take
  for take in $(seq "$takes"); do
    rc=0
    # Bounded: the rig's own waits add up to under two minutes.
    out=$(timeout 180 "$rig" effect "${@:2}") || rc=$?
    echo "$out"
    if ((rc == 0)); then
      say "$1 (take $take of at most $takes; $((SECONDS - start)) s)"
      return 0
    fi
    ((rc == 3)) || die "$1"
    close_pedal || die "$1: closing for a retake"
    start_pedal
  done
  die "$1: no xrun-free take within $takes takes; the machine is too busy to judge bit-exactness"
}

still_running() { # seconds
  sleep "$1"
  kill -0 "$pedal_pid" 2>/dev/null || { echo "the standalone ended on its own"; return 1; }
}

# The framework opens libjack at run time; nothing links it.
if ldd "$standalone" | grep -q libjack; then die "the standalone links libjack"; fi

start_display
# -S: synchronous mode, so the server waits for every client in every cycle. -t: a client late by
# up to 5 s (a busy machine) is waited for, and the cycle counted as an xrun, rather than thrown
# out of the graph as the default half second would, which would silence the pedal for good.
start_jack $period --no-realtime -S -t 5000
say "jackd (dummy, $rate Hz, $period frames) as $JACK_DEFAULT_SERVER on display $DISPLAY; settings $settings"

off="--drive 0.25 --tone 0.75 --level 1 --switch off"
on="--drive 0.7 --tone 0.3 --level 0.6 --switch on"

# 1. Footswitch off: bit-exact, no delay. The state written carries 4 bytes the pedal ignores;
# the 16-byte state found after quitting is the one the standalone saved itself.
"$rig" write-settings --device JACK --rate $rate --buffer $period $off --extra-state-bytes 4 >/dev/null
start_pedal
step "ports appear" "$rig" ports
step "footswitch off passes audio bit for bit with 0 delay" bypass
step "closes from its window" close_pedal
step "kept device, knobs and switch on quitting" expect_settings "device=JACK inputMuted=0 drive=0.25 tone=0.75 level=1 switch=off"

# 2. Restart on the file the standalone itself saved: back on JACK with the switch off.
start_pedal
step "restart: back on JACK" "$rig" ports
step "restart: switch still off, bypass bit-exact" bypass
step "restart: closes" close_pedal
# A start without settings picks JACK too when a server runs; what tells restored settings from
# defaults here is the switch, off (the bypass check above), and the knobs saved again.
step "restart: kept device, knobs and switch again" expect_settings "device=JACK inputMuted=0 drive=0.25 tone=0.75 level=1 switch=off"

# 3. Effect on: equals the processor in-process, fed the same blocks since preparation.
"$rig" write-settings --device JACK --rate $rate --buffer $period $on --extra-state-bytes 4 >/dev/null
start_pedal
effect_step "effect on equals the in-process processor" $on
step "closes" close_pedal

# 4. Restart: the knobs and switch came back if the effect still matches with them.
start_pedal
effect_step "restart: knobs and switch back, effect still equal" $on
step "restart: closes" close_pedal
step "kept the pedal again" expect_settings "device=JACK inputMuted=0 drive=0.7 tone=0.3 level=0.6 switch=on"

# 5. A corrupt settings file: starts with defaults (JACK, as the server runs), touches nothing
# else (the file itself is set aside: see endings-test.sh).
printf 'not a settings file \x00\x01\x02' >"$settings"
echo "kept" >"$HOME/.config/neighbour.settings"
start_pedal
step "corrupt settings: starts and keeps running" still_running 3
step "corrupt settings: closes" close_pedal
step "corrupt settings: replaced by a valid file with the defaults" \
  expect_settings "device=JACK inputMuted=0 drive=0.5 tone=0.5 level=0.5 switch=on"
step "corrupt settings: other files untouched" grep -qx kept "$HOME/.config/neighbour.settings"

# 6. No JACK server: starts anyway, without hanging, and quits when closed.
stop_jack
"$rig" write-settings --device JACK --rate $rate --buffer $period $off >/dev/null
start_pedal
step "no JACK server: starts and keeps running" still_running 3
step "no JACK server: closes" close_pedal
say "no JACK server: saved $("$rig" show-settings)"

say "all live checks passed"
