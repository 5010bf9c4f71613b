#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A kss-host with the plug-in joins a channel through the local SILC server on loopback; silc-client sends one
# plain and one signed line on that channel, and the host shows each as its chat line. Every process started here
# is stopped by its PID.
# Usage: signed_chat_test.sh kss-host module.so silc-local-server silc-client
set -uo pipefail
host=$1 module=$2 server_bin=$3 client=$4
. "$(dirname "$0")/loopback.sh"
start_server server
server="127.0.0.1:$port"
channel="signed-chat"

cd "$work"
"$host" --key-dir "$work/host-keys" --server "$server" --channel "$channel" --count 1 --timeout 60 "$module" \
  >host.out 2>host.err &
pids+=("$!")
wait_for host.out 'progress 1.0' || fail "the host did not join: $(cat host.out host.err)"

for sign in "" --sign; do
  text="${sign:+signed }line from the client"
  "$client" --server "$server" --channel "$channel" --key-dir "$work/client-keys" --nick writer $sign \
    --send "$text" --timeout 20 >client.out 2>&1 || fail "silc-client $sign failed: $(cat client.out)"
done
wait_for host.out '^\[SIGNED\] <writer> signed line from the client$' || fail "no signed chat line: $(cat host.out)"
grep -qxF '<writer> line from the client' host.out || fail "no plain chat line: $(cat host.out)"
[ "$(grep -c 'line from the client' host.out)" = 2 ] || fail "other than two chat lines: $(cat host.out)"

[ "$failures" -eq 0 ] && echo "ok: the host showed the plain and the signed line"
exit $((failures > 0))
