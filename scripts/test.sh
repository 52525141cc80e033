#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds, and runs the test suite. A build that prints a warning fails: the framework's
# sources are quieted of the one false positive GCC reports in them, so a warning is ours.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
source scripts/lib/source-date-epoch.sh   # the times inside the binaries and the archives are the commit's
mkdir -p build
log=build/test-workflow.log
cmake --workflow --preset test 2>&1 | tee "$log"
bash scripts/check-build-log.sh "$log"
