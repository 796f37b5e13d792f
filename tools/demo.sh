#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo host under wine64.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
source "$root/tools/wine-env.sh"
wine_prefix current
wine_server_start
trap wine_server_stop EXIT
cd "$root/build/x86_64-current/bin"
"$WINE" sheetlnk_demo.exe "$@"
