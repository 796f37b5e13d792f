// Interface 2: the host's items in the popups of Excel's menu bar, addressed
// by the popup's position on the bar and the item's position in the popup.
#include "MenuBar.h"
#include "SPRDMenu.h"
#include "XLMenuCallback.h"
#include "shared/ErrorReporting.h"

using platform::Bstr;
using platform::Dispatch;

namespace {

#define XL_TAG XL_FILE_TAG(SPRDMenu)

}  // namespace

void XL_enable_menu_item(XLContext* ctx, int menu_index, int item_index, int flag) {
    XL_VOID_ENTRY(XL_TAG) {
        if (menu_index <= 0) return;
        office::Put(XL__menu_item_at(ctx, menu_index, item_index).get(), L"Enabled", flag != 0);
    } XL_END_ENTRY;
}

void XL_rename_menu_item(XLContext* ctx, int menu_index, int item_index, const char* label) {
    XL_VOID_ENTRY(XL_TAG) {
        if (menu_index <= 0 || item_index < 1) return;
        office::Put(XL__menu_item_at(ctx, menu_index, item_index).get(), L"Caption", Bstr::FromAnsi(label));
    } XL_END_ENTRY;
}

void XL_delete_menu_item(XLContext* ctx, int menu_index, int item_index) {
    XL_VOID_ENTRY(XL_TAG) {
        if (menu_index <= 0 || item_index < 1) return;
        const Dispatch item = XL__menu_item_at(ctx, menu_index, item_index);
        // The item's callback slot goes back to the pool once the item is
        // gone: a slot is never free while a control names it.
        const Bstr on_action = office::Get(item.get(), L"OnAction").as_bstr();
        if (!ctx->menuPool) platform::ThrowComError(E_POINTER);
        office::DeleteControl(item.get());
        ctx->menuPool->Free(on_action, ctx->menuOwner);
    } XL_END_ENTRY;
}

int XL_add_menu_item(XLContext* ctx, int menu_index, const char* label, XL_menu_callback_t callback, int data, int tag,
                     int begin_group) {
    return XL_ENTRY(XL_TAG, 0) {
        if (menu_index <= 0) return 0;
        const Dispatch popup = XL__menu_bar_control(ctx, menu_index);
        XL__mark_popup_of_host_item(popup.get());
        const Dispatch items = office::GetObject(popup.get(), L"CommandBarPopup.Controls");
        const Dispatch item = office::AddControl(items.get(), office::kControlButton, true);
        office::Put(item.get(), L"Caption", Bstr::FromAnsi(label));
        if (begin_group == 1) office::Put(item.get(), L"BeginGroup", true);
        office::Put(item.get(), L"Tag", XL__menu_item_tag(tag));
        const int index = static_cast<int>(office::Get(item.get(), L"Index").as_long());
        return XL__attach_menu_callback(ctx, item.get(), callback, data, tag) ? index : 0;
    } XL_END_ENTRY;
}

// Slots the host calls but that have nothing to do.
void XL_menu_stub10() {}
int XL_menu_stub13() { return 0; }
void XL_menu_stub14() {}
