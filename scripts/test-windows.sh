#!/usr/bin/env bash
# Cross-builds the Windows VST3 (and its zip), then loads the module under Wine with our small
# Windows host and checks its factory. Wine runs in a throw-away prefix and needs no display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-windows.sh
cmake --workflow --preset windows

prefix=$(mktemp -d)
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all
# Nothing here opens a window: keep Wine off any real display.
export DISPLAY=:97
wineboot -u >/dev/null 2>&1

cd build/windows
wine ./tarvik_vst3_module_probe.exe 'Tarvik_artefacts\Release\VST3\Tarvik.vst3\Contents\x86_64-win\Tarvik.vst3'
