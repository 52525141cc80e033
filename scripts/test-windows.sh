#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the Windows VST3 (with its zip and installer) and checks it under Wine, in a
# throw-away prefix and on a virtual display of its own:
# - our small host (tests/windows/Vst3ModuleProbe.cpp) loads the module, checks its factory,
#   processes a table of signals, saves the state and opens the editor for a screenshot; the same
#   host built for Linux does the same with the Linux module, and the two are compared;
# - the embedded pictures are decoded through the framework on both systems and compared;
# - the installer and then the uninstaller run silently.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-windows.sh
source scripts/lib/source-date-epoch.sh   # the times inside the binaries and the archives are the commit's
# The Linux module and the probe built for Linux, for the comparison; and the bundle resources
# and presets, which the Windows bundle and installer take from the Linux build.
cmake --preset release >/dev/null
cmake --build --preset release --target Tarvik_VST3 tarvik_vst3_module_probe tarvik_picture_checksums tarvik-snapshot \
  tarvik_vst3_bundle_resources tarvik_vst3_presets
cmake --workflow --preset windows

prefix=$(mktemp -d)
outputs=$(mktemp -d)
mkdir "$outputs/linux" "$outputs/windows"
# The editor needs a display: a virtual one of its own, from :99 up (the framework connects
# headless programs to :0 when DISPLAY is unset, so a server there would catch other tests).
display=99
while [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
xvfb=$!
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$prefix" "$outputs"' EXIT
for _ in $(seq 1 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
export DISPLAY=":$display" WINEPREFIX="$prefix" WINEDEBUG=-all
wineboot -u >/dev/null 2>&1

echo "== the Linux module"
build/release/tests/windows/tarvik_vst3_module_probe \
  build/release/Tarvik_artefacts/Release/VST3/Tarvik.vst3/Contents/x86_64-linux/Tarvik.so "$outputs/linux" \
  | grep -v '^ok: processed'
echo "== the Windows module, under Wine"
(cd build/windows &&
  wine ./tarvik_vst3_module_probe.exe 'Tarvik_artefacts\Release\VST3\Tarvik.vst3\Contents\x86_64-win\Tarvik.vst3' \
    "$(winepath -w "$outputs/windows")" "$(winepath -w "$outputs/editor.ppm")" | tr -d '\r' | grep -v '^ok: processed')
# For scale: the Linux module again, with tanhf and tanf one ulp off for half their arguments,
# the size of the difference between two C libraries' float functions.
mkdir "$outputs/linux-one-ulp"
cc -O2 -shared -fPIC tests/windows/OneUlpLibm.c -o "$outputs/one-ulp.so" -ldl -lm
LD_PRELOAD="$outputs/one-ulp.so" build/release/tests/windows/tarvik_vst3_module_probe \
  build/release/Tarvik_artefacts/Release/VST3/Tarvik.vst3/Contents/x86_64-linux/Tarvik.so "$outputs/linux-one-ulp" \
  >/dev/null

echo "== the two compared"
compared=0
python3 tests/windows/compare_outputs.py "$outputs/linux" "$outputs/windows" --scale "$outputs/linux-one-ulp" || compared=$?

echo "== the Windows editor against the Linux one (same size)"
editor_size=$(head -n 2 "$outputs/editor.ppm" | tail -n 1) # the PPM header's "width height"
# shellcheck disable=SC2086 # two arguments
build/release/tools/snapshot/tarvik-snapshot "$outputs/editor-linux.png" $editor_size >/dev/null
python3 tests/windows/compare_images.py "$outputs/editor.ppm" "$outputs/editor-linux.png"

echo "== the embedded pictures through the framework's image cache, Linux against Windows"
build/release/tests/windows/tarvik_picture_checksums_artefacts/Release/tarvik_picture_checksums > "$outputs/pictures-linux"
wine build/windows/tarvik_picture_checksums_artefacts/Release/tarvik_picture_checksums.exe | tr -d '\r' > "$outputs/pictures-windows"
diff "$outputs/pictures-linux" "$outputs/pictures-windows"
echo "ok: all $(wc -l < "$outputs/pictures-linux") pictures decode to the same pixels"

echo "== the zip: the bundle with what hosts read from it and, beside it, the GPL-3 text"
python3 - build/windows/Tarvik-*-windows-x64.zip <<'CHECK'
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
names = archive.namelist()
assert "Tarvik.vst3/Contents/x86_64-win/Tarvik.vst3" in names, names
assert "Tarvik.vst3/Contents/Resources/moduleinfo.json" in names, names
assert sum(n.startswith("Tarvik.vst3/Contents/Resources/Snapshots/") for n in names) == 2, names
assert archive.read("LICENSE.txt") == open("/usr/share/common-licenses/GPL-3", "rb").read(), "LICENSE.txt is not the GPL-3 text"
print("ok: " + ", ".join(names))
CHECK

echo "== the installer, under Wine"
cd build/windows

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
installed_resources="$drive_c/Program Files/Common Files/VST3/Tarvik.vst3/Contents/Resources"
diff -r "$installed_resources" ../release/Tarvik_artefacts/Release/VST3/Tarvik.vst3/Contents/Resources
presets_folder="$drive_c/ProgramData/VST3 Presets/Quillfen/Tarvik"
diff -r "$presets_folder" ../release/presets/vst3
echo "ok: the bundle carries moduleinfo.json and the snapshots; the presets are in ProgramData\\VST3 Presets\\Quillfen\\Tarvik"

wine "C:\\Program Files\\Quillfen\\Tarvik\\Uninstall.exe" /S
wineserver -w
for _ in $(seq 1 50); do
  [[ -e "$drive_c/Program Files/Common Files/VST3/Tarvik.vst3" || -e "$uninstaller" || -e "$presets_folder" ]] || break
  sleep 0.2
done
if [[ -e "$drive_c/Program Files/Common Files/VST3/Tarvik.vst3" || -e "$uninstaller" || -e "$presets_folder" ]]; then
  echo "FAILED: the uninstaller left files behind" >&2
  find "$drive_c/Program Files/Common Files/VST3" "$drive_c/Program Files/Quillfen" "$drive_c/ProgramData/VST3 Presets" >&2 || true
  exit 1
fi
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfen Tarvik' /reg:64 >/dev/null 2>&1; then
  echo "FAILED: the uninstaller left its registry key" >&2
  exit 1
fi
echo "ok: the uninstaller removes the bundle, itself and its registry key"
exit "$compared"
