#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The local server raises its descriptor limit to the hard limit at start, and says when that limit leaves less
# room than --max-connections asks for, taking only what it leaves.
# Usage: descriptor_limit_test.sh silc-local-server
set -uo pipefail
server=$1
. "$(dirname "$0")/../../tests/loopback.sh"

# start NAME ULIMIT-OPTIONS [SERVER-OPTION...]: the server under those limits; its PID in $pid.
start() {
  local name=$1 limits=$2
  shift 2
  (ulimit $limits && exec "$server" --port 0 --ready-file "$work/$name.port" --public-key "$work/key.pub" \
    --private-key "$work/key.prv" "$@") >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do
    [ -s "$work/$name.port" ] && return
    sleep 0.05
  done
  echo "FAIL: the server $name did not start"
  cat "$work/$name.err"
  exit 1
}

hard=$(ulimit -Hn)

# A soft limit below the hard one is raised to it; nothing is capped that fits.
start raised "-Sn 64" --max-connections 40
read -r soft_now hard_now < <(awk '/^Max open files/ { print $4, $5 }' "/proc/$pid/limits")
[ "$soft_now" = "$hard_now" ] || fail "the soft descriptor limit stayed $soft_now under a hard limit of $hard_now"
grep -q "capped" "$work/raised.err" && fail "a limit that fits was said to be capped: $(cat "$work/raised.err")"

# A hard limit of 64 leaves room for 48 connections besides the server's own descriptors: that is said, once.
if [ "$hard" = unlimited ] || [ "$hard" -ge 64 ]; then
  start capped "-n 64" --max-connections 500
  if [ "$(grep -c "max-connections 500 is capped at 48: the descriptor limit (RLIMIT_NOFILE) is 64" \
    "$work/capped.err")" != 1 ]; then
    fail "the cap was not said once: $(cat "$work/capped.err")"
  fi
fi

[ "$failures" -eq 0 ] && echo "descriptor limit: ok"
exit "$failures"
