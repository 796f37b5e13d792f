// Host interface 2: the table of entries the host calls, and its registration.
#include "SPRDMenu.h"

#include <iterator>

#include "shared/SPRDInterface.h"
#include "module/init_order.h"

namespace {

constinit const SPRD_entry_t kInterface2Table[] = {
    SPRD_slot(XL_set_menu_label),
    SPRD_slot(XL_set_menu_state),
    SPRD_slot(XL_enable_menu),
    SPRD_slot(XL_add_menu),
    SPRD_slot(XL_delete_menu),
    SPRD_slot(XL_rename_menu),
    SPRD_slot(XL_attach_builtin_menu_item),
    SPRD_slot(XL_set_builtin_menu_item_state),
    SPRD_slot(XL_enable_menu_item),
    SPRD_slot(XL_rename_menu_item),
    SPRD_slot(XL_menu_stub10),
    SPRD_slot(XL_delete_menu_item),
    SPRD_slot(XL_add_menu_item),
    SPRD_slot(XL_menu_stub13),
    SPRD_slot(XL_menu_stub14),
};
static_assert(std::size(kInterface2Table) == 15);

SHEETLNK_INIT_PRIORITY(SHEETLNK_PRIORITY_INTERFACE_2) SPRDInterface g_interface2(2, kInterface2Table);

}  // namespace
