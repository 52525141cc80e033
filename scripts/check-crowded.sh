#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The release test suite again, on a machine crowded as a guitarist's is:
#  1. Debian's LV2 plug-in packages guitarists use, and the freshly built Tarvik package, installed
#     (so /usr/lib/lv2 holds other plug-ins and a second Tarvik);
#  2. a stale Tarvik in ~/.lv2 and ~/.vst3, and a broken ~/.vst3/Other.vst3;
#  3. an odd ~/.config/Tarvik.settings;
#  4. a JACK server under the default name running, and LV2_PATH set as many users set it;
#  5. ctest --preset release, on the build tree that built the package (or the command given).
# Afterwards, whether the tests pass or not, it purges the packages it installed (and what apt
# brought with them), removes what it wrote and puts back what was there before.
# Needs root (apt) and build/package/tarvik_*.deb (bash scripts/package.sh builds it).
#   bash scripts/check-crowded.sh [COMMAND...]   (default: ctest --preset release)
set -euo pipefail
cd "$(dirname "$0")/.."

command=("$@")
((${#command[@]} > 0)) || command=(ctest --preset release)
plugins=(x42-plugins lsp-plugins-lv2 guitarix-lv2)
# (The machine's own architecture: build/package may hold the arm64 package too.)
debs=(build/package/tarvik_*_"$(dpkg --print-architecture)".deb)
[[ -f ${debs[0]} ]] || { echo "check-crowded: no ${debs[0]} (bash scripts/package.sh builds it)"; exit 1; }
deb=$(realpath "${debs[0]}")
((EUID == 0)) || { echo "check-crowded: needs root, for apt"; exit 1; }

start=$SECONDS
step() { echo "== crowded: $* ($((SECONDS - start)) s)"; }
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" {print $2}' | sort; }

backup=$(mktemp -d)
packages_before=$backup/packages-before
installed >"$packages_before"
# What the pass writes under the home; whatever of it exists already is moved aside first.
written=(".lv2/Tarvik.lv2" ".vst3/Tarvik.vst3" ".vst3/Other.vst3" ".config/Tarvik.settings")
made_dirs=()
jack_pid=""

restore() {
  local rc=$? keep=0
  set +e
  step "restoring the machine"
  if [[ -n $jack_pid ]]; then kill "$jack_pid"; wait "$jack_pid" 2>/dev/null; fi
  local new
  # Only what this pass installed, never what another apt installed meanwhile.
  new=$(cat "$backup/packages-new" 2>/dev/null || comm -13 "$packages_before" <(installed))
  if [[ -n $new ]]; then
    # shellcheck disable=SC2086
    env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -q $new >"$backup/purge.log" 2>&1 \
      || { echo "check-crowded: purging failed:"; tail -n 20 "$backup/purge.log"; rc=1; }
  fi
  for path in "${written[@]}"; do
    rm -rf "${HOME:?}/$path"
    if [[ -e $backup/home/$path ]]; then
      mv "$backup/home/$path" "$HOME/$path" || { echo "check-crowded: ~/$path is left in $backup"; keep=1; rc=1; }
    fi
  done
  for dir in "${made_dirs[@]}"; do rmdir "$HOME/$dir" 2>/dev/null; done
  local left
  left=$(comm -12 <(echo "$new") <(installed))
  if [[ -n $left ]]; then
    echo "check-crowded: still installed after the purge: $left"
    rc=1
  fi
  ((keep)) || rm -rf "$backup"
  step "done (exit $rc)"
  exit "$rc"
}
trap restore EXIT

# Moved aside before anything else, so that the restore never removes a file of the user's.
for path in "${written[@]}"; do
  if [[ -e $HOME/$path ]]; then mkdir -p "$(dirname "$backup/home/$path")"; mv "$HOME/$path" "$backup/home/$path"; fi
done
for dir in .lv2 .vst3 .config; do
  [[ -d $HOME/$dir ]] || { mkdir -p "$HOME/$dir"; made_dirs+=("$dir"); }
done

step "1. installing ${plugins[*]} and $(basename "$deb")"
missing=()
for p in "${plugins[@]}"; do grep -qx "$p" "$packages_before" || missing+=("$p"); done
# A Tarvik the user installed already stays as it is: it crowds the machine just as well.
grep -qx tarvik "$packages_before" || missing+=("$deb")
if ((${#missing[@]} > 0)); then
  apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -q)
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >"$backup/install.log" 2>&1 \
    || { "${apt[@]}" update >/dev/null && "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >"$backup/install.log" 2>&1; } \
    || { tail -n 30 "$backup/install.log"; exit 1; }
fi
comm -13 "$packages_before" <(installed) >"$backup/packages-new"
echo "installed: $(tr '\n' ' ' <"$backup/packages-new")"
echo "/usr/lib/lv2 now holds $(find /usr/lib/lv2 -maxdepth 2 -name manifest.ttl | xargs grep -l 'lv2:Plugin' | wc -l) plug-in bundles"

step "2. a stale Tarvik under ~/.lv2 and ~/.vst3, a broken ~/.vst3/Other.vst3, an odd ~/.config/Tarvik.settings"
# The stale copies are the installed package's; a test that loaded one of them instead of the build
# tree's would not notice by its sound, only by where the binary came from.
cp -r /usr/lib/lv2/Tarvik.lv2 "$HOME/.lv2/Tarvik.lv2"
cp -r /usr/lib/vst3/Tarvik.vst3 "$HOME/.vst3/Tarvik.vst3"
mkdir -p "$HOME/.vst3/Other.vst3/Contents/x86_64-linux"
echo "not a shared library" >"$HOME/.vst3/Other.vst3/Contents/x86_64-linux/Other.so"
cat >"$HOME/.config/Tarvik.settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="hw:9" audioInputDeviceName="hw:9"
                 audioDeviceRate="11025.0" audioDeviceBufferSize="7"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="AAAgQQAAIEEAACBBAAAgQQAA"/>
</PROPERTIES>
EOF

step "3. a JACK server under the default name"
export JACK_NO_START_SERVER=1
(unset JACK_DEFAULT_SERVER; exec jackd --no-realtime -d dummy -r 44100 -p 1024 >"$backup/jackd.log" 2>&1) &
jack_pid=$!
(unset JACK_DEFAULT_SERVER; jack_wait -w -t 10 >/dev/null 2>&1) || { echo "check-crowded: the default JACK server did not start"; cat "$backup/jackd.log"; exit 1; }

step "4. ${command[*]}"
LV2_PATH="$HOME/.lv2:/usr/local/lib/lv2:/usr/lib/lv2" XDG_CONFIG_HOME="$HOME/.config" "${command[@]}"
step "${command[*]} passed on the crowded machine"
