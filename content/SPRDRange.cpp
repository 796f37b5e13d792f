// Host interface 6: the table of entries the host calls, and its registration.
#include "SPRDRange.h"

#include <iterator>

#include "shared/SPRDInterface.h"
#include "module/init_order.h"

namespace {

constinit const SPRD_entry_t kInterface6Table[] = {
    SPRD_slot(XL_extent),
    SPRD_slot(XL_extent_3d),
    SPRD_slot(XL_ask_selection),
    SPRD_slot(XL_ask_selection_3d),
    SPRD_slot(XL_find_in_range),
    SPRD_slot(XL_clear_range),
    SPRD_slot(XL_clear_range_3d),
    SPRD_slot(XL_set_range_font_style),
    SPRD_slot(XL_set_range_number_format),
    SPRD_slot(XL_ask_range_number_format),
};
static_assert(std::size(kInterface6Table) == 10);

SHEETLNK_INIT_PRIORITY(SHEETLNK_PRIORITY_INTERFACE_6) SPRDInterface g_interface6(6, kInterface6Table);

}  // namespace
