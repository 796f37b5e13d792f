#!/usr/bin/env bash
# Sourced: the Wine environment of the test world. One prefix per flavour, with
# the null graphics driver (windows and message boxes work without a display)
# and a pinned locale, since number formatting follows it.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINE=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
[[ -x $WINESERVER ]] || WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# Neither .NET nor the HTML engine is asked for; and the USB and HID bus
# drivers, which nothing of the test world uses, stay unloaded: their service
# process took some 40 s of CPU over one flavour's test run.
export WINEDLLOVERRIDES="mscoree,mshtml,winebus.sys,wineusb.sys="
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# Prepares a fresh prefix at $WINEPREFIX; fails when any step fails.
prepare_prefix() {
    mkdir -p "$WINEPREFIX" &&
        "$WINE" wineboot -i >/dev/null 2>&1 </dev/null &&
        "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null &&
        # A crashing test process ends at once instead of waiting in the debugger.
        "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null &&
        "$WINESERVER" -w
}

# wine_prefix FLAVOUR: points WINEPREFIX at the flavour's prefix, creating it
# once. A failed creation (wineboot can fail on a loaded machine) is retried
# once on a clean folder; a second failure is reported and returns non-zero,
# so that the caller stops rather than running tests in a half-made prefix.
wine_prefix() {
    export WINEPREFIX="${SHEETLNK_BUILD_DIR:-$root/build}/wine-$1"
    [[ -f $WINEPREFIX/.sheetlnk-ready-3 ]] && return 0
    local attempt status
    for attempt in 1 2; do
        "$WINESERVER" -k >/dev/null 2>&1 || true
        "$WINESERVER" -w >/dev/null 2>&1 || true
        rm -rf "$WINEPREFIX"
        if prepare_prefix; then
            touch "$WINEPREFIX/.sheetlnk-ready-3"
            return 0
        fi
        status=$?
        echo "wine_prefix $1: creating the prefix $WINEPREFIX failed (attempt $attempt, exit code $status)" >&2
    done
    return 1
}

# A persistent server with its output detached, so test processes start fast
# and nothing keeps ctest's pipes open. When a server already runs for the
# prefix (wineserver -p then exits with 2), that one is used, and left
# running by wine_server_stop.
wine_server_start() {
    local status=0
    "$WINESERVER" -p >/dev/null 2>&1 </dev/null || status=$?
    case $status in
    0) sheetlnk_started_wineserver=1 ;;
    2)
        sheetlnk_started_wineserver=0
        echo "wine_server_start: a Wine server already runs for $WINEPREFIX; using it (it is left running)" >&2
        ;;
    *)
        echo "wine_server_start: wineserver -p failed for $WINEPREFIX (exit code $status)" >&2
        return $status
        ;;
    esac
    "$WINE" wineboot >/dev/null 2>&1 </dev/null
}

# Stops the server that wine_server_start started; one it found running stays.
wine_server_stop() {
    [[ ${sheetlnk_started_wineserver:-1} == 1 ]] || return 0
    "$WINESERVER" -k >/dev/null 2>&1 || true
}
