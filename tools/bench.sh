#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmarks under wine64: the
# cell benchmark (Excel in the same process) and the out-of-process one (Excel
# in its own process). "tools/bench.sh cell" or "tools/bench.sh process" runs one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
case $which in
cell | process | all) ;;
*) echo "usage: tools/bench.sh [cell|process|all]" >&2; exit 2 ;;
esac
"$root/tools/install-deps.sh"
SHEETLNK_FLAVOURS=${SHEETLNK_FLAVOURS:-x86_64-current} "$root/tools/build.sh"
source "$root/tools/wine-env.sh"
wine_prefix current || { echo "bench: the Wine prefix could not be created" >&2; exit 1; }
wine_server_start || { echo "bench: the Wine server could not be started" >&2; exit 1; }
trap wine_server_stop EXIT
cd "${SHEETLNK_BUILD_DIR:-$root/build}/x86_64-current/bin"
[[ $which == process ]] || "$WINE" sheetlnk_cell_bench.exe
[[ $which == cell ]] || "$WINE" sheetlnk_process_bench.exe
