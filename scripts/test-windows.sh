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

# The installer, silently: the bundle lands in the common VST3 folder, then the registered
# uninstaller (which runs from a copy of itself, so the files go shortly after it returns)
# removes it again.
drive_c="$prefix/drive_c"
bundle_file="$drive_c/Program Files/Common Files/VST3/Tarvik.vst3/Contents/x86_64-win/Tarvik.vst3"
uninstaller="$drive_c/Program Files/Quillfen/Tarvik/Uninstall.exe"
wine ./Tarvik-*-windows-x64-setup.exe /S
wineserver -w
cmp "$bundle_file" 'Tarvik_artefacts/Release/VST3/Tarvik.vst3/Contents/x86_64-win/Tarvik.vst3'
[[ -f "$uninstaller" ]]
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfen Tarvik' /v UninstallString /reg:64 \
  | grep -q 'Uninstall.exe'
echo "ok: the installer puts the bundle in Common Files\\VST3 and registers its uninstaller"

wine "C:\\Program Files\\Quillfen\\Tarvik\\Uninstall.exe" /S
wineserver -w
for _ in $(seq 1 50); do
  [[ -e "$drive_c/Program Files/Common Files/VST3/Tarvik.vst3" || -e "$uninstaller" ]] || break
  sleep 0.2
done
if [[ -e "$drive_c/Program Files/Common Files/VST3/Tarvik.vst3" || -e "$uninstaller" ]]; then
  echo "FAILED: the uninstaller left files behind" >&2
  find "$drive_c/Program Files/Common Files/VST3" "$drive_c/Program Files/Quillfen" >&2 || true
  exit 1
fi
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfen Tarvik' /reg:64 >/dev/null 2>&1; then
  echo "FAILED: the uninstaller left its registry key" >&2
  exit 1
fi
echo "ok: the uninstaller removes the bundle, itself and its registry key"
