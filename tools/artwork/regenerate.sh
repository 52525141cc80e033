#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Rebuilds the artwork generator on its own (no framework needed) and rewrites the committed
# pictures in resources/artwork/, plus a contact sheet for review.
#   tools/artwork/regenerate.sh [contact-sheet.png]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build/artwork-gen"
sheet="${1:-$here/contact-sheet.png}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel
mkdir -p "$root/resources/artwork"
"$build/tarvik-artwork" --out "$root/resources/artwork" --contact-sheet "$sheet"
