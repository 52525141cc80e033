#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The SPDX check itself: it passes a tree whose sources carry the line (after a shebang too) and
# names the one new file that lacks it.
#   spdx-check-catches.sh CHECK_SCRIPT
set -euo pipefail
check=$(realpath "$1")
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cd "$tree"
git init -q .
printf '// SPDX-License-Identifier: GPL-3.0-or-later\nint a;\n' >good.cpp
printf '#!/bin/sh\n# SPDX-License-Identifier: GPL-3.0-or-later\ntrue\n' >good.sh
printf "# SPDX-License-Identifier: GPL-3.0-or-later\ncmake_minimum_required(VERSION 3.22)\n" >CMakeLists.txt
printf 'not code\n' >notes.md
git add -A

bash "$check" . || { echo "FAIL: a tree with every line present was refused"; exit 1; }

printf '// a new file without the line\nint b;\n' >new.h # untracked, as a file not yet added is
if out=$(bash "$check" .); then
  echo "FAIL: new.h lacks the line but the check passed"
  exit 1
fi
grep -q '^no SPDX-License-Identifier line: new.h$' <<<"$out" || { echo "FAIL: the report does not name new.h: $out"; exit 1; }
echo "PASS: the check names new.h"
