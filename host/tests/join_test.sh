#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Starts the local SILC server on a free loopback port and lets kss-host join a channel through it with the
# plug-in: twice, so that the key pair made the first time is loaded the second time and the server key recorded
# the first time is checked. Usage: join_test.sh kss-host module.so silc-local-server
set -uo pipefail
host=$1 module=$2 server=$3
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The message of the day holds terminal control sequences: they reach the host's output masked.
motd=$(printf 'Welcome \033[2J\033]0;owned\007 here')
"$server" --port 0 --ready-file "$work/port" --public-key "$work/server.pub" --private-key "$work/server.prv" \
  --motd "$motd" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 200); do
  [ -s "$work/port" ] && break
  sleep 0.05
done
port=$(cat "$work/port" 2>/dev/null)
[ -n "$port" ] || { echo "FAIL: the local server did not start"; cat "$work/server.err"; exit 1; }

failures=0
for run in first second; do
  output=$(cd "$work" && "$host" --key-dir "$work/keys" --server "127.0.0.1:$port" --timeout 30 "$module" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || ! grep -q 'progress 1.0, running yes' <<<"$output"; then
    echo "FAIL: $run run of kss-host gave $status:"
    echo "$output"
    failures=$((failures + 1))
  fi
  if ! grep -qF 'Welcome ?[2J?]0;owned? here' <<<"$output" || grep -q $'\033' <<<"$output"; then
    echo "FAIL: the message of the day did not reach the output masked:"
    echo "$output"
    failures=$((failures + 1))
  fi
  [ "$run" = first ] && cp "$work/keys/KSS-SILC-Keys.pub" "$work/first.pub"
done
cmp -s "$work/first.pub" "$work/keys/KSS-SILC-Keys.pub" || { echo "FAIL: the key pair was made again"; failures=$((failures + 1)); }
[ "$(stat -c %a "$work/keys/KSS-SILC-Keys.prv")" = 600 ] || { echo "FAIL: private key not owner-only"; failures=$((failures + 1)); }
ls "$work/keys"/KSS-SILC-Server.127.0.0.1."$port".pub >/dev/null 2>&1 || { echo "FAIL: no server key record"; failures=$((failures + 1)); }

# A key pair that does not load: the session never starts, and nothing is said about chunks left unsent.
mkdir -p "$work/spoilt" && cp "$work/keys/KSS-SILC-Keys.pub" "$work/spoilt/" && echo spoilt >"$work/spoilt/KSS-SILC-Keys.prv"
chmod 600 "$work/spoilt/KSS-SILC-Keys.prv"
output=$(cd "$work" && "$host" --key-dir "$work/spoilt" --server "127.0.0.1:$port" --timeout 5 "$module" 2>&1)
status=$?
if [ "$status" -ne 1 ] || grep -q 'not everything sent' <<<"$output"; then
  echo "FAIL: kss-host with a spoilt key pair gave $status:"
  echo "$output"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "ok: kss-host joined through the local server twice"
exit $((failures > 0))
