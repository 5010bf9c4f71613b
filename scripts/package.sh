#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian packages datatransfer-silc (programs, plug-in, service), libkestrova-xml1 (the XML engine) and
# datatransfer-silc-dev (host SDK) with CPack from a build for the /usr prefix, and checks them with lintian,
# which must report no errors or warnings (its informational tags are shown too).
# Usage: scripts/package.sh [build-dir]; the .deb files are left in the build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dpkg-dev file lintian
build=${1:-build-package}
# Debian's hardening flags, as a package built by the distribution gets them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DKSS_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" --target installable
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log) || { cat "$build/cpack.log"; exit 1; }
debs=("$build"/*.deb)
for deb in "${debs[@]}"; do echo "package: $deb"; done
lintian --fail-on error,warning --display-info "${debs[@]}"
