// What the menu entries share: late-bound calls on Office command-bar objects,
// the session's "Worksheet Menu Bar", its controls by index, the menu states
// and the callback slot a host menu item runs.
#pragma once
#include <cstdint>
#include <string_view>
#include <utility>

#include "MenuOwners.h"
#include "shared/ExcelObjects.h"
#include "session/XLContext.h"
#include "hostapi/host_types.h"
#include "platform/dispatch_call.h"

namespace office {

// msoControlButton and msoControlPopup.
inline constexpr long kControlButton = 1;
inline constexpr long kControlPopup = 10;

// Office members are reached by name: their DISPIDs are the command bars'
// own. Each name is looked up once (a lookup is a round trip to Excel) and
// its DISPID kept for the process. A name that two Office interfaces carry
// under different DISPIDs is spelled with its interface, as
// "CommandBarPopup.Controls"; the lookup asks for the part after the dot.
DISPID IdOf(IDispatch* object, const wchar_t* member);

template <class... A>
platform::Variant Get(IDispatch* object, const wchar_t* member, A&&... args) {
    return platform::Get(object, IdOf(object, member), std::forward<A>(args)...);
}
template <class... A>
platform::Dispatch GetObject(IDispatch* object, const wchar_t* member, A&&... args) {
    return XL__object_of(Get(object, member, std::forward<A>(args)...));
}
template <class V>
void Put(IDispatch* object, const wchar_t* member, V&& value) {
    platform::Put(object, IdOf(object, member), std::forward<V>(value));
}
template <class... A>
platform::Variant Call(IDispatch* object, const wchar_t* member, A&&... args) {
    return platform::Call(object, IdOf(object, member), std::forward<A>(args)...);
}

// FindControl on a command bar with one criterion, the other four missing:
// the control with that Office id, or with that tag. Null when there is none.
platform::Dispatch FindControlById(IDispatch* bar, long id);
platform::Dispatch FindControlByTag(IDispatch* bar, const wchar_t* tag);
// Controls.Add(Type, Id, Parameter, Before, Temporary) at the end of a list;
// temporary controls pass Temporary as VT_I2 True.
platform::Dispatch AddControl(IDispatch* controls, long type, bool temporary);
// Delete with Temporary missing.
void DeleteControl(IDispatch* control);
// The control at a 1-based index of a Controls collection.
platform::Dispatch ControlAt(IDispatch* controls, long index);

}  // namespace office

// Application.CommandBars("Worksheet Menu Bar") of an application, and of
// the session's workbook (through the application the session holds).
// An entry that reaches the bar notes that the session has something there.
platform::Dispatch XL__worksheet_menu_bar_of(IDispatch* application);
platform::Dispatch XL__worksheet_menu_bar(XLContext* ctx);
// The bar's control at menu_index.
platform::Dispatch XL__menu_bar_control(XLContext* ctx, int menu_index);
// Control item_index of the popup at menu_index, through the popup's CommandBar.
platform::Dispatch XL__menu_item_at(XLContext* ctx, int menu_index, int item_index);

// Host menu state codes: 0 hides, 1 shows, 2 enables, 3 disables; any other
// value changes nothing.
void XL__apply_menu_state(IDispatch* control, int state);

// The host tag of a menu item as decimal text.
platform::Bstr XL__menu_item_tag(std::int32_t tag);

// Takes a callback slot of the session for a host menu item and names its
// macro as the control's OnAction; builtin_item is the Office control id of
// a built-in item (whose earlier slot goes back to the pool), 0 for an item
// the host added. With every slot busy the control keeps no OnAction, the
// host's log says so, and false comes back.
bool XL__attach_menu_callback(XLContext* ctx, IDispatch* control, XL_menu_callback_t callback, std::int32_t data,
                              std::int32_t tag, long builtin_item = 0);

// The mark a popup the host added carries in its Parameter: the number of
// the session that added it. The owner a mark names; kNoMenuOwner for a text
// that is no mark.
platform::Bstr XL__menu_owner_mark(XLMenuOwner owner);
XLMenuOwner XL__menu_owner_of_mark(std::wstring_view mark) noexcept;

// Deletes a popup the host made and gives its items' callback slots back to
// the pool once it is gone: those of owner and those no live session owns.
class XLMenuCallbackPool;
void XL__delete_host_popup(IDispatch* control, XLMenuCallbackPool& pool, XLMenuOwner owner);
// A built-in popup that gets a host item is tagged "TMZ", so that quitting the
// session finds the item there.
void XL__mark_popup_of_host_item(IDispatch* popup);
// A popup of the bar the session changes by its index: a built-in one is
// noted as the session's (and tagged "TMZ"), so that the session's end puts
// it back once no other live session uses it.
void XL__note_popup_change(XLContext* ctx, IDispatch* control);
// Takes a session's menus off the application's "Worksheet Menu Bar": with
// no other live session, the popups it added and the host's own are deleted,
// and the built-in ones it changed reset. While others live, its items are
// removed, a built-in popup it changed is reset and a popup of its own is
// kept hidden in its place once no other live session uses them: what
// another live session made, and the index of every popup, stay. The legacy
// build resets the whole bar when no other session lives, and goes on
// control by control when that is refused. A control that fails is left and
// the rest are still cleaned; the failures make one line in the host's log,
// which names who cleans up. A bar that cannot be reached is raised. Answers
// whether nothing failed.
bool XL__remove_host_menus(IDispatch* application, XLMenuCallbackPool* pool, XLMenuOwner owner, const char* who);

// Whether tag is the tag of one of the host's own popups (host menus 6 and 8),
// compared without regard to case.
bool XL__is_host_popup_tag(std::wstring_view tag);
// The host menu id of the host's own popup with that tag; -1 for none.
int XL__host_menu_of_popup_tag(std::wstring_view tag);

// The popup of a host menu id and a built-in item of a host menu, or null.
platform::Dispatch XL__find_menu_popup(XLContext* ctx, int menu_id);
platform::Dispatch XL__find_builtin_menu_item(XLContext* ctx, IDispatch* popup, int menu_id, int item_id);
