# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the setup scripts. install_packages NAME PACKAGE... installs those of the Debian
# packages that are missing, without questions (CI has no stdin), refreshing the package lists
# only when an install fails without them; quick when all are present.
# A caller may define preseed_missing, which is run with the missing packages before installing.
install_packages() {
  local name=$1
  shift
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done

  if ((${#missing[@]} == 0)); then
    echo "$name: all $# packages present"
    return 0
  fi

  echo "$name: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  if declare -F preseed_missing >/dev/null; then preseed_missing "${missing[@]}"; fi
  # sudo resets the environment, so the frontend goes through env. Another apt (an upgrade, a
  # second setup script) may hold the lock: wait for it rather than fail.
  local apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
  if ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
    "${apt[@]}" update
    "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
  fi
}
