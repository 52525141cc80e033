#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-build-log.sh LOG: fails when the build step of a `cmake --workflow` log printed a warning
# (compiler or linker). Only what the build step printed counts: test output may quote warnings.
# ccache replays a cached compile's warnings, so a build from a clean clone shows them all.
set -euo pipefail
log=${1:?usage: check-build-log.sh LOG}

build_output=$(awk '/^Executing workflow step .*: build preset/ { inside = 1; next }
                    /^Executing workflow step / { inside = 0 }
                    inside' "$log")
if warnings=$(grep -n 'warning:' <<<"$build_output"); then
  head -n 20 <<<"$warnings" >&2
  echo "check-build-log: the build printed $(wc -l <<<"$warnings") warning line(s); the first are above" >&2
  exit 1
fi
echo "check-build-log: the build printed no warning"
