#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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

source "$(dirname "$0")/lib/install-packages.sh"
install_packages setup-windows "${packages[@]}"
