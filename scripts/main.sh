#!/usr/bin/env bash
# Sets up, builds, and installs the plug-in for the current user; prints where it went.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --workflow --preset release

bundle=build/release/Tarvik_artefacts/Release/VST3/Tarvik.vst3
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tarvik.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed VST3: $HOME/.vst3/Tarvik.vst3"
echo "Standalone:     $(pwd)/build/release/Tarvik_artefacts/Release/Standalone/Tarvik"
