#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks the Debian packages that scripts/package.sh left in BUILD-DIR as installed: what they hold and depend
# on, the demo exchange from the installed programs and plug-in, an example host built against the installed
# SDK (CMake package and pkg-config file), and the systemd unit.
# As root, when no file of the packages belongs to anything else, they are installed with dpkg -i (again, when
# a previous run installed them); otherwise, or with --unpack, they are unpacked into a fresh temporary root.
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
debs=("$build"/datatransfer-silc_*.deb "$build"/datatransfer-silc-dev_*.deb)
for deb in "${debs[@]}"; do [ -f "$deb" ] || fail "no $deb; scripts/package.sh $build makes the packages"; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

step "the packages hold no tests, benches or fuzz targets"
contents=$(for deb in "${debs[@]}"; do dpkg-deb -c "$deb"; done | awk '{print $6}')
if grep -Ei '(test|bench|fuzz)[^/]*$' <<<"$contents" | grep -v '\.h$'; then fail "test, bench or fuzz files above"; fi

step "Depends of datatransfer-silc name the run-time libraries only, all installed here"
depends=$(dpkg-deb -f "${debs[0]}" Depends)
echo "  Depends: $depends"
for library in libtinyxml libssl3 libc-ares2 libidn12 zlib1g; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library"
done
if grep -q -- '-dev' <<<"$depends"; then fail "Depends names a development package"; fi
for name in $(sed 's/([^)]*)//g; s/,/ /g' <<<"$depends"); do
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' || fail "$name is not installed"
done

# Files of the packages that exist on this machine and belong to no version of them.
foreign_files() {
  local path owner
  while read -r path; do
    [ -f "$path" ] || continue
    owner=$(dpkg-query -S "$path" 2>/dev/null | cut -d: -f1) || true
    case "$owner" in datatransfer-silc | datatransfer-silc-dev) ;; *) echo "$path" ;; esac
  done < <(sed -n 's|^\./|/|p' <<<"$contents")
}
if [ "$unpack" = no ] && [ "$(id -u)" -eq 0 ] && [ -z "$(foreign_files)" ]; then
  step "installing with dpkg -i"
  dpkg --force-confdef --force-confold -i "${debs[@]}" >/dev/null
  root=""
else
  root="$work/root"
  step "unpacking into the fresh root $root (asked for, not root, or files of the packages belong to something else)"
  for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
fi
prefix="$root/usr"

step "the installed silc-local-server and two installed kss-host exchange a chunk through the installed plug-in"
scripts/installed-demo.sh "$prefix" >"$work/demo.out" 2>&1 || { cat "$work/demo.out"; fail "the installed demo"; }
grep '^installed-demo:' "$work/demo.out"
grep -q '^chunk .*from="==clientID=="' "$work/demo.out" || { cat "$work/demo.out"; fail "no chunk came back"; }

step "the example host builds against the installed SDK with CMake, loads the installed plug-in, prints its faces"
cmake -S examples/list-faces -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" >/dev/null
cmake --build "$work/example" >/dev/null
"$work/example/list-faces" | tee "$work/faces.out"
grep -q 'KIDataTransfer1' "$work/faces.out" || fail "the plug-in lists no KIDataTransfer1 face"

step "the example host builds with the installed pkg-config file too"
pc_dir=$(dirname "$(find "$prefix/lib" -name kestrova.pc -print -quit)")
plugin_dir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=plugindir kestrova)
# shellcheck disable=SC2046 # the flags are separate words
g++ -Wall -Wextra -Werror -DKESTROVA_PLUGIN_DIR="\"$plugin_dir\"" examples/list-faces/list_faces.cpp \
  -o "$work/list-faces-pc" $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs kestrova)
"$work/list-faces-pc" | grep -q 'KIDataTransfer1' || fail "the pkg-config build lists no KIDataTransfer1 face"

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
step "all checks passed"
