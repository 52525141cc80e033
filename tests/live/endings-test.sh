#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How the standalone ends, and what it keeps: the built standalone under Xvfb on a private
# jackd (dummy backend), with its settings file in a temporary $HOME. Checks the command line
# and a missing display (no window, no display needed), the first start choosing JACK, a table
# of endings (window closed, SIGTERM, SIGINT, SIGHUP, SIGKILL a while after the last change,
# SIGINT twice), the window's position after a kill, kills in the middle of settings writes, and broken settings files.
# Knobs and switch are changed through the real window: xdotool drags the drive knob and
# clicks the footswitch as a player's mouse would.
#   endings-test.sh STANDALONE RIG SETTINGS_WRITER
set -euo pipefail

standalone=$1
rig=$2
writer=$3
rate=48000
period=256

source "$(dirname "$0")/live-common.sh"

# Started as from a terminal: a script's background job starts with SIGINT ignored, and the
# standalone leaves a signal ignored that it was started with (as under nohup).
start_pedal() { # extra env options...
  run=$((run + 1))
  env --default-signal=INT,HUP "$@" "$standalone" >"$work/pedal-$run.log" 2>&1 &
  pedal_pid=$!
}

# --- The command line and the display: one line, an exit status, no window -----------------

expect_run() { # expected status, expected stdout pattern, expected stderr pattern, args...
  local status=0 out err
  out=$(env -u DISPLAY timeout 10 "$standalone" "${@:4}" 2>"$work/stderr") || status=$?
  err=$(cat "$work/stderr")
  [[ $status -eq $1 ]] || { echo "tarvik ${*:4}: exit $status, expected $1 (stderr: $err)"; return 1; }
  [[ $out =~ $2 ]] || { echo "tarvik ${*:4}: stdout '$out' does not match '$2'"; return 1; }
  [[ $err =~ $3 ]] || { echo "tarvik ${*:4}: stderr '$err' does not match '$3'"; return 1; }
}

# One line, or nothing: no newline inside.
line='^[^
]+$'
step "--help: usage on stdout, exit 0, no display" expect_run 0 '^Usage: tarvik .*--version' '^$' --help
step "--version: one line, exit 0, no display" expect_run 0 '^Tarvik [0-9]+\.[0-9]+\.[0-9]+$' '^$' --version
step "unknown option: one line on stderr, exit 2" expect_run 2 '^$' "$line" --bogus
step "stray argument: one line on stderr, exit 2" expect_run 2 '^$' "$line" song.wav

no_display() { # DISPLAY value, or "unset"
  local status=0 err
  if [[ $1 == unset ]]; then
    env -u DISPLAY timeout 20 "$standalone" >/dev/null 2>"$work/stderr" || status=$?
  else
    DISPLAY=$1 timeout 20 "$standalone" >/dev/null 2>"$work/stderr" || status=$?
  fi
  err=$(cat "$work/stderr")
  [[ $status -eq 1 ]] || { echo "exit $status, expected 1 (stderr: $err)"; return 1; }
  [[ $err =~ $line && $err == *display* ]] || { echo "stderr is not one line about the display: '$err'"; return 1; }
}
# The framework falls back to :0 when DISPLAY is unset; that case is only certain with no :0.
if [[ -e /tmp/.X11-unix/X0 ]]; then
  say "DISPLAY unset: skipped, this machine has a display :0"
else
  step "DISPLAY unset: one line, exit 1" no_display unset
fi
step "DISPLAY naming no server: one line, exit 1" no_display ":$((500 + $$ % 400))"

# --- On a display, with a JACK server --------------------------------------------------------

start_display
# Not synchronous (unlike the audio checks): the server does not wait for a client that was
# just killed, and on a loaded machine a slow start costs an xrun, not a timeout.
start_jack $period --no-realtime
say "jackd (dummy, $rate Hz, $period frames) as $JACK_DEFAULT_SERVER on display $DISPLAY; settings $settings"

defaults="device=JACK inputMuted=0 drive=0.5 tone=0.5 level=0.5 switch=on"

# A file appears within a second of the start: the first setup counts as a change.
wait_for_settings() { # expected show-settings line
  for _ in $(seq 30); do
    [[ $("$rig" show-settings 2>/dev/null) == "$1" ]] && return 0
    sleep 0.1
  done
  expect_settings "$1"
}

