#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package into a clean Debian 12 root and uses it there as a user would:
#  1. a minimal root made by debootstrap, from the Debian mirror in this machine's apt sources;
#  2. the package installed with apt, without its Recommends: Depends alone must be enough;
#  3. the installed tarvik-render renders with no --plugin (so through /usr/lib/vst3/Tarvik.vst3),
#  4. and through the LV2 URI (so through /usr/lib/lv2/Tarvik.lv2);
#  5. both outputs must equal, byte for byte, the build tree's renderer on the same settings
#     through the build's own VST3 and LV2;
#  6. the installed standalone, on a virtual display, shows the readouts' digits: each readout's
#     area differs from the same area when the framework finds no font (tests/package/readout-digits.py);
#  7. the package (and what apt brought with it) is removed and purged, and the root must hold
#     exactly the files it held before the install.
# Needs root (debootstrap, chroot). The root lives in build/clean-root and is removed at the end.
#   bash scripts/check-package.sh [PACKAGE.deb]   (default: what scripts/package.sh builds)
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(realpath "${1:-build/package/tarvik_1.0.0_amd64.deb}")
renderer=build/release/renderer/tarvik-render
lv2_uri=https://www.quillfen.com/plugins/tarvik
[[ -f $deb ]] || { echo "check-package: no $deb (bash scripts/package.sh builds it)"; exit 1; }
[[ -x $renderer ]] || { echo "check-package: no $renderer (cmake --workflow --preset release builds it)"; exit 1; }
((EUID == 0)) || { echo "check-package: needs root, for debootstrap and chroot"; exit 1; }
bash scripts/setup.sh >/dev/null   # debootstrap

root=$PWD/build/clean-root
results=$PWD/build/clean-root-results
start=$SECONDS

cleanup() {
  if [[ -n ${xvfb:-} ]]; then kill "$xvfb" 2>/dev/null || true; fi
  for mount in "$root/tmp/.X11-unix" "$root/proc"; do
    if mountpoint -q "$mount"; then umount "$mount" || umount -l "$mount"; fi
  done
  # Never follow the root's links out of it: remove it only when nothing is mounted below.
  if ! grep -q " $root/" /proc/mounts; then rm -rf "$root"; fi
}
trap cleanup EXIT
cleanup

step() { echo "== $* ($((SECONDS - start)) s)"; }
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
                   DEBIAN_FRONTEND=noninteractive DISPLAY=:97 "$@"; }

# The Debian mirror and suites this machine's apt uses (for example bookworm, bookworm-updates and
# bookworm-security), and whether its apt accepts Release files past their Valid-Until date, as
# it must with a snapshot mirror.
mapfile -t sources < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' \
                         | grep -E ' (bookworm|bookworm-updates|bookworm-security) main$' | sort -u)
mirror=$(printf '%s\n' "${sources[@]}" | awk '$2 == "bookworm" {print $1; exit}')
[[ -n $mirror ]] || { echo "check-package: no bookworm main source in this machine's apt sources"; exit 1; }
valid_until=$(apt-config dump Acquire::Check-Valid-Until | sed -n 's/^Acquire::Check-Valid-Until "\(.*\)";$/\1/p')

step "1. debootstrap --variant=minbase bookworm from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$PWD/build/clean-root.log" 2>&1 \
  || { tail -n 30 "$PWD/build/clean-root.log"; exit 1; }
printf 'deb %s %s %s\n' $(printf '%s\n' "${sources[@]}") >"$root/etc/apt/sources.list"
if [[ -n $valid_until ]]; then
  echo "Acquire::Check-Valid-Until \"$valid_until\";" >"$root/etc/apt/apt.conf.d/99check-valid-until"
fi
echo 'Dpkg::Use-Pty "false";' >"$root/etc/apt/apt.conf.d/99no-pty"   # the root has no /dev/pts
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"   # the renderer finds itself through /proc/self/exe
in_root apt-get update -qq
in_root apt-get clean

listing() { # every file and link in the root but the ones apt, dpkg and the shells keep for themselves
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./root -o -path ./var/lib/dpkg \
                  -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log \) -prune -o -print | LC_ALL=C sort)
}
listing >"$root/tmp/before.txt"

step "2. apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >"$PWD/build/clean-root-install.log" 2>&1 \
  || { tail -n 30 "$PWD/build/clean-root-install.log"; exit 1; }
echo "   $(grep -c '^Setting up' "$PWD/build/clean-root-install.log") packages set up: $(sed -n 's/^Setting up \([^ :]*\).*/\1/p' "$PWD/build/clean-root-install.log" | tr '\n' ' ')"

