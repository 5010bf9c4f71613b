#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Two kss-host instances with the plug-in exchange chunks through the local SILC server on loopback; a plain SILC
# client adds chat lines and a foreign data message; a 4 MiB chunk travels in fragments; then the server goes away,
# and a server with another key on the same port is refused. Every process started here is stopped by its PID.
# Usage: exchange_test.sh kss-host module.so silc-local-server silc-client
set -uo pipefail
host=$1 module=$2 server_bin=$3 client=$4
. "$(dirname "$0")/../../tests/loopback.sh"

start_server first
kind="{6B535300-0000-4000-8000-000000000001}"
other="{6B535300-0000-4000-8000-000000000002}"
mkdir -p "$work/run"
cd "$work/run"
channel="KSS-$work/run-main"
echo "<chunk id=\"$other\">another kind</chunk>" >other.xml
echo "<note id=\"$kind\">not a chunk</note>" >note.xml
echo "<chunk>no id</chunk>" >noid.xml
echo "<chunk id=\"{6B535300-0000-4000-8000-00000000000}\">bad id</chunk>" >badid.xml
echo "<chunk id=\"$kind\" from=\"==clientID==\">hello from ==clientID==</chunk>" >hello.xml

# R prints the chunks of one kind and echoes them.
"$host" --key-dir "$work/r-keys" --server "127.0.0.1:$port" --subscribe "$kind" --echo --count 1 --timeout 60 \
  "$module" >r.out 2>r.err &
r_pid=$!
pids+=("$r_pid")
wait_for r.out 'progress 1.0' || fail "R did not join: $(cat r.out r.err)"

# A plain client: a chat line and a data message that is no chunk message.
mkdir -p "$work/c-keys"
"$client" --server "127.0.0.1:$port" --channel "$channel" --key-dir "$work/c-keys" --nick chatter \
  --send "hello there" --data $'Content-Type: text/plain\r\n\r\n<chunk id="'"$kind"'" />' --timeout 20 \
  >c.out 2>&1 || fail "the plain client failed: $(cat c.out)"
wait_for r.out '^<chatter> hello there$' || fail "R did not show the chat line: $(cat r.out)"

# S sends what must be dropped first, then the chunk, and waits for the echo.
"$host" --key-dir "$work/s-keys" --server "127.0.0.1:$port" --subscribe "$kind" --subscribe "$other" \
  --send other.xml --send note.xml --send noid.xml --send badid.xml --send hello.xml --count 1 --timeout 60 \
  "$module" >s.out 2>s.err || fail "S ended with $?: $(cat s.out s.err)"
wait "$r_pid" || fail "R ended with $?: $(cat r.out r.err)"

[ "$(grep -c '^chunk ' r.out)" = 1 ] || fail "R got other than exactly one chunk: $(grep '^chunk ' r.out)"
grep -qE "^chunk <chunk id=\"$kind\" from=\"==[0-9A-F]+\">hello from ==[0-9A-F]+</chunk>$" r.out ||
  fail "R did not see the sender's identity: $(grep '^chunk ' r.out)"
grep -qF "chunk <chunk id=\"$kind\" from=\"==clientID==\">hello from ==clientID==</chunk>" s.out ||
  fail "the echo did not come back to S with the placeholder: $(grep '^chunk ' s.out)"
[ "$(grep -c '^chunk ' s.out)" = 1 ] || fail "S got other than exactly one chunk: $(grep '^chunk ' s.out)"

# A chunk larger than the installation's largest chunk is not sent, and says so.
head -c 70000 /dev/zero | tr '\0' 'x' | sed "s|^|<chunk id=\"$kind\">|; s|\$|</chunk>|" >big.xml
KSS_SILC_MAX_CHUNK=60000 "$host" --key-dir "$work/s-keys" --server "127.0.0.1:$port" --send big.xml --timeout 30 \
  "$module" >b.out 2>b.err || fail "the host with the large chunk ended with $?: $(cat b.out b.err)"
grep -qE 'Chunk not sent: its message of [0-9]+ bytes exceeds the largest chunk of 60000 bytes' b.err ||
  fail "no line for the chunk too large: $(cat b.err)"

# A chunk of 4 MiB leaves in fragments and arrives whole. The sender waits for a chunk that never comes, so that
# it stays on the channel until the receiver has it all.
head -c 4194304 /dev/zero | tr '\0' 'y' | sed "s|^|<chunk id=\"$kind\">|; s|\$|</chunk>|" >huge.xml
"$host" --key-dir "$work/r-keys" --server "127.0.0.1:$port" --subscribe "$kind" --count 1 --timeout 60 \
  "$module" >h.out 2>h.err &
h_pid=$!
pids+=("$h_pid")
wait_for h.out 'progress 1.0' || fail "H did not join: $(cat h.out h.err)"
"$host" --key-dir "$work/s-keys" --server "127.0.0.1:$port" --send huge.xml --subscribe "$other" --count 1 \
  --timeout 60 "$module" >hs.out 2>hs.err &
hs_pid=$!
pids+=("$hs_pid")
wait "$h_pid" || fail "H ended with $? before the 4 MiB chunk came: $(grep -v '^chunk ' h.out; cat h.err hs.err)"
kill "$hs_pid"
expected() { printf 'chunk '; cat huge.xml; echo; }
[ "$(grep '^chunk ' h.out | sha256sum)" = "$(expected | sha256sum)" ] ||
  fail "the 4 MiB chunk did not arrive whole: $(grep '^chunk ' h.out | cmp - <(expected) 2>&1)"

# A joined host sees the server go away: it stops running and keeps its progress.
"$host" --key-dir "$work/r-keys" --server "127.0.0.1:$port" --subscribe "$kind" --count 1 --timeout 60 \
  "$module" >w.out 2>w.err &
w_pid=$!
pids+=("$w_pid")
wait_for w.out 'progress 1.0' || fail "W did not join: $(cat w.out w.err)"
kill "$server_pid"
wait "$server_pid"
wait "$w_pid" && fail "W ended well without its server"
grep -q 'progress 1.0, running no' w.out || fail "W did not report the ended session: $(cat w.out)"

# Another server on the same port presents another key: refused.
start_server second "$port"
"$host" --key-dir "$work/r-keys" --server "127.0.0.1:$port" --timeout 30 "$module" >k.out 2>k.err &&
  fail "a changed server key was accepted"
grep -q "public key of server 127.0.0.1 port $port differs" k.err || fail "no refusal line: $(cat k.err)"

[ "$failures" -eq 0 ] &&
  echo "ok: chunks exchanged (one of 4 MiB), chat shown, foreign messages dropped, end and key change seen"
exit $((failures > 0))
