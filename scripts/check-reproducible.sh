#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the release artefacts twice from the same commit and compares them byte for byte.
# The two builds run one after the other from two clean clones of HEAD at different paths; the
# first with a cold compiler cache of its own (a temporary CCACHE_DIR), the second with the usual
# cache. Each builds the Debian package, the arm64 Debian package (cross-built, each side with a
# copy of the arm64 sysroot at a path of its own) and, unless --deb-only, the Windows module, zip
# and installer. Every artefact is printed with its SHA-256 and "identical" or "differs"; for each
# difference diffoscope's report goes to build/reproducible/NAME.diffoscope.txt and its outline
# (which members and sections differ) is printed. Exit status 1 when anything differs.
#   bash scripts/check-reproducible.sh [--deb-only] [--warm] [--unset-epoch-on-one-side]
# --warm gives the first side the usual cache as well (quicker, for trying a cure; the cold cache
# is what shows that nothing depends on it). --unset-epoch-on-one-side builds the second side
# without SOURCE_DATE_EPOCH, to see the check fail. Uncommitted changes are not part of the
# comparison: the clones take the committed HEAD.
set -euo pipefail
cd "$(dirname "$0")/.."

windows=1 unset_epoch=0 cold=1
for argument; do
  case $argument in
    --deb-only) windows=0 ;;
    --warm) cold=0 ;;
    --unset-epoch-on-one-side) unset_epoch=1 ;;
    *) echo "usage: check-reproducible.sh [--deb-only] [--warm] [--unset-epoch-on-one-side]"; exit 2 ;;
  esac
done

bash scripts/setup.sh >/dev/null
bash scripts/setup-arm64.sh >/dev/null
if ((windows)); then bash scripts/setup-windows.sh >/dev/null; fi
source scripts/lib/source-date-epoch.sh

commit=$(git rev-parse HEAD)
reports=$PWD/build/reproducible
rm -rf "$reports" && mkdir -p "$reports"
work=$(mktemp -d /tmp/tarvik-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
start=$SECONDS

artefacts=(build/package/tarvik_1.0.0_amd64.deb build/package/tarvik_1.0.0_arm64.deb)
if ((windows)); then
  artefacts+=(build/windows/Tarvik_artefacts/Release/VST3/Tarvik.vst3/Contents/x86_64-win/Tarvik.vst3
              build/windows/Tarvik-1.0.0-windows-x64.zip
              build/windows/Tarvik-1.0.0-windows-x64-setup.exe)
fi

build_side() { # clone directory, log file, environment assignments for the build...
  local clone=$1 log=$2
  shift 2
  git clone --quiet --no-checkout "$PWD" "$clone"
  git -C "$clone" checkout --quiet --detach "$commit"
  (
    cd "$clone"
    # The package's build without the test suites, which the package does not contain.
    env "$@" cmake --preset release -DTARVIK_BUILD_TESTS=OFF
    env "$@" cmake --build --preset release
    env "$@" cpack --preset package
    env "$@" cmake --preset arm64
    env "$@" cmake --build --preset arm64
    env "$@" cpack --preset package-arm64
    if ((windows)); then
      env "$@" cmake --preset windows
      env "$@" cmake --build --preset windows --target Tarvik_Windows_Zip Tarvik_Windows_Installer
    fi
  ) >"$log" 2>&1 || { tail -n 30 "$log"; echo "check-reproducible: the build in $clone failed ($log)"; exit 1; }
}

first=$work/first/tarvik
second=$work/second-side-at-another-path/tarvik
mkdir -p "$(dirname "$first")" "$(dirname "$second")"

sysroot=${TARVIK_ARM64_SYSROOT:-$PWD/build/arm64-sysroot}
cp -a "$sysroot" "$work/first-arm64-sysroot"
cp -a "$sysroot" "$work/second-arm64-sysroot"
first_environment=(SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" TARVIK_ARM64_SYSROOT="$work/first-arm64-sysroot")
if ((cold)); then first_environment+=(CCACHE_DIR="$work/cold-ccache"); fi
echo "== first build: $first, $( ((cold)) && echo cold || echo the usual) compiler cache, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
build_side "$first" "$reports/first.log" "${first_environment[@]}"
echo "   $((SECONDS - start)) s"

second_environment=(SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" TARVIK_ARM64_SYSROOT="$work/second-arm64-sysroot")
if ((unset_epoch)); then second_environment=(-u SOURCE_DATE_EPOCH TARVIK_ARM64_SYSROOT="$work/second-arm64-sysroot"); fi
echo "== second build: $second, the usual compiler cache, ${second_environment[*]}"
build_side "$second" "$reports/second.log" "${second_environment[@]}"
echo "   $((SECONDS - start)) s"

echo "== the artefacts"
differing=0
for artefact in "${artefacts[@]}"; do
  a=$(sha256sum <"$first/$artefact" | cut -d' ' -f1)
  b=$(sha256sum <"$second/$artefact" | cut -d' ' -f1)
  if [[ $a == "$b" ]]; then
    printf '%-80s %s identical\n' "$artefact" "$a"
    continue
  fi
  differing=$((differing + 1))
  printf '%-80s %s differs\n%-80s %s\n' "$artefact" "$a" "" "$b"
  report=$reports/$(basename "$artefact").diffoscope.txt
  # The machine code itself is left out: disassembling two 25 MB binaries takes longer than
  # the builds, and a difference in it shows in the sections' hex dumps as well.
  timeout 1200 diffoscope --text "$report" --exclude-command '^objdump' \
    "$first/$artefact" "$second/$artefact" >/dev/null 2>&1 || true
  echo "   diffoscope ($report), where they differ:"
  grep -E '^[│ ]*[├└]── ' "$report" | head -n 40 | sed 's/^/   /' || true
done

echo "check-reproducible: ${#artefacts[@]} artefacts, $differing differ ($((SECONDS - start)) s)"
((differing == 0))