# Its JACK ports have appeared. Right after a kill a loaded server can refuse the rig's own
# client for a moment; that says nothing about the pedal, so the rig tries again.
pedal_up() {
  for _ in 1 2 3; do
    "$rig" ports >"$work/ports.log" 2>&1 && return 0
    grep -q 'cannot reach the JACK server' "$work/ports.log" || break
    sleep 1
  done
  cat "$work/ports.log"
  return 1
}

ended_with() { # expected exit status; waits up to 20 s for the standalone to end
  pedal_ends_with "$1" "the signal" || return 1
  client_gone
}

# A killed client is dropped by the server only when it notices; a start before that would
# meet the old client's ports under the pedal's name.
client_gone() {
  for _ in $(seq 200); do
    jack_lsp 2>/dev/null | grep -q '^Tarvik:' || return 0
    sleep 0.1
  done
  echo "the server still lists the pedal's ports 20 s after it ended"
  return 1
}


# --- The pedal's window, through the pointer --------------------------------------------------

# Sets $wx $wy $ww $wh to the pedal window's position and size on the screen, once it has its
# final size (it appears at 128 x 128 and is sized to the editor a moment later).
window_geometry() {
  local id previous="" now="" X=0 Y=0 WIDTH=0 HEIGHT=0
  id=$(timeout 20 xdotool search --sync --limit 1 --name '^Tarvik$' 2>/dev/null | head -n 1)
  [[ -n $id ]] || return 1
  for _ in $(seq 100); do
    now=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' ')
    eval "$now"
    [[ $now == "$previous" && $WIDTH -ge 200 ]] && break
    previous=$now
    sleep 0.1
  done
  [[ $WIDTH -ge 200 ]] || { echo "the pedal window stayed at $WIDTH x $HEIGHT"; return 1; }
  wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
}

# Drags the drive knob up by 100 pixels and clicks the footswitch, through the real window.
# The editor fills the window's width and its bottom; its height follows the fixed aspect
# ratio, 245 x 385. A vertical drag of 100 pixels turns a knob by 0.4 of its range (the
# framework's 250 pixels for the full range), so drive 0.2 becomes 0.6.
turn_drive_and_switch_off() {
  window_geometry || { echo "no pedal window"; return 1; }
  local eh=$((ww * 385 / 245))
  local top=$((wy + wh - eh))
  local kx=$((wx + ww * 258 / 1000)) ky=$((top + eh * 9 / 100 + ww * 95 / 1000))
  local fx=$((wx + ww / 2)) fy=$((top + eh * 72 / 100))
  # The panel takes its first values asynchronously once it is up.
  sleep 0.5
  xdotool mousemove --sync $kx $ky mousedown 1 \
    mousemove --sync $kx $((ky - 50)) mousemove --sync $kx $((ky - 100)) mouseup 1 \
    mousemove --sync $fx $fy click 1
}

start_values="--drive 0.2 --tone 0.5 --level 0.5 --switch on"
changed="device=JACK inputMuted=0 drive=0.6 tone=0.5 level=0.5 switch=off"
before="device=JACK inputMuted=0 drive=0.2 tone=0.5 level=0.5 switch=on"

start_on_known_settings() {
  "$rig" write-settings --device JACK --rate $rate --buffer $period $start_values >/dev/null
  start_pedal
  pedal_up || return 1
}

# A restart, then the window closed: what the restarted pedal saves is what it loaded.
restart_and_check() { # expected show-settings line
  start_pedal
  pedal_up || return 1
  close_when_up || return 1
  expect_settings "$1"
}

# Closes the window once it is fully up (a close request sent while it is still being set up
# can get lost).
close_when_up() {
  window_geometry || { echo "no pedal window"; return 1; }
  close_pedal
}

first_start() {
  rm -rf "$HOME/.config"
  start_pedal
  pedal_up || return 1
  wait_for_settings "$defaults" || return 1
  close_when_up
}
step "first start with a JACK server: JACK, ports up, input unmuted, saved at once" first_start

# Each row: start on known settings, change drive and switch through the window, end it the
# row's way (the signals and the close follow the change at once, before the half-second
# save on change could run), check the exit status and what the next start comes back with.
ending() { # name, how (close | signal name), pause after the change (s), expected status
  start_on_known_settings || return 1
  turn_drive_and_switch_off || return 1
  sleep "$3"
  case $2 in
    close) close_pedal || return 1 ;;
    *) kill -s "$2" "$pedal_pid"; ended_with "$4" || return 1 ;;
  esac
  expect_settings "$changed" || return 1
  restart_and_check "$changed"
}

