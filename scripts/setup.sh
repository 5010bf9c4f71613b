#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs, from Debian's packages, whatever the build, the tests and the fuzz targets need and is missing, and
# the further packages named as arguments (scripts/package.sh names what packaging needs).
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev help2man
          libtinyxml-dev libssl-dev libc-ares-dev libidn-dev zlib1g-dev libsystemd-dev libgtest-dev libgmock-dev locales "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
