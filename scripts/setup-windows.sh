#!/usr/bin/env bash
# Installs what the Windows cross-build and its Wine tests need, beside scripts/setup.sh's
# packages; quick when all are present. Kept apart because Wine alone is about 1.1 GB.
set -euo pipefail

packages=(
  # the cross-compiler (posix threads, which the framework needs), its tools, a static zlib,
  # and stb, which the build's libpng subset decodes and encodes with
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev libstb-dev
  # the installer
  nsis
  # running the Windows module and its test host
  wine wine64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "setup-windows: all ${#packages[@]} packages present"
  exit 0
fi

echo "setup-windows: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
if ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
fi