step "ending: window closed -> everything back" ending window close 0 0
step "ending: SIGTERM -> exit 0, everything back" ending sigterm TERM 0 0
step "ending: SIGINT -> exit 0, everything back" ending sigint INT 0 0
step "ending: SIGHUP -> exit 0, everything back" ending sighup HUP 0 0
step "ending: SIGKILL 1.2 s after the last change -> everything back" ending sigkill KILL 1.2 137

# The window's position is kept like the rest: moved, and killed 1.2 s later, the pedal opens
# where it was moved to.
window_moved_then_killed() {
  local id x y
  start_on_known_settings || return 1
  window_geometry || { echo "no pedal window"; return 1; }
  id=$(xdotool search --limit 1 --name '^Tarvik$' | head -n 1)
  x=$((wx + 37)) y=$((wy + 23))
  xdotool windowmove "$id" $x $y
  sleep 1.2
  kill -s KILL "$pedal_pid"
  ended_with 137 || return 1
  start_pedal
  pedal_up || return 1
  window_geometry || { echo "no pedal window after the restart"; return 1; }
  [[ $wx -eq $x && $wy -eq $y ]] || { echo "the window opened at $wx,$wy, not where it was moved to ($x,$y)"; return 1; }
  close_pedal
}
step "window moved, SIGKILL 1.2 s later -> opens where it was moved to" window_moved_then_killed

# Ctrl-C twice: the second, while the first quit is saving and closing the device (about 50 ms
# here), ends the program at once by the signal's default action. The second is sent as soon
# as the first has been handled (SIGINT no longer caught); a quit that finished before it
# came proves nothing, and the take is repeated.
sigint_handled_or_gone() { # pid; true once SIGINT is no longer caught or the process ended
  local state caught
  state=$(awk '/^State:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 0
  caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 0
  [[ $state == Z ]] || (( (16#$caught & 2) == 0 ))
}

sigint_twice() {
  local take status got
  for take in 1 2 3 4 5; do
    start_on_known_settings || return 1
    turn_drive_and_switch_off || return 1
    kill -s INT "$pedal_pid"
    for _ in $(seq 2000); do sigint_handled_or_gone "$pedal_pid" && break; sleep 0.001; done
    [[ $(awk '/^State:/ { print $2 }' "/proc/$pedal_pid/status" 2>/dev/null) == [^Z]* ]] &&
      kill -s INT "$pedal_pid" 2>/dev/null
    status=0
    { wait "$pedal_pid"; } 2>/dev/null || status=$?
    pedal_pid=""
    client_gone || return 1
    if [[ $status -eq 130 ]]; then
      got=$("$rig" show-settings) || return 1
      [[ $got == "$before" || $got == "$changed" ]] || { echo "settings after two SIGINTs: '$got'"; return 1; }
      say "SIGINT twice: ended by the second (take $take)"
      return 0
    fi
    [[ $status -eq 0 ]] || { echo "exit $status after two SIGINTs"; return 1; }
  done
  echo "five takes, and the quit always finished before the second SIGINT"
  return 1
}
step "ending: SIGINT twice -> the second ends it at once, settings old or new" sigint_twice

# Under nohup: SIGHUP stays ignored (the session's end does not close the pedal).
nohup_keeps_running() {
  "$rig" write-settings --device JACK --rate $rate --buffer $period $start_values >/dev/null
  start_pedal --ignore-signal=HUP
  pedal_up || return 1
  kill -s HUP "$pedal_pid"
  sleep 1
  kill -0 "$pedal_pid" 2>/dev/null || { echo "SIGHUP ended it although it was ignored"; return 1; }
  close_when_up
}
step "started with SIGHUP ignored (nohup): SIGHUP leaves it running" nohup_keeps_running

# --- Kills during settings writes --------------------------------------------------------------

# The real program: killed around its save on change (about 0.5 s after the last change; the
# pointer tool returns a little after the click, so the pauses start early), at a spread of
# moments; the file read back is the settings from before or after, never torn.
kill_around_save() {
  local pause got old=0 new=0
  for pause in 0.05 0.15 0.25 0.30 0.35 0.40 0.45 0.50 0.55 0.65; do
    start_on_known_settings || return 1
    turn_drive_and_switch_off || return 1
    sleep $pause
    kill -s KILL "$pedal_pid"
    ended_with 137 || return 1
    got=$("$rig" show-settings) || { echo "killed $pause s after the change: $got"; return 1; }
    case $got in
      "$before") old=$((old + 1)) ;;
      "$changed") new=$((new + 1)) ;;
      *) echo "killed $pause s after the change: '$got'"; return 1 ;;
    esac
  done
  say "killed around the save: $old times the old settings, $new times the new"
}
step "SIGKILL around the save on change: old or new settings, 10 timings" kill_around_save

# The same file code writing without pause, killed at 60 moments: most kills land inside a write.
kill_during_writes() {
  local i got new=0 writer_pid
  for i in $(seq 60); do
    "$writer" 0.25 0.75 >"$work/writer.log" 2>&1 &
    writer_pid=$!
    for _ in $(seq 100); do grep -q writing "$work/writer.log" && break; sleep 0.02; done
    sleep "0.0$((RANDOM % 10))$((RANDOM % 10))"
    kill -s KILL $writer_pid; wait $writer_pid 2>/dev/null || true
    got=$("$rig" show-settings) || { echo "kill $i: $got"; return 1; }
    case $got in
      *" drive=0.25 "*|*" drive=0.75 "*) new=$((new + 1)) ;;
      *) echo "kill $i: '$got'"; return 1 ;;
    esac
  done
  say "$new kills, each left a whole file; $(find "$HOME/.config" -name 'Tarvik_temp*' | wc -l) temporary files left by them"
}
step "SIGKILL during settings writes: always a whole file" kill_during_writes

