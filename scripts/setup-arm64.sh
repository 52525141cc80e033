#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the arm64 cross-build and its tests need, beside scripts/setup.sh's packages:
# - the build machine's packages: Debian's cross-compiler (crossbuild-essential-arm64, whose C
#   and C++ libraries are Architecture: all packages under /usr/aarch64-linux-gnu) and
#   qemu-user-static, which runs the programs the build makes;
# - a private sysroot of Debian's arm64 libraries (build/arm64-sysroot, or $TARVIK_ARM64_SYSROOT):
#   the packages are fetched by apt with a package list of its own, for arm64 only, and unpacked
#   with dpkg-deb -x. Nothing arm64 is installed on the host and its dpkg database, its
#   architecture list and apt's own package lists stay as they were (installing libc6-dev:arm64
#   would make apt move the host's linux-libc-dev to the same version as the arm64 one).
# Quick when everything is present: the sysroot is rebuilt only when its package list changes.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/install-packages.sh
install_packages setup-arm64 crossbuild-essential-arm64 qemu-user-static

# What the arm64 build links and the emulator runs: the libraries, their headers, pkg-config
# files and the shlibs/symbols files that dpkg-shlibdeps reads for the package's Depends.
packages=(
  # the C and C++ runtimes the arm64 programs run on under the emulator
  libc6 libgcc-s1 libstdc++6
  # the framework: pictures, fonts, audio devices; the X11 and JACK headers (both libraries are
  # opened at run time, not linked)
  libpng16-16 libpng-dev zlib1g zlib1g-dev libjpeg62-turbo libjpeg62-turbo-dev
  libfreetype6 libfreetype-dev libbrotli1 libbrotli-dev libasound2 libasound2-dev
  libx11-dev x11proto-dev libxext-dev libxrandr-dev libxinerama-dev libxrender-dev libxcursor-dev
  libxfixes-dev libxcomposite-dev libjack-jackd2-dev
  # the renderer's audio input and the framework's codecs in the hosting build
  libsndfile1 libsndfile1-dev libflac12 libflac-dev libogg0 libogg-dev libvorbis0a libvorbisenc2
  libvorbisfile3 libvorbis-dev libopus0 libopus-dev libmpg123-0 libmpg123-dev libmp3lame0
)

sysroot=${TARVIK_ARM64_SYSROOT:-$PWD/build/arm64-sysroot}
wanted="${packages[*]}"
if [[ -f $sysroot/.packages && $(<"$sysroot/.packages") == "$wanted" ]]; then
  echo "setup-arm64: sysroot $sysroot present"
  exit 0
fi

echo "setup-arm64: fetching ${#packages[@]} arm64 packages into $sysroot"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt with state, lists and cache of its own, arm64 only; the sources and keys are the host's.
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs" "$work/control"
touch "$work/status"
apt=(apt-get -q -o APT::Architecture=arm64 -o APT::Architectures::=arm64
     -o Dir::State::Lists="$work/lists" -o Dir::State::status="$work/status" -o Dir::Cache="$work/cache"
     -o Debug::NoLocking=true)
"${apt[@]}" update >"$work/update.log" 2>&1 || { cat "$work/update.log"; exit 1; }
(cd "$work/debs" && "${apt[@]}" download "${packages[@]/%/:arm64}" >"$work/download.log" 2>&1) \
  || { cat "$work/download.log"; exit 1; }

rm -rf "$sysroot"
mkdir -p "$sysroot/DEBIAN"
for deb in "$work"/debs/*.deb; do
  dpkg-deb -x "$deb" "$sysroot"
  # Each library package's symbols and shlibs go into the sysroot's DEBIAN folder: dpkg-shlibdeps
  # reads them there for a library found under it (dpkg-shlibdeps -l), as for a package being built.
  control=$work/control/$(basename "$deb")
  dpkg-deb -e "$deb" "$control"
  for file in symbols shlibs; do
    if [[ -f $control/$file ]]; then cat "$control/$file" >>"$sysroot/DEBIAN/$file"; fi
  done
  dpkg-deb -f "$deb" Package Version | sed 's/^[^:]*: //' | paste -sd' ' >>"$sysroot/versions"
done
# Links to absolute paths (libz.so -> /lib/aarch64-linux-gnu/libz.so.1.2.13) point into the sysroot.
find "$sysroot" -type l -lname '/*' | while read -r link; do
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$(readlink "$link")")" "$link"
done
# Static archives, documentation and translations are of no use here.
find "$sysroot" -name '*.a' -delete
rm -rf "$sysroot/usr/share/doc" "$sysroot/usr/share/man" "$sysroot/usr/share/locale"
echo "$wanted" >"$sysroot/.packages"
echo "setup-arm64: sysroot $sysroot: $(find "$work/debs" -name "*.deb" | wc -l) packages, $(du -sh "$sysroot" | cut -f1)"
