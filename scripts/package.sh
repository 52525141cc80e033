#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the release and the Debian package, build/package/tarvik_1.0.0_amd64.deb, then checks
# what it holds (tests/package/contents.sh) and runs lintian on it, which must report no error
# and no warning (its full report: build/package/lintian.txt).
#   bash scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
source scripts/lib/source-date-epoch.sh   # the times inside the binaries and the archives are the commit's

deb=build/package/tarvik_1.0.0_amd64.deb
rm -f "$deb"
cmake --workflow --preset package
bash tests/package/contents.sh "$deb"

report=build/package/lintian.txt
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
