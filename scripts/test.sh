#!/usr/bin/env bash
# Sets up, builds, and runs the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --workflow --preset test
