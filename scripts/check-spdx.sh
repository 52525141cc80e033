#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source file of ours lacks its SPDX-License-Identifier line within its first three
# lines. Files that cannot carry a comment (pictures, JSON, fuzz seeds, Debian control texts) are
# covered by REUSE.toml instead.
#   check-spdx.sh [DIR]   DIR is a git work tree (default: this repository)
set -euo pipefail
dir=${1:-$(dirname "$0")/..}
cd "$dir"

is_source() {
  case $1 in
    *.cpp | *.h | *.c | *.sh | *.py | *.cmake | *.supp | *.desktop | *.nsi | *.map | *.1) return 0 ;;
    CMakeLists.txt | */CMakeLists.txt | .gitignore | */.gitignore | .ci/run) return 0 ;;
  esac
  return 1
}

missing=0 checked=0
while IFS= read -r -d '' f; do
  is_source "$f" || continue
  [[ -f $f ]] || continue
  checked=$((checked + 1))
  if ! head -n 3 -- "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    echo "no SPDX-License-Identifier line: $f"
    missing=$((missing + 1))
  fi
done < <(git ls-files -z --cached --others --exclude-standard)

if ((missing > 0)); then
  echo "$missing of $checked source files lack the line '// SPDX-License-Identifier: GPL-3.0-or-later' (or its comment form)"
  exit 1
fi
echo "all $checked source files carry their SPDX-License-Identifier line"
