// Interface 2: the popups on Excel's menu bar, addressed by their position.
#include <string>

#include "MenuBar.h"
#include "SPRDMenu.h"
#include "bridge/ErrorReporting.h"

using platform::Bstr;
using platform::Dispatch;

namespace {

#define XL_TAG XL_FILE_TAG(SPRDMenu)

#ifndef SHEETLNK_LEGACY
// "TMZ" and the label, whatever the label's length: the tag marks the popup
// for removal when the session quits.
Bstr HostPopupTag(const char* label) { return Bstr::FromAnsi(("TMZ" + std::string(label ? label : "")).c_str()); }
#endif

}  // namespace

void XL_enable_menu(XLContext* ctx, int menu_index, int flag) {
    XL_VOID_ENTRY(XL_TAG) {
        const Dispatch popup = XL__menu_bar_control(ctx, menu_index);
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
        return static_cast<int>(office::Get(popup.get(), L"Index").as_long());
    } XL_END_ENTRY;
}

void XL_delete_menu(XLContext* ctx, int menu_index) {
    XL_VOID_ENTRY(XL_TAG) {
        if (menu_index <= 0) return;
        office::DeleteControl(XL__menu_bar_control(ctx, menu_index).get());
    } XL_END_ENTRY;
}

void XL_rename_menu(XLContext* ctx, int menu_index, const char* label) {
    XL_VOID_ENTRY(XL_TAG) {
        if (menu_index <= 0) return;
        office::Put(XL__menu_bar_control(ctx, menu_index).get(), L"Caption", Bstr::FromAnsi(label));
    } XL_END_ENTRY;
}
