#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The three programs behave alike on the command line: --help on standard output with the usage line and the
# exit statuses, --version as "NAME VERSION", and errors on standard error only, prefixed with the program's
# name, with the documented exit status.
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

for program in "$kss_host:2" "$silc_client:1" "$local_server:2"; do
  path=${program%:*} usage_status=${program##*:}
  name=$(basename "$path")
  expect "$name" 0 "^Usage: $name " - "$path" --help
  head -1 "$work/out" | grep -q "^Usage: $name " && grep -q '^Exit status:' "$work/out" ||
    fail "$name --help does not start with its usage line or lists no exit statuses"
  expect "$name" 0 "^$name $version\$" - "$path" --version
  [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$name --version is not one line"
  expect "$name" "$usage_status" - "^$name: .*--no-such-option" "$path" --no-such-option
done

printf 'port = 7000\nprot = 7001\n' >"$work/bad.conf"
expect silc-local-server 2 - "^silc-local-server: $work/bad.conf:2: unknown key 'prot'" "$local_server" \
  --config "$work/bad.conf"
expect silc-local-server 1 '^public key fingerprint' "^silc-local-server: '256.0.0.1' is not" "$local_server" \
  --listen 256.0.0.1 --port 0 --public-key "$work/server.pub" --private-key "$work/server.prv"
# Log lines are plain text, for files and the journal alike.
if grep -q $'\e' "$work/err"; then fail "silc-local-server logs escape sequences"; fi

[ "$failures" -eq 0 ] && echo "ok: command-line conventions of the three programs"
exit $((failures > 0))
