#!/usr/bin/env bash
# Runs a Windows program of the test world under wine64 (ctest's emulator).
source "$(dirname "$0")/wine-env.sh"
# A test run under another user locale names a compiled glibc locale
# (LOCPATH folder and locale name in one path); Wine takes it from LC_ALL.
if [[ -n ${SHEETLNK_TEST_LOCALE:-} ]]; then
    export LOCPATH=$(dirname "$SHEETLNK_TEST_LOCALE")
    export LANG=$(basename "$SHEETLNK_TEST_LOCALE") LC_ALL=$(basename "$SHEETLNK_TEST_LOCALE")
fi
exec "$WINE" "$@"
