#!/usr/bin/env bash
# The main job: builds the local SILC server, the plug-in and the reference host, starts the server on a free
# loopback port and runs kss-host with the plug-in, which prints the object's faces and names and its progress
# until its channel is joined; then stops the server. Usage: scripts/demo.sh [kss-host options...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kss-host DataTransfer_SILC silc-local-server
demo=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$demo"
}
trap cleanup EXIT

"$build/server/silc-local-server" --port 0 --ready-file "$demo/port" --public-key "$demo/server.pub" \
  --private-key "$demo/server.prv" >/dev/null 2>"$demo/server.log" &
server_pid=$!
for _ in $(seq 200); do
  [ -s "$demo/port" ] && break
  sleep 0.05
done
[ -s "$demo/port" ] || { echo "demo: the local server did not start:"; cat "$demo/server.log"; exit 1; }
port=$(cat "$demo/port")
echo "demo: local SILC server on 127.0.0.1 port $port"
"$build/host/kss-host" --key-dir "$demo/keys" --server "127.0.0.1:$port" "$@" \
  "$build/DataTransfer_SILC/DataTransfer_SILC.so"
