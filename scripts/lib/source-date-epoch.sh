# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that build artefacts. Unless the caller set it, SOURCE_DATE_EPOCH is the
# last commit's date, so that the times written into the artefacts (the compiler's __DATE__ and
# __TIME__, the members of the .deb and the zip) are the commit's and not the build's: the same
# commit then builds the same bytes (https://reproducible-builds.org/specs/source-date-epoch/).
if [[ -z ${SOURCE_DATE_EPOCH:-} ]] && git -C "$(dirname "${BASH_SOURCE[0]}")" rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git -C "$(dirname "${BASH_SOURCE[0]}")" log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi
