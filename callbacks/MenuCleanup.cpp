// Taking the host's menus and items off Excel's menu bar: when a host menu is
// deleted, and when the session quits.
#include <string>

#include "MenuBar.h"
#include "MenuMacroName.h"
#include "XLMenuCallback.h"
#include "hostapi/hostsys.h"
#include "platform/com_error.h"

using platform::Bstr;
using platform::Dispatch;

namespace {

bool IsPopup(IDispatch* control) { return office::Get(control, L"Type").as_long() == office::kControlPopup; }

long CountOf(IDispatch* controls) { return office::Get(controls, L"Count").as_long(); }

// The failures of a clean-up that goes on past them: how many, and the first.
struct Failures {
    int count = 0;
    HRESULT first = S_OK;
    void Add(const platform::ComError& error) {
        if (count++ == 0) first = error.Error();
    }
};

#ifndef SHEETLNK_LEGACY
// The host's items in a built-in popup (their OnAction names a callback
// macro): added ones are deleted, built-in ones the host took over are reset,
// and their slots go back to the pool.
void RemoveHostItems(IDispatch* popup, XLMenuCallbackPool* pool, Failures& failures) {
    const Dispatch items = office::GetObject(popup, L"CommandBarPopup.Controls");
    const long count = CountOf(items.get());
    long i = 1;
    for (long visit = 0; visit < count; ++visit) {
        try {
            const Dispatch item = office::ControlAt(items.get(), i);
            const Bstr action = office::Get(item.get(), L"OnAction").as_bstr();
            if (!XL__is_menu_macro_name(action.view())) {
                ++i;
                continue;
            }
            if (pool) pool->Free(action);
            if (office::Get(item.get(), L"BuiltIn").as_bool()) {
                office::Call(item.get(), L"Reset");
                ++i;
            } else {
                office::DeleteControl(item.get());  // the items behind it move up
            }
        } catch (const platform::ComError& error) {
            failures.Add(error);
            ++i;
        }
    }
}
#endif

}  // namespace

void XL__free_menu_item_slots(IDispatch* control, XLMenuCallbackPool& pool) {
    if (!IsPopup(control)) return;
    const Dispatch items = office::GetObject(control, L"CommandBarPopup.Controls");
    const long count = CountOf(items.get());
    for (long i = 1; i <= count; ++i) {
        const Dispatch item = office::ControlAt(items.get(), i);
        pool.Free(office::Get(item.get(), L"OnAction").as_bstr());
    }
}

void XL__mark_popup_of_host_item(IDispatch* popup) {
#ifdef SHEETLNK_LEGACY
    (void)popup;  // the legacy build resets the whole bar at quit
#else
    if (office::Get(popup, L"BuiltIn").as_bool()) office::Put(popup, L"Tag", L"TMZ");
#endif
}

void XL__remove_host_menus(IDispatch* application, XLMenuCallbackPool* pool) {
    const Dispatch bar = XL__worksheet_menu_bar_of(application);
    Failures failures;
#ifdef SHEETLNK_LEGACY
    (void)pool;
    try {
        office::Call(bar.get(), L"CommandBar.Reset");
    } catch (const platform::ComError& error) {
        failures.Add(error);
    }
#else
    const Dispatch controls = office::GetObject(bar.get(), L"Controls");
    const long count = CountOf(controls.get());
    long i = 1;
    for (long visit = 0; visit < count; ++visit) {
        try {
            const Dispatch control = office::ControlAt(controls.get(), i);
            const Bstr tag = office::Get(control.get(), L"Tag").as_bstr();
            if (tag.view().substr(0, 3) != L"TMZ") {
                ++i;
            } else if (office::Get(control.get(), L"BuiltIn").as_bool()) {
                if (IsPopup(control.get())) RemoveHostItems(control.get(), pool, failures);
                office::Call(control.get(), L"Reset");
                ++i;
            } else {
                if (pool) XL__free_menu_item_slots(control.get(), *pool);
                office::DeleteControl(control.get());  // the controls behind it move up
            }
        } catch (const platform::ComError& error) {
            // One control that cannot be cleaned must not leave the others on the bar.
            failures.Add(error);
            ++i;
        }
    }
#endif
    if (failures.count > 0) {
        ERROR_lprintf("SHEETLNK: XL_quit: %d menu controls could not be cleaned up, the first with com error %08x\n",
                      failures.count, static_cast<unsigned>(failures.first));
    }
}
