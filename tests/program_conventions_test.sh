#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The three programs behave alike on the command line: --help (and -h) on standard output with the usage line and
# the exit statuses, --version as "NAME VERSION", options as "--opt VALUE" or "--opt=VALUE", and errors on
# standard error only, prefixed with the program's name, with the documented exit status; a bad command line is
# one line that names the problem and points to --help, with exit status 2.
# Usage: program_conventions_test.sh VERSION kss-host silc-client silc-local-server
set -uo pipefail
version=$1 kss_host=$2 silc_client=$3 local_server=$4
. "$(dirname "$0")/loopback.sh"

# matches FILE PATTERN: "-" stands for an empty FILE; otherwise a line of FILE matches the extended PATTERN.
matches() {
  if [ "$2" = - ]; then [ ! -s "$1" ]; else grep -qE -- "$2" "$1"; fi
}

# expect NAME CODE STDOUT-PATTERN STDERR-PATTERN PROGRAM ARGS...: the exit status is CODE, and standard output
# and standard error match their patterns.
expect() {
  local name=$1 code=$2 out_pattern=$3 err_pattern=$4 program=$5
  shift 5
  "$program" "$@" >"$work/out" 2>"$work/err" </dev/null
  local status=$?
  if [ "$status" -ne "$code" ] || ! matches "$work/out" "$out_pattern" || ! matches "$work/err" "$err_pattern"; then
    fail "$name $* gave $status (expected $code), standard output and error:"
    cat "$work/out" "$work/err"
  fi
}

for path in "$kss_host" "$silc_client" "$local_server"; do
  name=$(basename "$path")
  expect "$name" 0 "^Usage: $name " - "$path" --help
  head -1 "$work/out" | grep -q "^Usage: $name " && grep -q '^Exit status:' "$work/out" ||
    fail "$name --help does not start with its usage line or lists no exit statuses"
  expect "$name" 0 "^Usage: $name " - "$path" -h
  expect "$name" 0 "^$name $version\$" - "$path" --version
  [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$name --version is not one line"
  for bad in --no-such-option --version=1 --timeout; do
    [ "$name" = silc-local-server ] && [ "$bad" = --timeout ] && bad=--port
    expect "$name" 2 - "^$name: .*${bad%=*} .*\(see $name --help\)\$" "$path" "$bad"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$name $bad gives more than one line"
  done
done

# Values after "=": the server listens where --port= and --ready-file= say, and the client reaches it with
# --server= and joins --channel= (with a fullwidth --nick= that the server takes).
"$local_server" --port=0 --ready-file="$work/ready" --public-key="$work/s.pub" --private-key="$work/s.prv" \
  >/dev/null 2>"$work/server.log" &
pids+=($!)
wait_for "$work/ready" '[0-9]' || fail "silc-local-server with --opt=value did not start: $(cat "$work/server.log")"
expect silc-client 0 '^Joined #conventions$' - "$silc_client" --server="127.0.0.1:$(cat "$work/ready")" \
  --key-dir="$work/client-keys" --channel='#conventions' --nick=$'\uff4e\uff49\uff43\uff4b' --timeout=20
expect silc-client 2 - "^silc-client: --nick: 'a b' is not a nickname" "$silc_client" --server=127.0.0.1 --nick='a b'
expect kss-host 2 - "^kss-host: --rounds: 'x' is not a whole number" "$kss_host" --rounds=x module.so

printf 'port = 7000\nprot = 7001\n' >"$work/bad.conf"
expect silc-local-server 2 - "^silc-local-server: $work/bad.conf:2: unknown key 'prot'" "$local_server" \
  --config "$work/bad.conf"
expect silc-local-server 1 '^public key fingerprint' "^silc-local-server: '256.0.0.1' is not" "$local_server" \
  --listen 256.0.0.1 --port 0 --public-key "$work/server.pub" --private-key "$work/server.prv"
# Log lines are plain text, for files and the journal alike.
if grep -q $'\e' "$work/err"; then fail "silc-local-server logs escape sequences"; fi

[ "$failures" -eq 0 ] && echo "ok: command-line conventions of the three programs"
exit $((failures > 0))
