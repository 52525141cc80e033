#!/usr/bin/env bash
# The standalone as a live pedal, against a real JACK server: starts Xvfb and jackd (dummy
# backend, no sound card, no realtime scheduling) on names of its own, runs the built standalone
# with a settings file in a temporary $HOME, and checks through tarvik-live-rig (a libjack
# client) that its ports appear, that bypass is bit-exact with no delay, that the effect equals
# the processor in-process, that device type, knobs and switch survive a restart, and that a
# corrupt settings file or a missing server neither hangs nor crashes it.
#   live-test.sh STANDALONE RIG
set -euo pipefail

standalone=$1
rig=$2
rate=48000
period=256

work=$(mktemp -d)
export HOME=$work/home
mkdir -p "$HOME"
export JACK_DEFAULT_SERVER="tarvik-live-$$"
export JACK_NO_START_SERVER=1
settings="$HOME/.config/Tarvik.settings"

xvfb_pid="" jack_pid="" pedal_pid=""
cleanup() {
  for pid in $pedal_pid $jack_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

say() { echo "live: $*"; }
die() {
  echo "live: FAILED: $*"
  for log in "$work"/*.log; do echo "--- ${log##*/}"; tail -n 20 "$log"; done
  exit 1
}
step() { # description, command...
  local start=$SECONDS
  "${@:2}" || die "$1"
  say "$1 ($((SECONDS - start)) s)"
}

start_display() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || die "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}

start_jack() {
  # -S: synchronous mode, so every client runs in every cycle and the takes have no gaps.
  jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -S -d dummy -r $rate -p $period -C 2 -P 2 \
    >"$work/jackd.log" 2>&1 &
  jack_pid=$!
  jack_wait -w -t 10 >/dev/null || die "jackd did not start"
}

stop_jack() {
  kill "$jack_pid"
  wait "$jack_pid" 2>/dev/null || true
  jack_pid=""
}

run=0
start_pedal() {
  run=$((run + 1))
  "$standalone" >"$work/pedal-$run.log" 2>&1 &
  pedal_pid=$!
}

# Closes the window as a user would and expects a clean exit within 20 s.
close_pedal() {
  "$rig" close-window --title Tarvik --wait 20 || return 1
  for _ in $(seq 200); do
    kill -0 "$pedal_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pedal_pid" 2>/dev/null; then
    echo "the standalone did not quit within 20 s of its window closing"
    return 1
  fi
  local rc=0
  wait "$pedal_pid" || rc=$?
  pedal_pid=""
  [[ $rc -eq 0 ]] || { echo "the standalone exited with $rc"; return 1; }
}

expect_settings() { # expected show-settings line
  local got
  got=$("$rig" show-settings) || { echo "$got"; return 1; }
  [[ $got == "$1" ]] || { echo "settings: expected '$1', got '$got'"; return 1; }
}

defaults_saved() {
  local got
  got=$("$rig" show-settings) || { echo "$got"; return 1; }
  [[ $got == *"drive=0.5 tone=0.5 level=0.5 switch=on" ]] || { echo "settings: $got"; return 1; }
}

still_running() { # seconds
  sleep "$1"
  kill -0 "$pedal_pid" 2>/dev/null || { echo "the standalone ended on its own"; return 1; }
}

# The framework opens libjack at run time; nothing links it.
if ldd "$standalone" | grep -q libjack; then die "the standalone links libjack"; fi

start_display
start_jack
say "jackd (dummy, $rate Hz, $period frames) as $JACK_DEFAULT_SERVER on display $DISPLAY; settings $settings"

off="--drive 0.25 --tone 0.75 --level 1 --switch off"
on="--drive 0.7 --tone 0.3 --level 0.6 --switch on"

# 1. Footswitch off: bit-exact, no delay.
"$rig" write-settings --device JACK --rate $rate --buffer $period $off >/dev/null
start_pedal
step "ports appear" "$rig" ports
step "footswitch off passes audio bit for bit with 0 delay" "$rig" bypass
step "closes from its window" close_pedal
step "kept device, knobs and switch on quitting" expect_settings "device=JACK inputMuted=0 drive=0.25 tone=0.75 level=1 switch=off"

# 2. Restart on the file the standalone itself saved: back on JACK with the switch off.
start_pedal
step "restart: back on JACK" "$rig" ports
step "restart: switch still off, bypass bit-exact" "$rig" bypass
step "restart: closes" close_pedal

# 3. Effect on: equals the processor in-process, fed the same blocks since preparation.
"$rig" write-settings --device JACK --rate $rate --buffer $period $on >/dev/null
start_pedal
step "effect on equals the in-process processor" "$rig" effect $on
step "closes" close_pedal

# 4. Restart: the knobs and switch came back if the effect still matches with them.
start_pedal
step "restart: knobs and switch back, effect still equal" "$rig" effect $on
step "restart: closes" close_pedal
step "kept the pedal again" expect_settings "device=JACK inputMuted=0 drive=0.7 tone=0.3 level=0.6 switch=on"

# 5. A corrupt settings file: starts with defaults, touches nothing else.
printf 'not a settings file \x00\x01\x02' >"$settings"
echo "kept" >"$HOME/.config/neighbour.settings"
start_pedal
step "corrupt settings: starts and keeps running" still_running 3
step "corrupt settings: closes" close_pedal
step "corrupt settings: replaced by a valid file with the default pedal" defaults_saved
step "corrupt settings: other files untouched" grep -qx kept "$HOME/.config/neighbour.settings"

# 6. No JACK server: starts anyway, without hanging, and quits when closed.
stop_jack
"$rig" write-settings --device JACK --rate $rate --buffer $period $off >/dev/null
start_pedal
step "no JACK server: starts and keeps running" still_running 3
step "no JACK server: closes" close_pedal
say "no JACK server: saved $("$rig" show-settings)"

say "all live checks passed"
