// Host interface 1: the table of entries the host calls, and its registration.
#include "SPRDDisp.h"

#include <iterator>

#include "bridge/SPRDInterface.h"
#include "module/init_order.h"
#include "bridge/SPRDUtil.h"

// Entries that later work replaces report nothing and return their failure value.
void XL_set_title(XLContext*, const char*) {}
void XL_set_status(XLContext*, const char*) {}
void XL_disp_stub2() {}
void XL_disp_stub3() {}
int XL_disp_stub4() { return 0; }
void XL_iconify(XLContext*, char) {}
bool XL_show_graph(XLContext*, int) { return false; }
void RunSpreadSheetLoop(XLContext*) {}
void XL_show_spreadsheet(XLContext*) {}
void XL_set_user_lock(XLContext*, char) {}
void XL_ring_bell() {}
int XL_evaluate(XLContext*, const char*, int, double*, char*) { return 0; }
char* XL_ask_column_letters(XLContext*, int) { return nullptr; }
int XL_ask_column_index(XLContext*, const char*) { return 0; }
char* XL_ask_area_address(XLContext*, const SPRD_area_t*) { return nullptr; }
char* XL_ask_sheet_area_address(XLContext*, const SPRD_area_t*, int) { return nullptr; }
int XL_ask_range_extent(XLContext*, const char*, SPRD_area_t*) { return 0; }
int XL_ask_cell_position(XLContext*, const char*, int*, int*) { return 0; }
int XL_disp_stub19() { return 1; }
int XL_disp_stub20() { return 1; }
void XL_disp_stub21() {}
int XL_disp_stub22() { return 1; }

namespace {

const SPRD_entry_t kInterface1Table[] = {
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
