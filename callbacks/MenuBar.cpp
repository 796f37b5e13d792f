#include "MenuBar.h"

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "XLMenuCallback.h"
#include "shared/ExcelDispids.h"
#include "hostapi/hostsys.h"
#include "platform/com_error.h"

using platform::Bstr;
using platform::Dispatch;
using platform::Variant;

namespace office {

DISPID IdOf(IDispatch* object, const wchar_t* member) {
    static std::map<std::wstring, DISPID, std::less<>> known;
    const std::wstring_view key(member);
    if (const auto found = known.find(key); found != known.end()) return found->second;
    const std::size_t dot = key.rfind(L'.');
    const DISPID id = platform::IdOfName(object, dot == std::wstring_view::npos ? member : member + dot + 1);
    known.emplace(key, id);
    return id;
}

namespace {

// Nothing (a null object, or no value at all) is none; anything else must be an object.
Dispatch ObjectOrNone(const Variant& value) {
    const bool nothing = value.vt == VT_EMPTY || value.vt == VT_NULL ||
                         ((value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) && !value.punkVal);
    return nothing ? Dispatch() : XL__object_of(value);
}

Variant FindControl(IDispatch* bar, Variant id, Variant tag) {
    const Variant missing = Variant::Missing();
    return Call(bar, L"FindControl", missing, id, tag, missing, missing);
}

}  // namespace

Dispatch FindControlById(IDispatch* bar, long id) {
    return ObjectOrNone(FindControl(bar, Variant(id), Variant::Missing()));
}

Dispatch FindControlByTag(IDispatch* bar, const wchar_t* tag) {
    return ObjectOrNone(FindControl(bar, Variant::Missing(), Variant(tag)));
}

Dispatch AddControl(IDispatch* controls, long type, bool temporary) {
    const Variant missing = Variant::Missing();
    Variant temporary_arg = Variant::Missing();
    if (temporary) {
        temporary_arg.vt = VT_I2;
        temporary_arg.iVal = VARIANT_TRUE;
    }
    return XL__object_of(Call(controls, L"Add", Variant(type), missing, missing, missing, temporary_arg));
}

void DeleteControl(IDispatch* control) { Call(control, L"Delete", Variant::Missing()); }

Dispatch ControlAt(IDispatch* controls, long index) {
    // Item is the collection's default member.
    return XL__object_of(platform::Get(controls, DISPID_VALUE, Variant(index)));
}

}  // namespace office

Dispatch XL__worksheet_menu_bar_of(IDispatch* application) {
    const Dispatch bars = office::GetObject(application, L"CommandBars");
    // Office collections answer Item as their default member.
    return XL__object_of(platform::Get(bars.get(), DISPID_VALUE, L"Worksheet Menu Bar"));
}

Dispatch XL__worksheet_menu_bar(XLContext* ctx) {
    IDispatch* workbook = XL__session_workbook(ctx);
    // Whatever the entry changes, the session's end takes it off the bar.
    if (ctx->menuPool) ctx->menuPool->Owners().NoteOnBar(ctx->menuOwner);
    if (ctx->application) return XL__worksheet_menu_bar_of(ctx->application.get());
    const Dispatch application = XL__get_object(workbook, xl::kApplication);
    return XL__worksheet_menu_bar_of(application.get());
}

Dispatch XL__menu_bar_control(XLContext* ctx, int menu_index) {
    const Dispatch bar = XL__worksheet_menu_bar(ctx);
    const Dispatch controls = office::GetObject(bar.get(), L"Controls");
    return office::ControlAt(controls.get(), menu_index);
}

Dispatch XL__menu_item_at(XLContext* ctx, int menu_index, int item_index) {
    const Dispatch popup = XL__menu_bar_control(ctx, menu_index);
    const Dispatch popup_bar = office::GetObject(popup.get(), L"CommandBar");
    const Dispatch items = office::GetObject(popup_bar.get(), L"Controls");
    return office::ControlAt(items.get(), item_index);
}

void XL__apply_menu_state(IDispatch* control, int state) {
    switch (state) {
        case 0: office::Put(control, L"Visible", false); break;
        case 1: office::Put(control, L"Visible", true); break;
        case 2: office::Put(control, L"Enabled", true); break;
        case 3: office::Put(control, L"Enabled", false); break;
        default: break;
    }
}

Bstr XL__menu_item_tag(std::int32_t tag) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(tag));
    return Bstr::FromAnsi(text);
}

bool XL__attach_menu_callback(XLContext* ctx, IDispatch* control, XL_menu_callback_t callback, std::int32_t data,
                              std::int32_t tag, long builtin_item) {
    if (!ctx->menuPool) platform::ThrowComError(E_POINTER);
    const XLMenuCallback* slot =
        builtin_item ? ctx->menuPool->AllocateForBuiltinItem(builtin_item, callback, data, tag, ctx->menuOwner)
                     : ctx->menuPool->Allocate(callback, data, tag, ctx->menuOwner);
    if (!slot) {
        // An OnAction naming another slot's macro would fire the wrong host callback.
        ERROR_lprintf("SHEETLNK: menu callback pool full, menu item %d gets no action\n", static_cast<int>(tag));
        return false;
    }
    office::Put(control, L"OnAction", slot->GetMacroName());
    return true;
}

namespace {

constexpr std::wstring_view kOwnerMarkPrefix = L"SHEETLNK session ";

}  // namespace

Bstr XL__menu_owner_mark(XLMenuOwner owner) {
    return Bstr(std::wstring_view(std::wstring(kOwnerMarkPrefix) + std::to_wstring(owner)));
}

XLMenuOwner XL__menu_owner_of_mark(std::wstring_view mark) noexcept {
    if (mark.substr(0, kOwnerMarkPrefix.size()) != kOwnerMarkPrefix) return kNoMenuOwner;
    const std::wstring_view digits = mark.substr(kOwnerMarkPrefix.size());
    if (digits.empty() || digits.size() > 10) return kNoMenuOwner;
    std::uint64_t owner = 0;
    for (const wchar_t c : digits) {
        if (c < L'0' || c > L'9') return kNoMenuOwner;
        owner = owner * 10 + static_cast<std::uint64_t>(c - L'0');
    }
    return owner > 0xFFFFFFFFu ? kNoMenuOwner : static_cast<XLMenuOwner>(owner);
}
