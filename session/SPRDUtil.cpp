#include "SPRDUtil.h"

#include <windows.h>

#include "hostapi/hostloop.h"

void XLExitLoop() {
    OutputDebugStringW(L"XLExitLoop\n");
    if (EVT_loop_ask_current_context() == EVT_spreadsheet_context) {
        EVT_loop_set_return_value(1);
    } else {
        OutputDebugStringW(L"XLExitLoop called outside spreadsheet loop\n");
    }
}
