#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the example host exchange from the copy the SDK installs under PREFIX (share/doc/.../examples/exchange)
# with CMake against that SDK alone (CMAKE_PREFIX_PATH=PREFIX), checks that it takes the XML library from PREFIX,
# and runs two of them through PREFIX's silc-local-server on a free loopback port with PREFIX's plug-in: each
# sends a chunk and prints the other's. Every process started here is stopped by its PID.
# Usage: scripts/example-exchange.sh PREFIX   (CXXFLAGS, when set, are added to the example's compiler flags)
set -uo pipefail
prefix=$(cd "$1" && pwd) || exit 1
server_bin="$prefix/bin/silc-local-server"
. "$(dirname "$0")/../tests/loopback.sh"
say() { echo "example-exchange: $*"; }
fatal() { fail "$*"; exit 1; }
source_dir="$prefix/share/doc/datatransfer-silc-dev/examples/exchange"
[ -f "$source_dir/CMakeLists.txt" ] || fatal "no example in $source_dir"
module=$(find "$prefix/lib" -path '*/kestrova/plugins/DataTransfer_SILC.so' -print -quit)
[ -n "$module" ] || fatal "no plug-in in $prefix/lib/*/kestrova/plugins"

say "building $source_dir against the SDK under $prefix"
# Nothing but PREFIX is searched for the package: neither the system's prefixes nor CMake's package registry.
cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror ${CXXFLAGS:-}" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fatal "cmake could not configure the example"; }
package=$(sed -n 's/^Kestrova_DIR:PATH=//p' "$work/build/CMakeCache.txt")
[[ "$(realpath "$package")" == "$prefix"/* ]] || fatal "CMake found the SDK in $package, not under $prefix"
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fatal "the example does not build"; }
exchange="$work/build/exchange"
xml=$(ldd "$exchange" | awk '/libkestrova-xml/ {print $3}')
[[ "$(realpath "$xml")" == "$prefix"/* ]] ||
  fatal "exchange takes the XML library from ${xml:-nowhere}, not from $prefix"
say "built; it takes the XML library $xml"

start_server exchange
server="127.0.0.1:$port"
say "local SILC server $server_bin on $server"

# A joins first; B's chunk, sent when B joins, reaches A, and A's answer with its own chunk reaches B.
run() {
  "$exchange" "$module" --server "$server" --channel example-exchange --send "hello from $1" --count 1 --timeout 30 \
    --key-dir "$work/$1-keys" >"$work/$1.out" 2>"$work/$1.err"
}
run A &
a_pid=$!
pids+=("$a_pid")
wait_for "$work/A.out" '^Join: ' || { cat "$work/A.out" "$work/A.err"; fatal "A did not join"; }
run B || { status=$?; cat "$work/B.out" "$work/B.err"; fatal "B ended with $status"; }
wait "$a_pid" || { status=$?; cat "$work/A.out" "$work/A.err"; fatal "A ended with $status"; }
for pair in "A B" "B A"; do
  read -r at from <<<"$pair"
  grep -E "^chunk <chunk id=\"[^\"]+\" from=\"==[0-9A-F]+\">hello from $from</chunk>$" "$work/$at.out" ||
    { cat "$work/$at.out" "$work/$at.err"; fatal "$at did not print the chunk of $from"; }
done
say "two exchange hosts sent each other a chunk"
