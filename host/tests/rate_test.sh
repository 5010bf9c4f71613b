#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# kss-host --rate: the --send chunks leave over time, not in one round. A sender at 50 a second stays until it has
# sent them all, and they arrive once each and in order; a sender at 1 a second whose time runs out has sent only
# the first few, says so and fails. Every process started here is stopped by its PID.
# Usage: rate_test.sh kss-host module.so silc-local-server
set -uo pipefail
host=$1 module=$2 server_bin=$3
. "$(dirname "$0")/../../tests/loopback.sh"
start_server server

chunks=40
kind="{6B535300-0000-4000-8000-000000000009}"
mkdir -p "$work/run"
cd "$work/run"
seq 0 $((chunks - 1)) | awk -v kind="$kind" '{ printf "<chunk id=\"%s\" n=\"%d\"/>\n", kind, $1 }' >chunks.txt

"$host" --key-dir "$work/r-keys" --server "127.0.0.1:$port" --subscribe "$kind" --count $((chunks + 1)) \
  --timeout 90 "$module" >r.out 2>r.err &
r_pid=$!
pids+=("$r_pid")
wait_for r.out 'progress 1.0' || fail "the receiver did not join: $(cat r.out r.err)"

"$host" --key-dir "$work/s-keys" --server "127.0.0.1:$port" --send - --rate 50 --timeout 60 "$module" \
  <chunks.txt >s.out 2>s.err || fail "the sender at 50 a second exited $?: $(tail -5 s.out) $(cat s.err)"
grep -q "handed $chunks chunks to the plug-in" s.out || fail "the sender did not hand over its chunks: $(tail -5 s.out)"

# At 1 a second for 5 seconds, at most 6 of the 40 chunks can have left.
"$host" --key-dir "$work/s-keys" --server "127.0.0.1:$port" --send - --rate 1 --timeout 5 "$module" \
  <chunks.txt >c.out 2>c.err && fail "the sender whose time ran out exited 0: $(tail -5 c.out)"
grep -qE "^  handed [1-6] of $chunks chunks to the plug-in$" c.out || fail "the sender cut short did not say how far it got: $(cat c.out)"

wait "$r_pid"
r_status=$?
[ "$r_status" -eq 0 ] || fail "the receiver exited $r_status: $(tail -5 r.out) $(cat r.err)"
grep '^chunk ' r.out | head -n $chunks | sed -E 's/^chunk <chunk id="[^"]*" n="([0-9]+)".*/\1/' >received.txt
seq 0 $((chunks - 1)) >expected.txt
cmp -s received.txt expected.txt ||
  fail "the receiver got $(wc -l <received.txt) chunks at 50 a second, not 0 to $((chunks - 1)) once each in order"

[ "$failures" -eq 0 ] && echo "ok: chunks sent at a rate all arrived in order; a sender out of time said how far it got"
exit $((failures > 0))
