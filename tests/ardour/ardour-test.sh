#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's Ardour, headless (ardour7-lua on its "None (Dummy)" engine), with a private home: a
# session with Tarvik on a track, factory presets loaded by label, a snapshot saved after each;
# the state in each snapshot must be that preset's knob values. Once for the VST3 (the build
# tree's bundle through VST3_PATH, the factory presets where Ardour looks for them) and once
# for the LV2 (by URI, the build tree's bundle through LV2_PATH). Every Ardour run has a time
# limit, and running out of it fails the test: Ardour hung.
#   ardour-test.sh VST3_BUNDLE LV2_BUNDLE VST3_PRESET_DIR SESSION_CHECKER
set -euo pipefail

vst3_bundle=$1 lv2_bundle=$2 vst3_presets=$3 checker=$4
here=$(cd "$(dirname "$0")" && pwd)
limit=${TARVIK_ARDOUR_TIMEOUT:-120}
labels=("Clean Boost" "Singing Lead" "Warm Blues")

if ! command -v ardour7-lua > /dev/null; then
  echo "FAILED: ardour7-lua is missing (Debian's ardour package; bash scripts/setup.sh installs it)"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The home Ardour starts in: no settings, no plug-in cache, the VST3 factory presets in the
# user's preset folder.
home=$work/home
mkdir -p "$home/.vst3/presets/Quillfen/Tarvik"
cp "$vst3_presets"/*.vstpreset "$home/.vst3/presets/Quillfen/Tarvik/"

# LV2: the build tree's bundle and the system's vocabularies, no installed plug-ins (an
# installed Tarvik has the same URI).
lv2=$work/lv2
mkdir -p "$lv2"
ln -s "$(cd "$lv2_bundle" && pwd)" "$lv2/Tarvik.lv2"
for bundle in /usr/lib/lv2/*.lv2; do
  if [[ -z $(find "$bundle" -name '*.so' -print -quit) ]]; then
    ln -s "$bundle" "$lv2/"
  fi
done

# Ardour adds only VST3 plug-ins its scanner has indexed: the GUI runs the scanner when it meets
# a new bundle, the headless interpreter does not, so it runs here, into the private home.
scanner=/usr/lib/ardour7/ardour-vst3-scanner
# Ardour takes an index written in the very second the module changed for a stale one.
module=$(find "$vst3_bundle/Contents" -name '*.so' -print -quit)
if (( $(date +%s) - $(stat -c %Y "$module") < 2 )); then
  sleep 2
fi
if ! env HOME="$home" XDG_CACHE_HOME="$home/.cache" LD_LIBRARY_PATH=/usr/lib/ardour7 \
       timeout -k 10 "$limit" "$scanner" -q "$vst3_bundle" > "$work/scan.log" 2>&1; then
  echo "FAILED: Ardour's VST3 scanner did not index $vst3_bundle:"
  sed 's/^/    /' "$work/scan.log"
  exit 1
fi

run_ardour() {
  local format=$1 plugin=$2 started status
  local log=$work/$format.log
  started=$(date +%s%N)
  set +e
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
      VST3_PATH="$(cd "$(dirname "$vst3_bundle")" && pwd)" LV2_PATH="$lv2" \
      timeout -k 10 "$limit" ardour7-lua "$here/load-presets.lua" "$work/$format" "$format" "$plugin" "${labels[@]}" \
      > "$log" 2>&1 < /dev/null
  status=$?
  set -e
  local tenths=$(( ($(date +%s%N) - started) / 100000000 ))
  echo "$format: Ardour ran $((tenths / 10)).$((tenths % 10)) s"

  if [[ $status -eq 124 || $status -eq 137 ]]; then
    echo "FAILED: $format: Ardour did not finish within ${limit} s: it hung loading a preset. Its last words:"
    tail -n 5 "$log" | sed 's/^/    /'
    return 1
  fi
  if [[ $status -ne 0 ]] || ! grep -q '^DONE$' "$log"; then
    echo "FAILED: $format: Ardour stopped (status $status). Its output:"
    grep -v 'queue call-slot\|direct dispatch' "$log" | tail -n 20 | sed 's/^/    /'
    return 1
  fi

  "$checker" "$format" "$work/$format" "${labels[@]}"
}

result=0
run_ardour VST3 Tarvik || result=1
run_ardour LV2 https://www.quillfen.com/plugins/tarvik || result=1
exit $result
