#!/usr/bin/env bash
# Runs a Windows program of the test world under wine64 (ctest's emulator).
source "$(dirname "$0")/wine-env.sh"
exec "$WINE" "$@"
