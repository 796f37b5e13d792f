// Host interface 4: the table of entries the host calls, and its registration.
#include "SPRDWkbk.h"

#include <iterator>

#include "shared/SPRDInterface.h"
#include "module/init_order.h"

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
