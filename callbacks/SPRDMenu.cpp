// Host interface 2: the table of entries the host calls, and its registration.
#include "SPRDMenu.h"

#include <iterator>

#include "bridge/SPRDInterface.h"
#include "module/init_order.h"

// Entries that later work replaces report nothing and return their failure value.
int XL_set_menu_label(XLContext*, int, int, const char*) { return 0; }
int XL_set_menu_state(XLContext*, int, int) { return 0; }
void XL_enable_menu(XLContext*, int, int) {}
int XL_add_menu(XLContext*, const char*) { return 0; }
void XL_delete_menu(XLContext*, int) {}
void XL_rename_menu(XLContext*, int, const char*) {}
int XL_attach_builtin_menu_item(XLContext*, int, int, int, const char*, int, int, XL_menu_callback_t, int, int) { return 0; }
int XL_set_builtin_menu_item_state(XLContext*, int, int, int) { return 0; }
void XL_enable_menu_item(XLContext*, int, int, int) {}
void XL_rename_menu_item(XLContext*, int, int, const char*) {}
void XL_menu_stub10() {}
void XL_delete_menu_item(XLContext*, int, int) {}
int XL_add_menu_item(XLContext*, int, const char*, XL_menu_callback_t, int, int, int) { return 0; }
int XL_menu_stub13() { return 0; }
void XL_menu_stub14() {}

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
