#!/usr/bin/env bash
# Sourced: the Wine environment of the test world. One prefix per flavour, with
# the null graphics driver (windows and message boxes work without a display)
# and a pinned locale, since number formatting follows it.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINE=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
[[ -x $WINESERVER ]] || WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# wine_prefix FLAVOUR: points WINEPREFIX at the flavour's prefix, creating it once.
wine_prefix() {
    export WINEPREFIX="${SHEETLNK_BUILD_DIR:-$root/build}/wine-$1"
    if [[ ! -f $WINEPREFIX/.sheetlnk-ready-3 ]]; then
        mkdir -p "$WINEPREFIX"
        "$WINE" wineboot -i >/dev/null 2>&1 </dev/null
        "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
        # A crashing test process ends at once instead of waiting in the debugger.
        "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
        "$WINESERVER" -w
        touch "$WINEPREFIX/.sheetlnk-ready-3"
    fi
}

# A persistent server with its output detached, so test processes start fast
# and nothing keeps ctest's pipes open.
wine_server_start() {
    "$WINESERVER" -p >/dev/null 2>&1 </dev/null
    "$WINE" wineboot >/dev/null 2>&1 </dev/null
}

wine_server_stop() {
    "$WINESERVER" -k >/dev/null 2>&1 || true
}
