#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a user of the Debian package relies on, read from the .deb itself: every file where it
# belongs and nothing else, the metadata, a valid desktop entry, stripped binaries, readable
# manual pages and icons of the sizes their folders claim.
#   bash tests/package/contents.sh build/package/tarvik_1.0.0_amd64.deb [amd64 | arm64]
set -uo pipefail
deb=${1:?usage: contents.sh PACKAGE.deb [amd64 | arm64]}
arch=${2:-amd64}
# The VST3 bundle's folder for the architecture, what file(1) calls its machine, and the smallest
# alignment of a LOAD segment that every kernel of the architecture maps: the page size, up to
# 64 KiB on arm64 (16 KiB on the Raspberry Pi 5, whose kernel refuses libraries aligned to 4 KiB).
case $arch in
  amd64) vst3_folder=x86_64-linux machine=x86-64 load_alignment=4096 ;;
  arm64) vst3_folder=aarch64-linux machine="ARM aarch64" load_alignment=65536 ;;
  *) echo "contents.sh: unknown architecture $arch"; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root" || exit 1

passed=0 failed=0
check() { # description, command...
  if "${@:2}" >"$work/out" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1"
    sed 's/^/  /' "$work/out"
  fi
}

field() { dpkg-deb -f "$deb" "$1"; }
equals() { [[ "$1" == "$2" ]] || { echo "expected '$2', got '$1'"; return 1; }; }
not_empty() { [[ -n "$1" ]] || { echo "empty"; return 1; }; }

# Every file the package installs, and only these.
expected_files="\
/usr/bin/tarvik
/usr/bin/tarvik-render
/usr/lib/lv2/Tarvik.lv2/dsp.ttl
/usr/lib/lv2/Tarvik.lv2/libTarvik.so
/usr/lib/lv2/Tarvik.lv2/manifest.ttl
/usr/lib/lv2/Tarvik.lv2/presets.ttl
/usr/lib/lv2/Tarvik.lv2/ui.ttl
/usr/lib/vst3/Tarvik.vst3/Contents/Resources/Snapshots/ABCDEF019182FAEB4D616E7541776867_snapshot.png
/usr/lib/vst3/Tarvik.vst3/Contents/Resources/Snapshots/ABCDEF019182FAEB4D616E7541776867_snapshot_2.0x.png
/usr/lib/vst3/Tarvik.vst3/Contents/Resources/moduleinfo.json
/usr/lib/vst3/Tarvik.vst3/Contents/$vst3_folder/Tarvik.so
/usr/share/applications/tarvik.desktop
/usr/share/doc/tarvik/changelog.gz
/usr/share/doc/tarvik/copyright
/usr/share/icons/hicolor/256x256/apps/tarvik.png
/usr/share/icons/hicolor/48x48/apps/tarvik.png
/usr/share/man/man1/tarvik-render.1.gz
/usr/share/man/man1/tarvik.1.gz
/usr/share/vst3/presets/Quillfen/Tarvik/Classic Overdrive.vstpreset
/usr/share/vst3/presets/Quillfen/Tarvik/Clean Boost.vstpreset
/usr/share/vst3/presets/Quillfen/Tarvik/Crunch Rhythm.vstpreset
/usr/share/vst3/presets/Quillfen/Tarvik/Defaults.vstpreset
/usr/share/vst3/presets/Quillfen/Tarvik/Edge of Breakup.vstpreset
/usr/share/vst3/presets/Quillfen/Tarvik/Singing Lead.vstpreset
/usr/share/vst3/presets/Quillfen/Tarvik/Warm Blues.vstpreset"
actual_files=$(cd "$work/root" && find . -type f -o -type l | sed 's/^\.//' | LC_ALL=C sort)
check "installs exactly the expected files" diff <(echo "$expected_files") <(echo "$actual_files")

# The control fields.
check "Package is tarvik" equals "$(field Package)" tarvik
check "Version is 1.0.0" equals "$(field Version)" 1.0.0
check "Architecture is $arch" equals "$(field Architecture)" "$arch"
check "Section is sound" equals "$(field Section)" sound
check "Maintainer is Quillfen" equals "$(field Maintainer)" "Quillfen <support@quillfen.com>"
check "Homepage is the vendor's site" equals "$(field Homepage)" "https://www.quillfen.com"
check "Depends is not empty" not_empty "$(field Depends)"
check "Depends holds the C++ runtime found by dpkg-shlibdeps" grep -q 'libstdc++6 (>=' <<<"$(field Depends)"
check "Depends holds the X11 library the editor opens at run time" grep -q 'libx11-6' <<<"$(field Depends)"
# (CPack runs dpkg-shlibdeps with --ignore-missing-info: a library whose symbols file it did not
# find would be left out without a word.)
for package in libc6 libgcc-s1 libpng16-16 libjpeg62-turbo libfreetype6 zlib1g libasound2 libsndfile1; do
  check "Depends holds $package, found by dpkg-shlibdeps" grep -qw "$package (>=" <<<"$(field Depends)"
done
check "the description has a summary and a long text" test "$(field Description | wc -l)" -ge 5

