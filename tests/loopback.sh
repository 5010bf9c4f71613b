# SPDX-License-Identifier: Apache-2.0
# Shared by the shell tests that run the project's programs on loopback; sourced. Gives: work (a fresh directory,
# removed at exit), pids (every process started, stopped by PID at exit), fail MESSAGE (counts in failures),
# wait_for FILE PATTERN, start_server NAME [PORT] (starts the silc-local-server that server_bin names).
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# wait_for FILE PATTERN: until FILE holds a line matching PATTERN, for at most 20 seconds.
wait_for() {
  for _ in $(seq 400); do
    grep -qE -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# start_server NAME [PORT]: the server's PID in server_pid, its port in port.
start_server() {
  rm -f "$work/$1.port"
  "$server_bin" --port "${2:-0}" --ready-file "$work/$1.port" --public-key "$work/$1.pub" \
    --private-key "$work/$1.prv" >/dev/null 2>"$work/$1.log" &
  server_pid=$!
  pids+=("$server_pid")
  wait_for "$work/$1.port" '[0-9]' || { echo "the local server $1 did not start:"; cat "$work/$1.log"; exit 1; }
  port=$(cat "$work/$1.port")
}
