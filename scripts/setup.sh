#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, tests and tools need; quick when all are present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache juce-modules-source
  libflac-dev libogg-dev libvorbis-dev
  # the renderer's audio input
  libsndfile1-dev
  # the renderer's streamed WAV read back by other programs
  sox ffmpeg
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the Windows build's libpng subset, tested natively against libpng
  libstb-dev
  clang-14 libclang-rt-14-dev libfuzzer-14-dev
  xvfb xauth libx11-dev libxtst-dev valgrind lilv-utils liblilv-dev lv2-dev
  # the LV2 in the LV2 hosts Debian ships (lv2apply is in lilv-utils; ffmpeg also makes the input)
  lv2file ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-bad python3
  # the standalone's JACK support (headers) and its live tests (a JACK server and its tools)
  libjack-jackd2-dev jackd2
  # the standalone's endings test drives its window with the pointer
  xdotool
  # the live test under load: a CPU hog
  stress-ng
  # Debian's DAW, run headless (ardour7-lua) by the Ardour test
  ardour
  # artwork generator
  libpng-dev libcairo2-dev fonts-dejavu-core
  # the Debian package and its checks
  dpkg-dev file lintian desktop-file-utils man-db debootstrap python3-debian
  # reproducibility: two builds compared, and what differs shown
  diffoscope-minimal
  # the clean-root check's screenshots of the standalone (xwd; xwininfo)
  x11-apps x11-utils
)

# jackd2 asks whether to allow realtime scheduling; answer it (no: the tests run without it,
# and a user who plays live can change it with dpkg-reconfigure jackd2).
preseed_missing() {
  if [[ " $* " == *" jackd2 "* ]]; then
    echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
  fi
}

source "$(dirname "$0")/lib/install-packages.sh"
install_packages setup "${packages[@]}"
