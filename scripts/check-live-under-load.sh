#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The live test once more while a nice'd CPU hog (stress-ng, one worker) keeps a core busy, as a
# browser or a build would on a contributor's machine. It must pass, through retakes where a take
# saw an xrun; the takes each check used are listed at the end. The hog stops with the test, and
# after 10 minutes at the latest.
#   bash scripts/check-live-under-load.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
standalone=$build/Tarvik_artefacts/Release/Standalone/Tarvik
rig=$build/tests/live/tarvik-live-rig
[[ -x $standalone && -x $rig ]] || { echo "check-live-under-load: build $standalone and $rig first"; exit 1; }
command -v stress-ng >/dev/null || { echo "check-live-under-load: no stress-ng (bash scripts/setup.sh installs it)"; exit 1; }

log=$(mktemp)
nice -n 19 stress-ng --cpu 1 --timeout 600s --quiet &
hog=$!
trap 'kill "$hog" 2>/dev/null || true; wait "$hog" 2>/dev/null || true; rm -f "$log"' EXIT

start=$SECONDS
rc=0
bash tests/live/live-test.sh "$standalone" "$rig" 2>&1 | tee "$log" || rc=$?
echo "== under load ($(nproc) cores, one busy with a nice'd hog): $((SECONDS - start)) s, exit $rc; takes used:"
grep -E '^(bypass|effect|FAIL):|take [0-9]+ of at most' "$log" | sed 's/^/  /' || true
exit "$rc"