stale_temporaries_removed() {
  touch -d '2 minutes ago' "$HOME/.config"/Tarvik_temp*.settings 2>/dev/null || true
  start_on_known_settings || return 1
  close_when_up || return 1
  local left
  left=$(find "$HOME/.config" -name 'Tarvik_temp*' | wc -l)
  [[ $left -eq 0 ]] || { echo "$left temporary files left after a start"; return 1; }
}
step "a start removes temporary files that kills left behind" stale_temporaries_removed

# --- Broken settings files ---------------------------------------------------------------------

# Starts on a broken file: defaults (the first start's, on JACK), one warning line, the broken
# file kept beside under a new name with its bytes unchanged.
broken_file() { # how to break it: corrupt | truncated | directory
  rm -rf "$HOME/.config"
  mkdir -p "$HOME/.config"
  case $1 in
    corrupt) printf 'not a settings file \x00\x01\x02' >"$settings" ;;
    truncated)
      "$rig" write-settings --device JACK --rate $rate --buffer $period $start_values >/dev/null
      head -c 200 "$settings" >"$work/half" && mv "$work/half" "$settings" ;;
    directory) mkdir "$settings" ;;
  esac
  local kept="$work/broken-copy"
  rm -rf "$kept"; cp -r "$settings" "$kept"
  start_pedal
  pedal_up || return 1
  wait_for_settings "$defaults" || return 1
  close_when_up || return 1
  local warnings
  warnings=$(grep -c 'unreadable or corrupt' "$work/pedal-$run.log" || true)
  [[ $warnings -eq 1 ]] || { echo "$warnings warning lines on stderr, expected 1"; cat "$work/pedal-$run.log"; return 1; }
  diff -r "$kept" "$settings.broken" >/dev/null || { echo "the broken file was not kept as $settings.broken"; return 1; }
}
# A start whose ports do not come up on a starved machine says nothing about the settings: such
# a row is played once more from the start (it makes its broken file afresh).
broken_file_retaken() { # how to break it
  broken_file "$1" && return 0
  grep -q 'ports did not appear' "$work/ports.log" || return 1
  say "the pedal's ports did not come up; $1 row retaken"
  if [[ -n ${pedal_pid:-} ]]; then
    kill -KILL "$pedal_pid" 2>/dev/null || true
    { wait "$pedal_pid"; } 2>/dev/null || true
    pedal_pid=""
  fi
  client_gone || return 1
  broken_file "$1"
}
step "corrupt settings file: defaults, one warning, kept aside" broken_file_retaken corrupt
step "half-written settings file: defaults, one warning, kept aside" broken_file_retaken truncated
step "a folder in the settings file's place: defaults, one warning, kept aside" broken_file_retaken directory

say "all endings checks passed"
