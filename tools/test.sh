#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs all tests under wine64.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
source "$root/tools/wine-env.sh"

build_root=${SHEETLNK_BUILD_DIR:-$root/build}
flavours=${SHEETLNK_FLAVOURS:-x86_64-current x86_64-legacy}
# Test processes mostly wait (on the Wine server, on Excel's process, in
# message loops), so three per core keep the cores busy: on two cores the
# current build's tests took 143 s six at a time, 225 s two at a time.
jobs=$((3 * $(nproc)))
status=0
for f in $flavours; do
    [[ $f == x86_64-* ]] || continue
    flavour=${f#x86_64-}
    echo "=== tests: x86_64 $flavour build ==="
    if ! wine_prefix "$flavour"; then
        echo "=== tests: x86_64 $flavour build NOT RUN: its Wine prefix could not be created ===" >&2
        status=1
        continue
    fi
    if ! wine_server_start; then
        echo "=== tests: x86_64 $flavour build NOT RUN: the Wine server could not be started ===" >&2
        status=1
        continue
    fi
    # No retries: a test that hangs or fails once is a fault to find.
    (cd "$build_root/x86_64-$flavour" && ctest --output-on-failure -j "$jobs" --timeout 120) || status=1
    wine_server_stop
done
exit $status
