#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs all tests under wine64.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${SHEETLNK_BUILD_DIR:-$root/build}
flavours=${SHEETLNK_FLAVOURS:-i686-current i686-legacy x86_64-current x86_64-legacy}
test_flavours=() other_flavours=()
for f in $flavours; do
    if [[ $f == x86_64-* ]]; then test_flavours+=("$f"); else other_flavours+=("$f"); fi
done

# Each step's time, said as it ends and once more at the end.
run_started=$SECONDS step_started=$SECONDS
times=()
step_done() {
    local line="$1: $((SECONDS - step_started)) s"
    echo "=== $line ==="
    times+=("$line")
    step_started=$SECONDS
}

"$root/tools/install-deps.sh"
step_done "install"
source "$root/tools/wine-env.sh"
mkdir -p "$build_root"

# The test builds first, with every core. The other builds (the i686
# deliverables) then run beside the tests at the lowest priority: test
# processes often wait (on the Wine server, on Excel's process, in message
# loops, and a SERIAL test runs alone in its prefix), and the builds take the
# time the tests leave idle.
if ((${#test_flavours[@]})); then
    SHEETLNK_FLAVOURS="${test_flavours[*]}" "$root/tools/build.sh"
    step_done "build ${test_flavours[*]}"
fi
other_build=
if ((${#other_flavours[@]})); then
    other_names="${other_flavours[*]}"
    other_log="$build_root/build-${other_names// /-}.log"
    SHEETLNK_FLAVOURS="${other_flavours[*]}" nice -n 19 "$root/tools/build.sh" >"$other_log" 2>&1 &
    other_build=$!
fi

# The flavours' tests run at the same time, each in its own Wine prefix with
# its own Wine server, so that while one flavour runs a SERIAL test (alone in
# its prefix) the other keeps the cores busy. Three test processes per core
# in all keep the cores busy: they mostly wait.
jobs=$((3 * $(nproc) / (${#test_flavours[@]} > 0 ? ${#test_flavours[@]} : 1)))
((jobs >= 2)) || jobs=2
run_flavour_tests() {
    local flavour=$1
    if ! wine_prefix "$flavour"; then
        echo "=== tests: x86_64 $flavour build NOT RUN: its Wine prefix could not be created ===" >&2
        return 1
    fi
    if ! wine_server_start; then
        echo "=== tests: x86_64 $flavour build NOT RUN: the Wine server could not be started ===" >&2
        return 1
    fi
    # No retries: a test that hangs or fails once is a fault to find.
    local status=0
    (cd "$build_root/x86_64-$flavour" && ctest --output-on-failure -j "$jobs" --timeout 120) || status=1
    wine_server_stop
    return $status
}
status=0
runs=() logs=()
for f in "${test_flavours[@]}"; do
    log="$build_root/tests-$f.log"
    run_flavour_tests "${f#x86_64-}" >"$log" 2>&1 &
    runs+=($!)
    logs+=("$log")
done
for i in "${!runs[@]}"; do
    run_status=0
    wait "${runs[$i]}" || run_status=$?
    echo "=== tests: ${test_flavours[$i]} build ==="
    cat "${logs[$i]}"
    ((run_status == 0)) || status=1
done
((${#test_flavours[@]})) && step_done "tests ${test_flavours[*]}"

if [[ -n $other_build ]]; then
    build_status=0
    wait "$other_build" || build_status=$?
    echo "=== build: ${other_flavours[*]} ==="
    cat "$other_log"
    if ((build_status != 0)); then
        echo "=== build: ${other_flavours[*]} FAILED (exit code $build_status) ===" >&2
        status=1
    fi
    step_done "build ${other_flavours[*]} (beside the tests; what was left after them)"
fi

step_started=$run_started
step_done "all"
printf '%s\n' "${times[@]}"
exit $status
