#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Starts the local SILC server on a free loopback port and two hosts in one directory, which meet on the channel
# named after it. The first host echoes every chunk it receives; the second sends a chunk that names itself with
# the "==clientID==" placeholder and prints what comes back: the chunk travels both ways, and the placeholder
# shows the sender's identity at the first host and turns back into "==clientID==" at the second. Then both
# stop, and so does the server.
# Usage: scripts/demo-exchange.sh KSS-HOST MODULE SILC-LOCAL-SERVER (absolute paths)
set -euo pipefail
host=$1 module=$2 local_server=$3
demo=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$demo"
}
trap cleanup EXIT

# wait_for FILE PATTERN: until FILE holds a line matching PATTERN, for at most 20 seconds.
wait_for() {
  for _ in $(seq 400); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "demo: gave up waiting for '$2' in $1:"
  cat "$1"
  return 1
}

"$local_server" --port 0 --ready-file "$demo/port" --public-key "$demo/server.pub" \
  --private-key "$demo/server.prv" >/dev/null 2>"$demo/server.log" &
pids+=($!)
wait_for "$demo/port" '[0-9]'
server="127.0.0.1:$(cat "$demo/port")"
kind="{6B535300-0000-4000-8000-00000000C0DE}"
echo "<chunk id=\"$kind\" from=\"==clientID==\">hello from ==clientID==</chunk>" >"$demo/hello.xml"
echo "demo: local SILC server on $server; chunk to send: $(cat "$demo/hello.xml")"

cd "$demo"
"$host" --key-dir "$demo/echo-keys" --server "$server" --subscribe "$kind" --echo --count 1 --timeout 30 \
  "$module" >"$demo/echo.out" 2>&1 &
pids+=($!)
wait_for "$demo/echo.out" 'progress 1.0'
"$host" --key-dir "$demo/send-keys" --server "$server" --subscribe "$kind" --send "$demo/hello.xml" --count 1 \
  --timeout 30 "$module" >"$demo/send.out" 2>&1 || { cat "$demo/send.out"; exit 1; }
wait "${pids[1]}" || { cat "$demo/echo.out"; exit 1; }

echo
echo "== the echoing host"
cat "$demo/echo.out"
echo
echo "== the sending host"
cat "$demo/send.out"
