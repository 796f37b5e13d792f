#!/usr/bin/env bash
# Installs what is missing, builds, and runs the cell benchmark under wine64.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
SHEETLNK_FLAVOURS=${SHEETLNK_FLAVOURS:-x86_64-current} "$root/tools/build.sh"
source "$root/tools/wine-env.sh"
wine_prefix current
wine_server_start
trap wine_server_stop EXIT
cd "${SHEETLNK_BUILD_DIR:-$root/build}/x86_64-current/bin"
"$WINE" sheetlnk_cell_bench.exe "$@"
