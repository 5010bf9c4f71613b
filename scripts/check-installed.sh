#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks the Debian packages that scripts/package.sh left in BUILD-DIR as installed: what they hold, depend on and
# are licensed under, the demo exchange from the installed programs and plug-in, the example hosts built against
# the installed SDK (list-faces with the CMake package and with pkg-config, exchange with the CMake package alone,
# two of them exchanging chunks through the installed silc-local-server), and the systemd unit.
# As root, when no file of the packages belongs to anything else, they are installed with dpkg -i (again, when
# a previous run installed them); when they were not installed before, they are purged at the end, which must
# remove the service's state directory. Otherwise, or with --unpack, they are unpacked into a fresh temporary
# root and used from there without being installed.
# Usage: scripts/check-installed.sh [--unpack] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
unpack=no
if [ "${1:-}" = --unpack ]; then
  unpack=yes
  shift
fi
build=${1:-build-package}
step() { echo "check-installed: $*"; }
fail() { echo "check-installed: FAILED: $*"; exit 1; }
packages=(datatransfer-silc libkestrova-xml1 datatransfer-silc-dev)
debs=()
for package in "${packages[@]}"; do
  deb=$(find "$build" -maxdepth 1 -name "${package}_*.deb" -print -quit)
  [ -n "$deb" ] || fail "no ${package}_*.deb in $build; scripts/package.sh $build makes the packages"
  debs+=("$deb")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

step "the packages hold no tests, benches or fuzz targets"
contents=$(for deb in "${debs[@]}"; do dpkg-deb -c "$deb"; done | awk '{print $6}')
if grep -Ei '(test|bench|fuzz)[^/]*$' <<<"$contents" | grep -v '\.h$'; then fail "test, bench or fuzz files above"; fi

step "Depends name the run-time libraries only, all installed here, and this version of the XML library's package"
version=$(dpkg-deb -f "${debs[0]}" Version)
for deb in "${debs[0]}" "${debs[1]}"; do
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "  $(dpkg-deb -f "$deb" Package): $depends"
  if grep -q -- '-dev' <<<"$depends"; then fail "Depends names a development package"; fi
  for name in $(sed 's/([^)]*)//g; s/,/ /g' <<<"$depends"); do
    [ "$name" = libkestrova-xml1 ] || installed "$name" || fail "$name is not installed"
  done
done
depends=$(dpkg-deb -f "${debs[0]}" Depends)
for library in "libkestrova-xml1 (= $version)" libtinyxml libssl3 libc-ares2 libidn12 libsystemd0 zlib1g; do
  grep -qF "$library" <<<"$depends" || fail "Depends of datatransfer-silc lacks $library"
done

# Files of the packages that exist on this machine and belong to no version of them.
foreign_files() {
  local path owner
  while read -r path; do
    [ -f "$path" ] || continue
    owner=$(dpkg-query -S "$path" 2>/dev/null | cut -d: -f1) || true
    case " ${packages[*]} " in *" $owner "*) ;; *) echo "$path" ;; esac
  done < <(sed -n 's|^\./|/|p' <<<"$contents")
}
purge=no
if [ "$unpack" = no ] && [ "$(id -u)" -eq 0 ] && [ -z "$(foreign_files)" ]; then
  installed datatransfer-silc || purge=yes
  step "installing with dpkg -i"
  dpkg --force-confdef --force-confold -i "${debs[@]}" >/dev/null
  root=""
else
  root="$work/root"
  step "unpacking into the fresh root $root (asked for, not root, or files of the packages belong to something else)"
  for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
fi
prefix="$root/usr"

step "each package carries the Apache License 2.0 in its copyright file"
for package in "${packages[@]}"; do
  copyright="$prefix/share/doc/$package/copyright"
  grep -qx 'License: Apache-2.0' "$copyright" || fail "$copyright does not grant the Apache-2.0 licence"
done

step "the installed silc-local-server and two installed kss-host exchange a chunk through the installed plug-in"
scripts/installed-demo.sh "$prefix" >"$work/demo.out" 2>&1 || { cat "$work/demo.out"; fail "the installed demo"; }
grep '^installed-demo:' "$work/demo.out"
grep -q '^chunk .*from="==clientID=="' "$work/demo.out" || { cat "$work/demo.out"; fail "no chunk came back"; }

step "the example host list-faces builds against the installed SDK with CMake, loads the installed plug-in"
cmake -S examples/list-faces -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" >/dev/null
cmake --build "$work/example" >/dev/null
"$work/example/list-faces" | tee "$work/faces.out"
grep -q 'KIDataTransfer1' "$work/faces.out" || fail "the plug-in lists no KIDataTransfer1 face"

step "the pkg-config files name the plain /usr prefix; list-faces builds with them too"
pc_dir=$(dirname "$(find "$prefix/lib" -name kestrova.pc -print -quit)")
# Unpacked, the files still name /usr: the prefix is pointed at the root.
pc() { PKG_CONFIG_PATH="$pc_dir" pkg-config --define-variable=prefix="$prefix" "$@"; }
for module in kestrova kestrova-xml; do
  [ "$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=includedir "$module")" = /usr/include ] ||
    fail "$module.pc does not name /usr/include"
done
plugin_dir=$(pc --variable=plugindir kestrova)
# shellcheck disable=SC2046 # the flags are separate words
g++ -Wall -Wextra -Werror -DKESTROVA_PLUGIN_DIR="\"$plugin_dir\"" examples/list-faces/list_faces.cpp \
  -o "$work/list-faces-pc" $(pc --cflags --libs kestrova)
"$work/list-faces-pc" | grep -q 'KIDataTransfer1' || fail "the pkg-config build lists no KIDataTransfer1 face"

step "the example host exchange, from the SDK's documentation, sends and receives chunks"
scripts/example-exchange.sh "$prefix" || fail "the example exchange"

unit="$root/lib/systemd/system/silc-local-server.service"
if command -v systemd-analyze >/dev/null; then
  step "systemd-analyze verify $unit"
  if [ -z "$root" ]; then
    systemd-analyze verify "$unit"
  else
    # Unpacked, the unit's programs live under the root; the copy that is verified points there.
    sed "s|/usr/bin/|$prefix/bin/|g" "$unit" >"$work/silc-local-server.service"
    systemd-analyze verify --man=no "$work/silc-local-server.service"
  fi
else
  step "systemd-analyze is not available; the unit is not verified"
fi

if [ "$purge" = yes ]; then
  state=/var/lib/silc-local-server private=/var/lib/private/silc-local-server
  if [ -e "$state" ] || [ -e "$private" ]; then
    step "not purged: $state already exists, and may hold the keys of a server in use"
  else
    step "dpkg --purge removes the packages and the service's state directory (here one made as systemd makes it)"
    mkdir -p -m 0700 "$private"
    echo "not a key" >"$private/silc-local-server.prv"
    ln -s private/silc-local-server "$state"
    dpkg --purge "${packages[@]}" >/dev/null
    for package in "${packages[@]}"; do ! installed "$package" || fail "$package is still installed"; done
    [ ! -e "$private" ] && [ ! -L "$state" ] || fail "the state directory survived the purge"
  fi
fi
step "all checks passed"
