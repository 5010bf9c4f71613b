#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Starts the local SILC server on a free loopback port and lets kss-host join a channel through it with the
# plug-in: twice, so that the key pair made the first time is loaded the second time and the server key recorded
# the first time is checked; then through servers that admit only clients with a passphrase or an allowed key.
# Usage: join_test.sh kss-host module.so silc-local-server
set -uo pipefail
host=$1 module=$2 server=$3
work=$(mktemp -d)
server_pids=()
cleanup() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# The message of the day holds terminal control sequences: they reach the host's output masked.
motd=$(printf 'Welcome \033[2J\033]0;owned\007 here')
# start_server NAME [OPTION...]: a server with its own key pair and log; its port in $port.
start_server() {
  local name=$1
  shift
  "$server" --port 0 --ready-file "$work/$name.port" --public-key "$work/$name.pub" --private-key "$work/$name.prv" \
    "$@" >"$work/$name.out" 2>"$work/$name.err" &
  server_pids+=($!)
  for _ in $(seq 200); do
    [ -s "$work/$name.port" ] && break
    sleep 0.05
  done
  port=$(cat "$work/$name.port" 2>/dev/null)
  [ -n "$port" ] || { echo "FAIL: the local server $name did not start"; cat "$work/$name.err"; exit 1; }
}

start_server server --motd "$motd"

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

# Servers that admit only some clients: with the passphrase, or with the instance's key among the allowed keys.
printf 'open sesame\n' >"$work/passphrase" && chmod 600 "$work/passphrase"
printf 'open sesam\n' >"$work/wrong"
mkdir -p "$work/allowed" && cp "$work/keys/KSS-SILC-Keys.pub" "$work/allowed/"
start_server gated-by-passphrase --passphrase-file "$work/passphrase"
passphrase_port=$port
start_server gated-by-key --allowed-keys "$work/allowed"
key_port=$port
mkdir -p "$work/stranger"
while IFS='|' read -r label gate keys options expected line; do
  # shellcheck disable=SC2086 # options holds whole words
  output=$(cd "$work" && "$host" --key-dir "$work/$keys" --server "127.0.0.1:${!gate}" --timeout 20 $options \
    "$module" 2>&1)
  status=$?
  if [ "$status" -ne "$expected" ] || ! grep -qF "$line" <<<"$output" || grep -q 'open sesam' <<<"$output"; then
    echo "FAIL: kss-host $label gave $status, expected $expected and \"$line\":"
    echo "$output"
    failures=$((failures + 1))
  fi
done <<EOF
with the passphrase|passphrase_port|keys|--server-passphrase-file $work/passphrase|0|progress 1.0, running yes
with a wrong passphrase|passphrase_port|keys|--server-passphrase-file $work/wrong|1|The server refused the passphrase
without a passphrase|passphrase_port|keys||1|The server asks for a passphrase; give it in the server-passphrase
with an allowed key|key_port|keys||0|progress 1.0, running yes
with a key not allowed|key_port|stranger||1|The server refused this instance's public key
EOF

[ "$failures" -eq 0 ] && echo "ok: kss-host joined through the local server twice, and authenticated"
exit $((failures > 0))
