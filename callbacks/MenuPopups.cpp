// Interface 2: host menus named by their host menu id. The ids stand for
// Excel's built-in File, Edit, View and Tools popups and for two popups of
// the host's own; a few host items stand for built-in items of those popups.
#include "MenuBar.h"
#include "SPRDMenu.h"
#include "XLMenuCallback.h"
#include "shared/ErrorReporting.h"

using platform::Bstr;
using platform::Dispatch;

namespace {

#define XL_TAG XL_FILE_TAG(SPRDMenu)

struct PopupRow {
    int menu_id;
    long office_id;        // a built-in popup; 0 for the host's own
    const wchar_t* tag;    // the host's own popup: its tag and first caption
};

#ifdef SHEETLNK_LEGACY
constexpr PopupRow kPopups[] = {
    {0, 30002, nullptr}, {1, 30003, nullptr}, {3, 30004, nullptr},
    {5, 30007, nullptr}, {6, 0, L"Options"},  {8, 0, L"Connections"},
};
#else
constexpr PopupRow kPopups[] = {
    {0, 30002, nullptr}, {1, 30003, nullptr}, {3, 30004, nullptr},
    {5, 30007, nullptr}, {6, 0, L"TMZOptions"}, {8, 0, L"TMZConnections"},
};
#endif

struct ItemRow {
    int menu_id;
    int item_id;
    long office_id;
};

constexpr ItemRow kBuiltinItems[] = {{0, 1, 23}, {0, 4, 748}, {5, 4, 856}};

// The host's own popup, added at the end of the bar when it is not there yet.
Dispatch HostPopup(IDispatch* bar, const wchar_t* tag) {
    if (Dispatch found = office::FindControlByTag(bar, tag)) return found;
    const Dispatch controls = office::GetObject(bar, L"Controls");
    Dispatch popup = office::AddControl(controls.get(), office::kControlPopup, false);
    office::Put(popup.get(), L"Caption", tag);
    office::Put(popup.get(), L"Tag", tag);
    return popup;
}

// A built-in popup, tagged so that quitting the session resets it.
Dispatch BuiltinPopup(IDispatch* bar, long office_id) {
    Dispatch popup = office::FindControlById(bar, office_id);
#ifdef SHEETLNK_LEGACY
    return popup;
#else
    // A popup that is not there cannot be tagged: the entry fails.
    if (!popup) platform::ThrowComError(E_POINTER);
    office::Put(popup.get(), L"Tag", L"TMZ");
    return popup;
#endif
}

// The built-in item of a host menu and item id, or null.
Dispatch BuiltinItem(XLContext* ctx, int menu_id, int item_id) {
    const Dispatch popup = XL__find_menu_popup(ctx, menu_id);
    return popup ? XL__find_builtin_menu_item(ctx, popup.get(), menu_id, item_id) : Dispatch();
}

// The Office control id of a host menu's built-in item; 0 for none.
long BuiltinItemId(int menu_id, int item_id) {
    for (const ItemRow& row : kBuiltinItems) {
        if (row.menu_id == menu_id && row.item_id == item_id) return row.office_id;
    }
    return 0;
}

}  // namespace

bool XL__is_host_popup_tag(std::wstring_view tag) { return XL__host_menu_of_popup_tag(tag) >= 0; }

int XL__host_menu_of_popup_tag(std::wstring_view tag) {
    for (const PopupRow& row : kPopups) {
        if (row.tag && CompareStringOrdinal(row.tag, -1, tag.data(), static_cast<int>(tag.size()), TRUE) == CSTR_EQUAL) {
            return row.menu_id;
        }
    }
    return -1;
}

Dispatch XL__find_menu_popup(XLContext* ctx, int menu_id) {
    const Dispatch bar = XL__worksheet_menu_bar(ctx);
    for (const PopupRow& row : kPopups) {
        if (row.menu_id != menu_id) continue;
        Dispatch popup = row.tag ? HostPopup(bar.get(), row.tag) : BuiltinPopup(bar.get(), row.office_id);
        // The popup is shared: the session's quit leaves it to the last
        // session using it. Built-in popups are known by their Office id.
        if (popup && ctx->menuPool)
            ctx->menuPool->Owners().NoteSharedMenu(ctx->menuOwner, row.tag ? row.menu_id : row.office_id);
        return popup;
    }
    return {};
}

Dispatch XL__find_builtin_menu_item(XLContext*, IDispatch* popup, int menu_id, int item_id) {
    for (const ItemRow& row : kBuiltinItems) {
        if (row.menu_id != menu_id || row.item_id != item_id) continue;
        const Dispatch popup_bar = office::GetObject(popup, L"CommandBar");
        return office::FindControlById(popup_bar.get(), row.office_id);
    }
    return {};
}

int XL_set_menu_label(XLContext* ctx, int menu_id, int, const char* label) {
    return XL_ENTRY(XL_TAG, 0) {
        const Dispatch popup = XL__find_menu_popup(ctx, menu_id);
        if (!popup) return 0;
        office::Put(popup.get(), L"Caption", Bstr::FromAnsi(label));
        return static_cast<int>(office::Get(popup.get(), L"Index").as_long());
    } XL_END_ENTRY;
}

int XL_set_menu_state(XLContext* ctx, int menu_id, int state) {
    return XL_ENTRY(XL_TAG, 0) {
        const Dispatch popup = XL__find_menu_popup(ctx, menu_id);
        if (!popup) return 0;
        XL__apply_menu_state(popup.get(), state);
        return 1;
    } XL_END_ENTRY;
}

int XL_attach_builtin_menu_item(XLContext* ctx, int menu_id, int item_id, int, const char* label, int, int,
                                XL_menu_callback_t callback, int data, int tag) {
    return XL_ENTRY(XL_TAG, 0) {
        const Dispatch item = BuiltinItem(ctx, menu_id, item_id);
        if (!item) return 0;
        office::Put(item.get(), L"Caption", Bstr::FromAnsi(label));
        office::Put(item.get(), L"Tag", XL__menu_item_tag(tag));
        XL__attach_menu_callback(ctx, item.get(), callback, data, tag, BuiltinItemId(menu_id, item_id));
        return 0;
    } XL_END_ENTRY;
}

int XL_set_builtin_menu_item_state(XLContext* ctx, int menu_id, int item_id, int state) {
    return XL_ENTRY(XL_TAG, 0) {
        const Dispatch item = BuiltinItem(ctx, menu_id, item_id);
        if (!item) return 0;
        XL__apply_menu_state(item.get(), state);
        return 1;
    } XL_END_ENTRY;
}
