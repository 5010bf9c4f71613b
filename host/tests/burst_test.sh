#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# One kss-host sends 20 000 chunks in one round and stops as soon as it has; another receives them through the
# local SILC server on loopback. Every chunk arrives once and in order, and the sender exits 0 only after its
# chunks went out. Every process started here is stopped by its PID.
# Usage: burst_test.sh kss-host module.so silc-local-server
set -uo pipefail
host=$1 module=$2 server_bin=$3
. "$(dirname "$0")/../../tests/loopback.sh"
start_server server

chunks=20000
kind="{6B535300-0000-4000-8000-000000000007}"
mkdir -p "$work/run"
cd "$work/run"
seq 0 $((chunks - 1)) | awk -v kind="$kind" '{ printf "<chunk id=\"%s\" n=\"%d\">%0150d</chunk>\n", kind, $1, $1 }' >burst.txt

"$host" --key-dir "$work/r-keys" --server "127.0.0.1:$port" --subscribe "$kind" --count "$chunks" --timeout 90 \
  "$module" >r.out 2>r.err &
r_pid=$!
pids+=("$r_pid")
wait_for r.out 'progress 1.0' || fail "the receiver did not join: $(cat r.out r.err)"

"$host" --key-dir "$work/s-keys" --server "127.0.0.1:$port" --send - --timeout 60 "$module" <burst.txt \
  >s.out 2>s.err
s_status=$?
[ "$s_status" -eq 0 ] || fail "the sender exited $s_status: $(tail -5 s.out) $(cat s.err)"
grep -q "handed $chunks chunks to the plug-in" s.out || fail "the sender did not hand over its chunks: $(tail -5 s.out)"

wait "$r_pid"
r_status=$?
[ "$r_status" -eq 0 ] || fail "the receiver exited $r_status: $(tail -5 r.out) $(cat r.err)"
grep '^chunk ' r.out | sed -E 's/^chunk <chunk id="[^"]*" n="([0-9]+)".*/\1/' >received.txt
seq 0 $((chunks - 1)) >expected.txt
cmp -s received.txt expected.txt ||
  fail "the receiver got $(wc -l <received.txt) chunks, not 0 to $((chunks - 1)) once each in order"

[ "$failures" -eq 0 ] && echo "ok: $chunks chunks sent in one round arrived once each, in order"
exit $((failures > 0))
