#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds, installs the VST3 and LV2 for the current user, then renders the built-in
# riff through the installed VST3 with a plot and a picture of the editor. Prints where
# everything went.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
source scripts/lib/source-date-epoch.sh   # the same stamp as the test and package scripts: the same bytes
cmake --workflow --preset release

artefacts=build/release/Tarvik_artefacts/Release

install_bundle() { # bundle, destination directory
  mkdir -p "$2"
  rm -rf "${2:?}/$(basename "$1")"
  cp -R "$1" "$2/"
}
install_bundle "$artefacts/VST3/Tarvik.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Tarvik.lv2" "$HOME/.lv2"
# The factory presets where VST3 hosts look for a user's presets of Quillfen's Tarvik.
presets="$HOME/.vst3/presets/Quillfen/Tarvik"
mkdir -p "$presets"
cp build/release/presets/vst3/*.vstpreset "$presets/"

mkdir -p out
build/release/renderer/tarvik-render --plugin "$HOME/.vst3/Tarvik.vst3" \
  -o out/tarvik-riff.wav --plot out/tarvik-riff.png --snapshot out/tarvik-editor.png >/dev/null

echo "Installed VST3: $HOME/.vst3/Tarvik.vst3"
echo "Installed LV2:  $HOME/.lv2/Tarvik.lv2"
echo "Installed VST3 presets: $presets"
echo "Standalone:     $(pwd)/$artefacts/Standalone/Tarvik"
echo "Rendered WAV:   $(pwd)/out/tarvik-riff.wav"
echo "Plot:           $(pwd)/out/tarvik-riff.png"
echo "Editor:         $(pwd)/out/tarvik-editor.png"
