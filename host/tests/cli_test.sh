#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs kss-host as a user would and checks its exit codes and messages.
# Usage: cli_test.sh kss-host module.so other-library.so
set -uo pipefail
host=$1 module=$2 other=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect CODE PATTERN ARGS...: the exit code must be CODE and the combined output must match PATTERN.
expect() {
  local code=$1 pattern=$2
  shift 2
  local output status
  output=$("$host" "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$code" ] || ! grep -qE -- "$pattern" <<<"$output"; then
    echo "FAIL: kss-host $* gave $status (expected $code, output matching '$pattern'):"
    echo "$output"
    failures=$((failures + 1))
  fi
}

expect 0 '^Usage: kss-host' --help
expect 2 'no module given'
expect 2 'unknown option --bogus' --bogus "$module"
expect 2 "--rounds: 'x' is not a whole number" --rounds x "$module"
expect 3 'cannot load module' --key-dir "$work/keys" "$work/missing.so"
expect 3 'has no GetComponentInfo' --key-dir "$work/keys" "$other"
touch "$work/plain"
expect 4 'is not a directory' --key-dir "$work/plain" "$module"
expect 1 'progress -1.0' --key-dir "$work/keys" --server 127.0.0.1:9 --channel c --timeout 60 "$module"
expect 0 'configured: yes' --key-dir "$work/keys" --rounds 0 "$module"
[ "$(stat -c %a "$work/keys")" = 700 ] || { echo "FAIL: key directory is not owner-only"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "ok: kss-host command line"
exit $((failures > 0))