# The same settings in and out of the root: odd knobs, a rate and block size other than the
# defaults, so that a renderer falling back to its defaults would not match.
settings=(--drive 0.73 --tone 0.31 --level 0.62 --rate 44100 --block 300 --quiet)
rm -rf "$results" && mkdir -p "$results"

step "3. the installed tarvik-render with no --plugin"
absent() { # paths that must not exist in the root
  for path; do [[ ! -e $root$path ]] || { echo "check-package: $path exists in the clean root"; exit 1; }; done
}
absent /root/.vst3 /usr/local/lib/vst3   # so that only /usr/lib/vst3 can answer
in_root tarvik-render -o /tmp/installed-vst3.wav "${settings[@]}" >/dev/null

step "4. the installed tarvik-render through $lv2_uri"
absent /root/.lv2 /usr/local/lib/lv2
in_root tarvik-render -o /tmp/installed-lv2.wav --plugin "$lv2_uri" "${settings[@]}" >/dev/null
cp "$root/tmp/installed-vst3.wav" "$root/tmp/installed-lv2.wav" "$results/"

step "5. the build tree's renderer on the same settings, compared byte for byte"
DISPLAY=:97 "$renderer" -o "$results/build-vst3.wav" "${settings[@]}" >/dev/null
DISPLAY=:97 "$renderer" -o "$results/build-lv2.wav" --plugin build/release/Tarvik_artefacts/Release/LV2/Tarvik.lv2 \
  "${settings[@]}" >/dev/null
cmp "$results/installed-vst3.wav" "$results/build-vst3.wav"
cmp "$results/installed-lv2.wav" "$results/build-lv2.wav"
echo "   VST3: $(stat -c %s "$results/installed-vst3.wav") bytes identical; LV2: $(stat -c %s "$results/installed-lv2.wav") bytes identical"

step "6. the installed standalone on a virtual display: the readouts show their digits"
# A display of our own, from :99 up; the root reaches it through the X socket folder.
display=99
while [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
xvfb=$!
for _ in $(seq 1 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
window_geometry() { # the standalone's window as WIDTHxHEIGHT+X+Y; empty while it has none
  DISPLAY=":$display" xwininfo -root -tree | sed -n 's/.*"Tarvik": ("Tarvik" "Tarvik") *\([0-9]*x[0-9]*+[0-9]*+[0-9]*\).*/\1/p' | head -n 1
}
screenshot() { # output file, then environment assignments for the standalone
  local output=$1 geometry=
  shift
  in_root env DISPLAY=":$display" "$@" tarvik >/dev/null 2>&1 &
  local standalone=$!
  # The window first appears at 128 x 128, then takes the editor's size; the pictures are decoded
  # and drawn within a second after that.
  for _ in $(seq 1 100); do
    geometry=$(window_geometry)
    [[ -n $geometry && $geometry != 128x128+* ]] && break
    sleep 0.2
  done
  sleep 2
  geometry=$(window_geometry)
  DISPLAY=":$display" xwd -root -silent >"$output"
  kill "$standalone" && wait "$standalone" || true
  echo "$geometry"
}
with_font=$(screenshot "$results/standalone.xwd")
without_font=$(screenshot "$results/standalone-no-font.xwd" JUCE_FONT_PATH=/nonexistent)
if [[ -z $with_font || $with_font != "$without_font" ]]; then
  echo "check-package: the standalone's window did not appear the same way twice ('$with_font', '$without_font')"; exit 1
fi
tests/package/readout-digits.py "$results/standalone.xwd" "$results/standalone-no-font.xwd" "$with_font" \
  "$results/standalone.ppm" | sed 's/^/   /'
readouts=${PIPESTATUS[0]}
umount "$root/tmp/.X11-unix"
((readouts == 0)) || { echo "check-package: a readout is blank (the window, readouts framed: $results/standalone.ppm)"; exit 1; }

step "7. apt-get remove tarvik, then autoremove --purge what came with it"
in_root apt-get remove -y -q tarvik >/dev/null
in_root apt-get autoremove --purge -y -q >/dev/null
if in_root dpkg-query -W -f='${Status}\n' tarvik 2>/dev/null | grep -q 'installed'; then
  echo "check-package: tarvik is still installed"; exit 1
fi
listing >"$root/tmp/after.txt"
if ! diff "$root/tmp/before.txt" "$root/tmp/after.txt"; then
  echo "check-package: the root differs from before the install (above: < gone, > left behind)"; exit 1
fi

echo "check-package: passed in $((SECONDS - start)) s (outputs in $results)"
