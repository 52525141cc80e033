#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The copyright check itself: it passes the package's copyright file and refuses each of a table
# of damaged copies of it, naming the fault.
#   copyright-check-catches.sh CHECK_SCRIPT COPYRIGHT
set -uo pipefail
check=$1 copyright=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$check" "$copyright" || { echo "FAIL: the package's copyright file was refused"; exit 1; }

failed=0
# description | sed program that damages the file | what the report must say
while IFS='|' read -r description damage expected; do
  sed -e "$damage" "$copyright" >"$work/copyright"
  if out=$("$check" "$work/copyright"); then
    echo "FAIL: $description: the check passed"; failed=1
  elif ! grep -qF "$expected" <<<"$out"; then
    echo "FAIL: $description: the report does not say '$expected': $out"; failed=1
  else
    echo "PASS: $description"
  fi
done <<'TABLE'
no Format line, so not machine-readable|/^Format: /d|not a machine-readable copyright file
our files under another licence|0,/^License: GPL-3+$/s//License: Quillfen/|Files: * is under Quillfen, not GPL-3+
a licence named without its text|/^ Permission to use, copy, modify/,/^$/{/^$/!d}|licence ISC has no text
a licence text nobody uses|$a\\nLicense: MIT\n Permission granted.|License paragraph MIT is used by no Files paragraph
the GPL not pointing to the common licences|s#/usr/share/common-licenses/GPL-3#the GNU website#|does not point to its text
a Files paragraph without Copyright|0,/^Copyright: 2026 Quillfen$/{/^Copyright: 2026 Quillfen$/d}|missing Copyright
TABLE
exit "$failed"
