#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the arm64 package (scripts/package.sh arm64: its contents and lintian checked) and
# runs what it ships under qemu-user, beside the native build:
# - the standalone answers --help and --version;
# - our VST3 module probe (tests/windows/Vst3ModuleProbe.cpp), built for arm64, reads the arm64
#   module's factory and class information, which must equal what the native probe reads from the
#   native module, and runs a table of signals through its processor;
# - tarvik-render renders the built-in riff and a table of signals, at several settings, through
#   the arm64 VST3 and the arm64 LV2, which must agree bit for bit;
# - both tables are compared with the native build's outputs as the Windows build's are
#   (tests/windows/compare_outputs.py): within twice what tanhf one ulp off does to the native
#   module, and differing smoothly from one sample to the next.
# Nothing here is run on arm64 hardware.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/package.sh arm64
source scripts/lib/source-date-epoch.sh
# The native side of the comparison, and the arm64 probe.
cmake --preset release >/dev/null
cmake --build --preset release --target Tarvik_VST3 tarvik-render tarvik_vst3_module_probe tarvik_vst3_presets
cmake --build --preset arm64 --target tarvik_vst3_module_probe

sysroot=${TARVIK_ARM64_SYSROOT:-$PWD/build/arm64-sysroot}
arm64() { qemu-aarch64-static -L "$sysroot" "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The package's own files are what runs; the renderer finds the presets under a home of its own.
dpkg-deb -x build/package/tarvik_1.0.0_arm64.deb "$work/root"
installed=$work/root/usr
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME/.vst3/presets/Quillfen"
cp -r "$installed/share/vst3/presets/Quillfen/Tarvik" "$HOME/.vst3/presets/Quillfen/"
native_vst3=build/release/Tarvik_artefacts/Release/VST3/Tarvik.vst3
native_render=build/release/renderer/tarvik-render
one_ulp=$work/one-ulp.so
cc -O2 -shared -fPIC tests/windows/OneUlpLibm.c -o "$one_ulp" -ldl -lm
failed=0

echo "== the standalone and the renderer answer on the command line"
help=$(arm64 "$installed/bin/tarvik" --help)
grep -q '^Usage: tarvik \[--help | --version\]' <<<"$help" || { echo "FAILED: tarvik --help: $help"; failed=1; }
version=$(arm64 "$installed/bin/tarvik" --version)
[[ $version == "Tarvik 1.0.0" ]] || { echo "FAILED: tarvik --version: $version"; failed=1; }
render_version=$(arm64 "$installed/bin/tarvik-render" --version | head -n 1)
[[ $render_version == *"1.0.0"* ]] || { echo "FAILED: tarvik-render --version: $render_version"; failed=1; }
echo "ok: tarvik --help, tarvik --version ($version), tarvik-render --version ($render_version)"

echo "== the VST3 module probe: the native module, then the arm64 one under qemu-user"
mkdir "$work/probe-native" "$work/probe-arm64" "$work/probe-native-one-ulp"
build/release/tests/windows/tarvik_vst3_module_probe "$native_vst3/Contents/x86_64-linux/Tarvik.so" "$work/probe-native" \
  | grep -v '^ok: processed'
arm64 build/arm64/tarvik_vst3_module_probe "$installed/lib/vst3/Tarvik.vst3/Contents/aarch64-linux/Tarvik.so" "$work/probe-arm64" \
  | grep -v '^ok: processed'
LD_PRELOAD=$one_ulp build/release/tests/windows/tarvik_vst3_module_probe \
  "$native_vst3/Contents/x86_64-linux/Tarvik.so" "$work/probe-native-one-ulp" >/dev/null
if diff "$work/probe-native/factory.txt" "$work/probe-arm64/factory.txt"; then
  echo "ok: the arm64 factory and its $(grep -c ' cid: ' "$work/probe-arm64/factory.txt") classes describe themselves" \
       "as the native ones do ($(wc -l <"$work/probe-arm64/factory.txt") fields)"
else
  echo "FAILED: the arm64 factory's description differs from the native one's (above)"
  failed=1
fi
python3 tests/windows/compare_outputs.py "$work/probe-native" "$work/probe-arm64" --reference amd64 --name arm64 \
  --scale "$work/probe-native-one-ulp" --each || failed=1

echo "== tarvik-render: a table of signals through the arm64 VST3 and LV2 under qemu-user, and the native VST3"
python3 tests/arm64/render_signals.py inputs "$work"
# name | input (none: the built-in riff) | options
renders="\
riff||
riff-hot||--drive 1 --tone 0.2 --level 0.8
riff-clean||--drive 0 --tone 0.9 --level 0.3
riff-off||--off
riff-44k1-block-64||--rate 44100 --block 64
riff-singing-lead||--preset Singing Lead
riff-clean-boost||--preset Clean Boost
silence|silence.wav|
impulse|impulse.wav|--drive 0.7
sine440|sine440.wav|--drive 0.8 --tone 0.6
sweep|sweep.wav|--drive 1 --tone 1 --level 1 --block 441
noise|noise.wav|--drive 0.25 --block 1000
fullScale|fullScale.wav|--drive 1 --tone 0 --block 7"
mkdir "$work/vst3" "$work/lv2" "$work/native" "$work/native-one-ulp"
render() { # output, plug-in, input file (empty: the riff), options; the renderer is "${renderer[@]}"
  local arguments=(--quiet -o "$1" --plugin "$2")
  [[ -n $3 ]] && arguments=("$work/$3" "${arguments[@]}")
  if [[ $4 == --preset* ]]; then
    arguments+=(--preset "${4#--preset }")
  else
    # shellcheck disable=SC2206 # the options are words
    arguments+=($4)
  fi
  "${renderer[@]}" "${arguments[@]}" >/dev/null || { echo "FAILED: rendering $1"; return 1; }
}
while IFS='|' read -r name input options; do
  renderer=(arm64 "$installed/bin/tarvik-render")
  render "$work/vst3/$name.wav" "$installed/lib/vst3/Tarvik.vst3" "$input" "$options" || failed=1
  render "$work/lv2/$name.wav" "$installed/lib/lv2/Tarvik.lv2" "$input" "$options" || failed=1
  renderer=("$native_render")
  render "$work/native/$name.wav" "$native_vst3" "$input" "$options" || failed=1
  renderer=(env LD_PRELOAD="$one_ulp" "$native_render")
  render "$work/native-one-ulp/$name.wav" "$native_vst3" "$input" "$options" || failed=1
  if cmp -s "$work/vst3/$name.wav" "$work/lv2/$name.wav"; then
    echo "ok: $name: the arm64 VST3 and LV2 renders are the same bytes"
  else
    echo "FAILED: $name: the arm64 VST3 and LV2 renders differ"
    failed=1
  fi
done <<<"$renders"
for side in vst3 native native-one-ulp; do
  mkdir "$work/$side-samples"
  python3 tests/arm64/render_signals.py samples "$work/$side-samples" "$work/$side"/*.wav
done
python3 tests/windows/compare_outputs.py "$work/native-samples" "$work/vst3-samples" --reference amd64 --name arm64 \
  --scale "$work/native-one-ulp-samples" --each --without-state || failed=1

if ((failed)); then
  echo "test-arm64: FAILED"
  exit 1
fi
echo "test-arm64: the arm64 package passed under qemu-user"
