#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# `cmake --install` of the build tree into a staging directory and a prefix of its own: every file lands under
# that prefix, none is a test, bench or fuzz target, the demo exchange runs from the installed programs, and the
# example host exchange builds against the SDK there and exchanges chunks.
# Usage: install_test.sh BUILD-DIR DEMO-SCRIPT EXAMPLE-SCRIPT
set -uo pipefail
build=$1 demo=$2 example=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=/opt/kss-install-test
DESTDIR="$work/stage" cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
outside=$(find "$work/stage" -type f -not -path "$work/stage$prefix/*")
[ -z "$outside" ] || { echo "FAIL: installed outside the prefix $prefix:"; echo "$outside"; exit 1; }
if find "$work/stage" -type f | grep -Ei '(test|bench|fuzz)[^/]*$'; then echo "FAIL: installs the files above"; exit 1; fi
"$demo" "$work/stage$prefix" >"$work/demo.out" 2>&1 || { cat "$work/demo.out"; echo "FAIL: the installed demo"; exit 1; }
grep -q '^chunk .*from="==clientID=="' "$work/demo.out" || { cat "$work/demo.out"; echo "FAIL: no chunk came back"; exit 1; }
"$example" "$work/stage$prefix" >"$work/example.out" 2>&1 || { cat "$work/example.out"; echo "FAIL: the example exchange"; exit 1; }
echo "ok: installed under $prefix, the demo exchange and the SDK's example exchange run from there"
