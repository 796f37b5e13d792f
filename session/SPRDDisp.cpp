// Host interface 1: the table of entries the host calls, and its registration.
#include "SPRDDisp.h"

#include <iterator>
#include <string>

#include "content/SPRDGraph.h"
#include "shared/SPRDInterface.h"
#include "module/init_order.h"
#include "session/SPRDUtil.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"

using platform::Dispatch;

void XL_set_title(XLContext* ctx, const char* title) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDDisp)) {
        const platform::ComPtr<IOleObject> object = XL__session_ole_object(ctx);
        const std::wstring name = platform::AnsiToWide(title);
        object->SetHostNames(L" ", name.c_str());
    } XL_END_ENTRY;
}

void XL_set_status(XLContext* ctx, const char* text) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDDisp)) {
        const Dispatch application = XL__get_object(XL__session_workbook(ctx), xl::kApplication);
        platform::Put(application.get(), xl::kStatusBar, platform::Bstr::FromAnsi(text));
    } XL_END_ENTRY;
}

void XL_iconify(XLContext* ctx, char minimise) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDDisp)) {
        const Dispatch application = XL__get_object(XL__session_workbook(ctx), xl::kApplication);
        const long state = minimise == 1 ? xl::kMinimized : xl::kNormal;
        platform::Put(application.get(), xl::kWindowState, static_cast<int>(state));
        const Dispatch first_window = XL__get_object(application.get(), xl::kWindows, 1);
        platform::Call(first_window.get(), xl::kActivate);
    } XL_END_ENTRY;
}

void XL_set_user_lock(XLContext* ctx, char lock) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDDisp)) {
        IDispatch* workbook = XL__session_workbook(ctx);
#ifdef SHEETLNK_LEGACY
        // The workbook's structure is protected instead of the user being shut out.
        const platform::Variant no_password = platform::Variant::Missing();
        if (lock != 0) {
            platform::Variant structure, windows;
            structure.vt = windows.vt = VT_I2;
            structure.iVal = -1;
            windows.iVal = 0;
            platform::Call(workbook, xl::kProtect, no_password, structure, windows);
        } else {
            platform::Call(workbook, xl::kUnprotect, no_password);
        }
#else
        const Dispatch application = XL__get_object(workbook, xl::kApplication);
        platform::Put(application.get(), xl::kInteractive, lock == 0);
#endif
    } XL_END_ENTRY;
}

void XL_disp_stub2() {}
void XL_disp_stub3() {}
int XL_disp_stub4() { return 0; }
void XL_ring_bell() { OutputDebugStringW(L"XL_ring_bell is still empty\n"); }
int XL_disp_stub19() { return 1; }
int XL_disp_stub20() { return 1; }
void XL_disp_stub21() {}
int XL_disp_stub22() { return 1; }

namespace {

constinit const SPRD_entry_t kInterface1Table[] = {
    SPRD_slot(XL_set_title),
    SPRD_slot(XL_set_status),
    SPRD_slot(XL_disp_stub2),
    SPRD_slot(XL_disp_stub3),
    SPRD_slot(XL_disp_stub4),
    SPRD_slot(XL_iconify),
    SPRD_slot(XL_show_graph),
    SPRD_slot(RunSpreadSheetLoop),
    SPRD_slot(XL_show_spreadsheet),
    SPRD_slot(XLExitLoop),
    SPRD_slot(XL_set_user_lock),
    SPRD_slot(XL_ring_bell),
    SPRD_slot(XL_evaluate),
    SPRD_slot(XL_ask_column_letters),
    SPRD_slot(XL_ask_column_index),
    SPRD_slot(XL_ask_area_address),
    SPRD_slot(XL_ask_sheet_area_address),
    SPRD_slot(XL_ask_range_extent),
    SPRD_slot(XL_ask_cell_position),
    SPRD_slot(XL_disp_stub19),
    SPRD_slot(XL_disp_stub20),
    SPRD_slot(XL_disp_stub21),
    SPRD_slot(XL_disp_stub22),
};
static_assert(std::size(kInterface1Table) == 23);

SHEETLNK_INIT_PRIORITY(SHEETLNK_PRIORITY_INTERFACE_1) SPRDInterface g_interface1(1, kInterface1Table);

}  // namespace
