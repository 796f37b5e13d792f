#!/usr/bin/env bash
# Runs a Windows program of the test world under wine64 (ctest's emulator).
source "$(dirname "$0")/wine-env.sh"
# A test run under another user locale names a compiled glibc locale
# (LOCPATH folder and locale name in one path); Wine takes it from LC_ALL.
if [[ -n ${SHEETLNK_TEST_LOCALE:-} ]]; then
    export LOCPATH=$(dirname "$SHEETLNK_TEST_LOCALE")
    export LANG=$(basename "$SHEETLNK_TEST_LOCALE") LC_ALL=$(basename "$SHEETLNK_TEST_LOCALE")
fi
# The program writes into a file that is followed onto our output until it
# ends: the Wine server keeps a process's standard handles open for as long as
# anything in the prefix still refers to the process, and ctest waits for its
# pipes to close, so a test that had passed could run into its timeout while
# other tests kept the prefix busy.
out=$(mktemp "${TMPDIR:-/tmp}/sheetlnk-run.XXXXXX")
trap 'rm -f "$out"' EXIT
run_program() {
    "$WINE" "$@" >"$out" 2>&1 </dev/null &
    local program=$!
    tail -n +1 -s 0.1 -f --pid="$program" "$out"
    wait "$program"
}
run_program "$@"
status=$?
((status == 0)) && exit 0
# A Wine process can end at its start, before the program printed anything
# (exit code 1, no output at all: no test case was reached, so there is no
# verdict to keep). Such a start is made once more, and said.
if [[ ! -s $out ]]; then
    echo "wine-run: $1 ended with exit code $status before it printed anything; starting it once more" >&2
    run_program "$@"
    status=$?
    ((status == 0)) && exit 0
fi
# glibc's loader can fail its own consistency check while the Wine process
# tears down, after the Windows program has ended. A test case that reported
# its verdict before that keeps it: the verdict is the program's, the failure
# is the loader's, and it is said so.
if grep -q "^Inconsistency detected by ld.so: dl-fini.c" "$out" &&
    grep -q '^\[  PASSED  \] 1 test\.$' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
    echo "wine-run: the test passed; the Linux loader then failed at process exit (exit code $status)" >&2
    exit 0
fi
echo "wine-run: $1 ended with exit code $status" >&2
exit "$status"
