#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the release and the Debian package, build/package/tarvik_1.0.0_amd64.deb, then checks
# what it holds (tests/package/contents.sh) and runs lintian on it, which must report no error
# and no warning (its full report: build/package/lintian.txt).
# With arm64, the same for Debian arm64, cross-built (build/arm64, see docs/arm64.md):
# build/package/tarvik_1.0.0_arm64.deb, lintian's report in build/package/lintian-arm64.txt.
#   bash scripts/package.sh [arm64]
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:-amd64}
bash scripts/setup.sh
case $arch in
  amd64) workflow=package report=build/package/lintian.txt ;;
  arm64) workflow=package-arm64 report=build/package/lintian-arm64.txt
         bash scripts/setup-arm64.sh ;;
  *) echo "usage: package.sh [arm64]"; exit 2 ;;
esac
source scripts/lib/source-date-epoch.sh   # the times inside the binaries and the archives are the commit's

deb=build/package/tarvik_1.0.0_$arch.deb
rm -f "$deb"
cmake --workflow --preset "$workflow"
bash tests/package/contents.sh "$deb" "$arch"

status=0
lintian --fail-on error,warning --pedantic --display-info "$deb" >"$report" 2>&1 || status=$?
count() { grep -c "^$1: " "$report" || true; }
echo "lintian: $(count E) errors, $(count W) warnings, $(count I) info, $(count P) pedantic ($report)"
grep -E '^[EWIP]: ' "$report" | awk '{print $1, $3}' | sort | uniq -c | sed 's/^/  /'
if ((status != 0)); then
  grep -E '^[EW]: ' "$report"
  exit "$status"
fi

echo "Package: $(pwd)/$deb ($(du -k "$deb" | cut -f1) KiB; installed $(dpkg-deb -f "$deb" Installed-Size) KiB)"
