#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks that a module defines exactly one dynamic symbol, GetComponentInfo, and imports
# GetFactoriesWithInterface. Usage: check_exports.sh module.so
set -euo pipefail
module=$1
defined=$(nm -D --defined-only "$module" | awk '{print $NF}' | sort)
if [ "$defined" != "GetComponentInfo" ]; then
  echo "defined dynamic symbols of $module, expected only GetComponentInfo:"
  echo "$defined"
  exit 1
fi
imported=$(nm -D --undefined-only "$module" | awk '{print $NF}')
if ! grep -qx GetFactoriesWithInterface <<<"$imported"; then
  echo "$module does not import GetFactoriesWithInterface"
  exit 1
fi
echo "ok: $module exports only GetComponentInfo and imports GetFactoriesWithInterface"