# The desktop entry.
desktop=$work/root/usr/share/applications/tarvik.desktop
check "the desktop entry is valid" desktop-file-validate "$desktop"
check "the desktop entry is in AudioVideo;Audio;" grep -qx 'Categories=AudioVideo;Audio;' "$desktop"
check "the desktop entry starts the installed standalone" grep -qx 'Exec=tarvik' "$desktop"
check "the desktop entry's icon is in the package" grep -qx 'Icon=tarvik' "$desktop"

# The binaries: stripped, for the package's architecture, and the plug-ins export their entry
# points (read with readelf, which reads every architecture's ELF files).
vst3_binary=usr/lib/vst3/Tarvik.vst3/Contents/$vst3_folder/Tarvik.so
for binary in usr/bin/tarvik usr/bin/tarvik-render usr/lib/lv2/Tarvik.lv2/libTarvik.so "$vst3_binary"; do
  check "$binary is stripped" bash -c "file -b '$work/root/$binary' | grep -q ', stripped'"
done
exports() { readelf -W --dyn-syms "$1" | awk '$7 != "UND" { print $8 }' | grep -qx "$2"; }
check "the VST3 exports GetPluginFactory" exports "$work/root/$vst3_binary" GetPluginFactory
check "the LV2 exports lv2_descriptor" exports "$work/root/usr/lib/lv2/Tarvik.lv2/libTarvik.so" lv2_descriptor

# Every ELF file is for the package's architecture and its LOAD segments are aligned for every
# page size the architecture's kernels use.
loads_aligned() { # ELF file, smallest alignment
  local alignment count=0
  while read -r alignment; do
    count=$((count + 1))
    ((alignment >= $2)) || { echo "a LOAD segment is aligned to $alignment"; return 1; }
  done < <(readelf -lW "$1" | awk '$1 == "LOAD" { print $NF }')
  ((count > 0)) || { echo "no LOAD segment"; return 1; }
}
elf_files=$(cd "$work/root" && find . -type f -exec file {} + | grep ': *ELF ' | cut -d: -f1 | LC_ALL=C sort)
check "the package holds the four binaries as ELF files" test "$(wc -l <<<"$elf_files")" -eq 4
for binary in $elf_files; do
  check "$binary is an ELF file for $machine" bash -c "file -b '$work/root/$binary' | grep -q ', $machine,'"
  check "$binary's LOAD segments are aligned to at least $load_alignment bytes" loads_aligned "$work/root/$binary" "$load_alignment"
done
check "the LV2 manifest names its binary" grep -q 'lv2:binary <libTarvik.so>' "$work/root/usr/lib/lv2/Tarvik.lv2/manifest.ttl"
check "the LV2 manifest declares the factory presets, not the framework's unlabelled one" \
  bash -c "grep -q 'rdfs:seeAlso <presets.ttl>' '$work/root/usr/lib/lv2/Tarvik.lv2/manifest.ttl' && ! grep -q 'rdfs:label \"\"' '$work/root/usr/lib/lv2/Tarvik.lv2/manifest.ttl'"
check "the VST3 presets name the audio module" \
  bash -c "for f in '$work/root/usr/share/vst3/presets/Quillfen/Tarvik/'*.vstpreset; do [[ \$(head -c 4 \"\$f\") == VST3 && \$(head -c 40 \"\$f\" | tail -c 32) == ABCDEF019182FAEB4D616E7541776867 ]] || exit 1; done"
check "moduleinfo.json names the audio module" grep -q '"ABCDEF019182FAEB4D616E7541776867"' "$work/root/usr/lib/vst3/Tarvik.vst3/Contents/Resources/moduleinfo.json"

# Compressed documents.
for page in tarvik-render tarvik; do
  check "man page $page.1 is gzipped and renders without warnings" \
    bash -c "gzip -t '$work/root/usr/share/man/man1/$page.1.gz' && ! MANWIDTH=80 man --warnings -l '$work/root/usr/share/man/man1/$page.1.gz' 2>&1 >/dev/null | grep -q ."
done
check "the changelog is a Debian changelog for this version" \
  bash -c "equals() { [[ \$1 == \$2 ]]; }; zcat '$work/root/usr/share/doc/tarvik/changelog.gz' >'$work/changelog' && equals \"\$(dpkg-parsechangelog -l '$work/changelog' -S Version)\" 1.0.0"
check "the copyright file is in the machine-readable format" \
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$work/root/usr/share/doc/tarvik/copyright"
check "the copyright file parses as DEP-5, each licence with its text, ours GPL-3+" \
  "$(dirname "$0")/check-copyright.py" "$work/root/usr/share/doc/tarvik/copyright"
for package in fontconfig-config fonts-dejavu-core; do
  check "Depends holds $package, which the editor's text needs" grep -qw "$package" <<<"$(field Depends)"
done

# The icons: square PNGs of the size their folder names.
for size in 48 256; do
  check "the ${size}x${size} icon is a ${size} x ${size} PNG" \
    bash -c "file -b '$work/root/usr/share/icons/hicolor/${size}x${size}/apps/tarvik.png' | grep -q 'PNG image data, $size x $size, 8-bit/color RGBA'"
done

echo "contents: $passed passed, $failed failed"
((failed == 0))
