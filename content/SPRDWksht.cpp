// Host interface 5: the table of entries the host calls, and its registration.
#include "SPRDWksht.h"

#include <iterator>

#include "bridge/SPRDInterface.h"
#include "module/init_order.h"

// Entries that later work replaces report nothing and return their failure value.
int XL_clear_sheet(XLContext*) { return 0; }
int XL_delete_columns(XLContext*, int, int) { return 0; }
int XL_delete_rows(XLContext*, int, int) { return 0; }
int XL_set_sheet_name(XLContext*, int, const char*) { return 0; }
int XL_ask_sheet_name(XLContext*, int, char**) { return 0; }
int XL_activate_sheet(XLContext*, int) { return 0; }
int XL_ask_active_sheet(XLContext*) { return 0; }
void XL_set_sheet_defaults(XLContext*, XL_sheet_defaults_t*, int) {}
int XL_find_in_sheet(XLContext*, const char*, int, int, SPRD_cellref_t*) { return 0; }
void XL_set_width(XLContext*, int, int, int, XL_size_option) {}
void XL_ask_width(XLContext*, int, int*) {}
void XL_ask_width_pixels(XLContext*, int, int*) {}
void XL_set_height(XLContext*, int, int, int, XL_size_option) {}
void XL_ask_height(XLContext*, int, int*) {}
void XL_ask_height_pixels(XLContext*, int, int*) {}
int XL_copy_range(XLContext*, SPRD_area_t, int, int) { return 0; }

namespace {

constinit const SPRD_entry_t kInterface5Table[] = {
    SPRD_slot(XL_clear_sheet),
    SPRD_slot(XL_delete_columns),
    SPRD_slot(XL_delete_rows),
    SPRD_slot(XL_set_sheet_name),
    SPRD_slot(XL_ask_sheet_name),
    SPRD_slot(XL_activate_sheet),
    SPRD_slot(XL_ask_active_sheet),
    SPRD_slot(XL_set_sheet_defaults),
    SPRD_slot(XL_find_in_sheet),
    SPRD_slot(XL_set_width),
    SPRD_slot(XL_ask_width),
    SPRD_slot(XL_ask_width_pixels),
    SPRD_slot(XL_set_height),
    SPRD_slot(XL_ask_height),
    SPRD_slot(XL_ask_height_pixels),
    SPRD_slot(XL_copy_range),
};
static_assert(std::size(kInterface5Table) == 16);

SHEETLNK_INIT_PRIORITY(SHEETLNK_PRIORITY_INTERFACE_5) SPRDInterface g_interface5(5, kInterface5Table);

}  // namespace
