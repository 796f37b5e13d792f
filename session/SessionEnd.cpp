// Interface 0: ending a session and the host's questions about it.
#include <string>

#include "DisplayLoop.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "SPRDCreate.h"
#include "SessionStart.h"
#include "XLContext.h"
#include "callbacks/SessionMenus.h"
#include "platform/dispatch_call.h"

using platform::Dispatch;

namespace {

#define XL_TAG XL_FILE_TAG(SPRDCreate)

// Closes the session and deletes it; when something still runs on it (its
// loop, its shutdown, Excel's call), the deletion waits until that returns.
void CloseAndDelete(XLContext* ctx) {
    XLSessionHold hold(ctx);
    ctx->Delete();
    XL_VOID_ENTRY(XL_TAG) {
        ctx->Close();
        hold.ReleaseNowIfLast();
    } XL_END_ENTRY;
}

}  // namespace

int XL_quit(XLContext* ctx) {
    OutputDebugStringW(L"XL_quit\n");
    XL__quit_session(ctx, /*exit_loop=*/true);
    return 0;
}

void XL__quit_session(XLContext* ctx, bool exit_loop) noexcept {
    const XLSessionHold hold(ctx);
    try {
        if (exit_loop) XL__exit_loop_for(ctx);
        XL__remove_session_menus(ctx);
        if (!ctx->loopStarted) ctx->Close();
    } catch (...) {
    }
}

void XL_close_session(XLContext* ctx) {
    if (ctx) CloseAndDelete(ctx);
}

void XL_set_shutdown_callback(XLContext* ctx, XL_shutdown_callback_t callback) { ctx->shutdownCallback = callback; }

int XL_is_open(XLContext* ctx) {
#ifdef SHEETLNK_LEGACY
    return ctx->workbook ? 1 : 0;
#else
    return ctx->workbookOpen ? 1 : 0;
#endif
}

void XL_shutdown(XLContext* ctx) {
    OutputDebugStringW(L"XL_shutdown\n");
    XL_close_session(ctx);
}

bool XL_is_session_open(XLContext* ctx) { return XL_is_open(ctx) != 0; }
