#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs all tests under wine64.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
source "$root/tools/wine-env.sh"

status=0
for flavour in current legacy; do
    echo "=== tests: x86_64 $flavour build ==="
    wine_prefix "$flavour"
    wine_server_start
    (cd "$root/build/x86_64-$flavour" && ctest --output-on-failure -j "$(nproc)" --timeout 120) || status=1
    wine_server_stop
done
exit $status
