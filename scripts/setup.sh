#!/usr/bin/env bash
# Installs the Debian packages the build, tests and tools need; quick when all are present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache juce-modules-source
  libflac-dev libogg-dev libvorbis-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev libfuzzer-14-dev
  xvfb xauth libx11-dev valgrind lilv-utils
  # artwork generator
  libpng-dev libcairo2-dev fonts-dejavu-core
  # the Debian package and its checks
  dpkg-dev file lintian desktop-file-utils man-db debootstrap
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
