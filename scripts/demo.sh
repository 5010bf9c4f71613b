#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The main job: builds the local SILC server, the plug-in and the reference host, then runs the exchange of
# scripts/demo-exchange.sh with them: the server on a free loopback port and two hosts in one directory, which
# meet on the channel named after it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kss-host DataTransfer_SILC silc-local-server >/dev/null
exec scripts/demo-exchange.sh "$PWD/$build/host/kss-host" "$PWD/$build/DataTransfer_SILC/DataTransfer_SILC.so" \
  "$PWD/$build/server/silc-local-server"
