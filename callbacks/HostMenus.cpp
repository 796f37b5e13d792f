// Interface 2: the popups on Excel's menu bar, addressed by their position.
#include <string>

#include "MenuBar.h"
#include "SPRDMenu.h"
#include "shared/ErrorReporting.h"
#include "platform/com_error.h"

using platform::Bstr;
using platform::Dispatch;

namespace {

#define XL_TAG XL_FILE_TAG(SPRDMenu)

#ifndef SHEETLNK_LEGACY
// "TMZ" and the label, whatever the label's length: the tag marks the popup
// for removal when the session quits. A label that would give the tag of one
// of the host's own popups ("Options") gets "TMZ_" instead, so that a lookup
// of that host menu never takes the added popup for its own.
Bstr HostPopupTag(const char* label) {
    const std::wstring tag = L"TMZ" + platform::AnsiToWide(label);
    return Bstr(std::wstring_view(XL__is_host_popup_tag(tag) ? L"TMZ_" + tag.substr(3) : tag));
}
#endif

}  // namespace

void XL_enable_menu(XLContext* ctx, int menu_index, int flag) {
    XL_VOID_ENTRY(XL_TAG) {
        const Dispatch popup = XL__menu_bar_control(ctx, menu_index);
        XL__note_popup_change(ctx, popup.get());
        office::Put(popup.get(), L"Enabled", flag != 0);
    } XL_END_ENTRY;
}

int XL_add_menu(XLContext* ctx, const char* label) {
    return XL_ENTRY(XL_TAG, 0) {
        const Dispatch bar = XL__worksheet_menu_bar(ctx);
        const Dispatch controls = office::GetObject(bar.get(), L"Controls");
        const Dispatch popup = office::AddControl(controls.get(), office::kControlPopup, false);
        office::Put(popup.get(), L"Caption", Bstr::FromAnsi(label));
#ifndef SHEETLNK_LEGACY
        office::Put(popup.get(), L"Tag", HostPopupTag(label));
#endif
        // Which session added it: only that session's quit removes it.
        office::Put(popup.get(), L"Parameter", XL__menu_owner_mark(ctx->menuOwner));
        return static_cast<int>(office::Get(popup.get(), L"Index").as_long());
    } XL_END_ENTRY;
}

void XL_delete_menu(XLContext* ctx, int menu_index) {
    XL_VOID_ENTRY(XL_TAG) {
        if (menu_index <= 0) return;
        const Dispatch popup = XL__menu_bar_control(ctx, menu_index);
        // Its items' callback slots go back to the pool with it.
        if (!ctx->menuPool) platform::ThrowComError(E_POINTER);
        XL__delete_host_popup(popup.get(), *ctx->menuPool, ctx->menuOwner);
    } XL_END_ENTRY;
}

void XL_rename_menu(XLContext* ctx, int menu_index, const char* label) {
    XL_VOID_ENTRY(XL_TAG) {
        if (menu_index <= 0) return;
        const Dispatch popup = XL__menu_bar_control(ctx, menu_index);
        XL__note_popup_change(ctx, popup.get());
        office::Put(popup.get(), L"Caption", Bstr::FromAnsi(label));
    } XL_END_ENTRY;
}
