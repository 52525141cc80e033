# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by live-test.sh and bench/live-stability.sh: a private X display, a private JACK server
# and the standalone, each started and stopped by the caller. Expects $standalone, $rig, $rate;
# sets $work, $HOME and $XDG_CONFIG_HOME (temporary ones, holding the settings), $DISPLAY,
# $JACK_DEFAULT_SERVER.

work=$(mktemp -d)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
export JACK_DEFAULT_SERVER="tarvik-live-$$"
export JACK_NO_START_SERVER=1
settings="$HOME/.config/Tarvik.settings"

xvfb_pid="" jack_pid="" pedal_pid=""
cleanup() {
  for pid in $pedal_pid $jack_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    # A standalone stuck on a starved machine may not act on the request: 5 s, then for good.
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

say() { echo "live: $*"; }

# Runs one check; its description is printed with its time, or the test dies with it.
step() { # description, command...
  local start=$SECONDS
  "${@:2}" || die "$1"
  say "$1 ($((SECONDS - start)) s)"
}

expect_settings() { # expected show-settings line
  local got
  got=$("$rig" show-settings) || { echo "$got"; return 1; }
  [[ $got == "$1" ]] || { echo "settings: expected '$1', got '$got'"; return 1; }
}

die() {
  echo "live: FAILED: $*"
  for log in "$work"/*.log; do echo "--- ${log##*/}"; tail -n 20 "$log"; done
  exit 1
}

start_display() {
  # A high display number: the framework connects to :0 when DISPLAY is unset, so a server on
  # :0 would be picked up by every headless test and tool running beside this one.
  local n
  for n in $(seq 99 199); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -nolisten tcp -noreset -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    # Ready once a client gets through; -noreset keeps the atoms the rig creates here, which the
    # server would otherwise forget when its last client leaves.
    for _ in $(seq 100); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      "$rig" prepare-display >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  die "Xvfb did not start"
}

start_jack() { # period, jackd options (--no-realtime or -R, -S)...
  jackd -n "$JACK_DEFAULT_SERVER" "${@:2}" -d dummy -r "$rate" -p "$1" -C 2 -P 2 \
    >"$work/jackd.log" 2>&1 &
  jack_pid=$!
  jack_wait -w -t 10 >/dev/null 2>&1 || die "jackd did not start"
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

# Waits up to 20 s for the standalone to end, and expects its exit status.
pedal_ends_with() { # expected exit status, what it ended after (for the message)
  for _ in $(seq 200); do
    kill -0 "$pedal_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pedal_pid" 2>/dev/null; then
    echo "the standalone did not end within 20 s of $2"
    return 1
  fi
  local status=0
  { wait "$pedal_pid"; } 2>/dev/null || status=$?
  pedal_pid=""
  [[ $status -eq $1 ]] || { echo "the standalone exited with $status after $2, expected $1"; return 1; }
}

# Closes the window as a user would and expects a clean exit within 20 s.
close_pedal() {
  "$rig" close-window --title Tarvik --wait 20 || return 1
  pedal_ends_with 0 "its window closing"
}

# CPU time (user + system) of a process so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
