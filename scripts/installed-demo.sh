#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the exchange of scripts/demo-exchange.sh with the programs and the plug-in installed under PREFIX (by
# `cmake --install`, or the package's files), after checking that each of them finds every shared library it
# needs and takes the XML library from the same tree.
# Usage: scripts/installed-demo.sh PREFIX   (e.g. /usr, or ROOT/usr for a package unpacked into ROOT)
set -euo pipefail
prefix=$(cd "$1" && pwd)
module=$(find "$prefix/lib" -path '*/kestrova/plugins/DataTransfer_SILC.so' -print -quit)
[ -n "$module" ] || { echo "installed-demo: no plug-in in $prefix/lib/*/kestrova/plugins"; exit 1; }
for file in "$prefix/bin/kss-host" "$prefix/bin/silc-client" "$prefix/bin/silc-local-server" "$module"; do
  libraries=$(ldd "$file")
  if grep -q 'not found' <<<"$libraries"; then
    echo "installed-demo: $file misses shared libraries:"
    grep 'not found' <<<"$libraries"
    exit 1
  fi
  xml=$(awk '/libkestrova-xml/ {print $3}' <<<"$libraries")
  if [ -n "$xml" ] && [[ "$(realpath "$xml")" != "$(realpath "$prefix")"/* ]]; then
    echo "installed-demo: $file takes the XML library from $xml, outside $prefix"
    exit 1
  fi
  echo "installed-demo: $file finds its libraries${xml:+ (XML library $xml)}"
done
exec "$(dirname "$0")/demo-exchange.sh" "$prefix/bin/kss-host" "$module" "$prefix/bin/silc-local-server"
