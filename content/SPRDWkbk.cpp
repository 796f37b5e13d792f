// Host interface 4: the table of entries the host calls, and its registration.
#include "SPRDWkbk.h"

#include <iterator>

#include "bridge/SPRDInterface.h"
#include "module/init_order.h"

// Entries that later work replaces report nothing and return their failure value.
int XL_delete_sheets(XLContext*, int, int) { return 0; }
int XL_ask_sheet_count(XLContext*) { return 0; }
int XL_add_sheets(XLContext*, int, int) { return 0; }
void XL_define_name(XLContext*, const SPRD_area_t*, const char*) {}
void XL_define_name_3d(XLContext*, const SPRD_area3d_t*, const char*) {}
void XL_delete_name(XLContext*, const char*) {}
int XL_ask_name_area(XLContext*, SPRD_area_t*, const char*) { return 0; }
int XL_ask_name_area_3d(XLContext*, SPRD_area3d_t*, const char*) { return 0; }
void XL_recalculate(XLContext*) {}
int XL_wkbk_stub9() { return 1; }

namespace {

constinit const SPRD_entry_t kInterface4Table[] = {
    SPRD_slot(XL_delete_sheets),
    SPRD_slot(XL_ask_sheet_count),
    SPRD_slot(XL_add_sheets),
    SPRD_slot(XL_define_name),
    SPRD_slot(XL_define_name_3d),
    SPRD_slot(XL_delete_name),
    SPRD_slot(XL_ask_name_area),
    SPRD_slot(XL_ask_name_area_3d),
    SPRD_slot(XL_recalculate),
    SPRD_slot(XL_wkbk_stub9),
};
static_assert(std::size(kInterface4Table) == 10);

SHEETLNK_INIT_PRIORITY(SHEETLNK_PRIORITY_INTERFACE_4) SPRDInterface g_interface4(4, kInterface4Table);

}  // namespace
