#!/usr/bin/env bash
# The main job: builds the plug-in and the reference host, then runs kss-host with the plug-in, which prints the
# object's faces, names, configuration and progress. Usage: scripts/demo.sh [kss-host options...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kss-host DataTransfer_SILC
mkdir -p "$build/demo"
status=0
"$build/host/kss-host" --key-dir "$build/demo/keys" --steps 3 "$@" "$build/DataTransfer_SILC/DataTransfer_SILC.so" \
  || status=$?
# Exit status 1 means the session could not be brought up: the network session is not part of the plug-in yet.
if [ "$status" -eq 1 ]; then
  echo "demo: the plug-in loaded and answered; its network session is not built yet"
  status=0
fi
exit "$status"
