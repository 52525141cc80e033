#!/usr/bin/env bash
# Installs the Debian packages the build, tests and tools need; quick when all are present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache juce-modules-source
  libflac-dev libogg-dev libvorbis-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the Windows build's libpng subset, tested natively against libpng
  libstb-dev
  clang-14 libclang-rt-14-dev libfuzzer-14-dev
  xvfb xauth libx11-dev valgrind lilv-utils liblilv-dev lv2-dev
  # the standalone's JACK support (headers) and its live tests (a JACK server and its tools)
  libjack-jackd2-dev jackd2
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
# jackd2 asks whether to allow realtime scheduling; answer it (no: the tests run without it,
# and a user who plays live can change it with dpkg-reconfigure jackd2).
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
# sudo resets the environment, so the frontend goes through env.
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
if ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
fi
