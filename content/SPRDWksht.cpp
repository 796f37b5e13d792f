// Host interface 5: the table of entries the host calls, and its registration.
#include "SPRDWksht.h"

#include <iterator>

#include "shared/SPRDInterface.h"
#include "module/init_order.h"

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
