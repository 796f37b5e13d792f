// Taking the host's menus and items off Excel's menu bar: when a host menu is
// deleted, when the session quits, and when the session ends however it ends.
#include <string>
#include <vector>

#include "MenuBar.h"
#include "MenuMacroName.h"
#include "SessionMenus.h"
#include "XLMenuCallback.h"
#include "shared/ExcelDispids.h"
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

// What one session's clean-up works with: the pool, which session is
// cleaning up, and whether another live session may hold controls on the
// bar (when none does, every host control there is the session's to remove).
struct Cleanup {
    XLMenuCallbackPool* pool;
    XLMenuOwner self;
    bool othersLive;
    Failures failures;
    // A popup was kept hidden in its place for another session's indexes.
    bool keptHidden = false;

    // Whether a host item (its OnAction names a callback macro) belongs to
    // another live session, by the slot it names.
    bool HeldByOther(const Bstr& action) const {
        return othersLive && pool && pool->Owners().IsOtherLive(pool->OwnerOf(action), self);
    }
    bool OtherUses(long popup) const {
        return othersLive && popup >= 0 && pool && pool->Owners().OtherUses(self, popup);
    }
    bool SelfUses(long popup) const { return popup >= 0 && pool && pool->Owners().Uses(self, popup); }
};

// What became of the host items in a popup.
struct ItemsLeft {
    bool removed = false;  // some of the session's items were removed
    bool others = false;   // items of another live session stay
    bool failed = false;   // an item could not be removed: it stays, and its popup is found again
};

// The session's items in a popup (their OnAction names a callback macro of
// the session, or of no live session): added ones are deleted, built-in ones
// the host took over are reset, and their slots go back to the pool once
// no control names them.
ItemsLeft RemoveOwnItems(IDispatch* popup, Cleanup& cleanup) {
    ItemsLeft left;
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
            if (cleanup.HeldByOther(action)) {
                left.others = true;
                ++i;
                continue;
            }
            left.removed = true;
            if (office::Get(item.get(), L"BuiltIn").as_bool()) {
                office::Call(item.get(), L"Reset");
                ++i;
            } else {
                office::DeleteControl(item.get());  // the items behind it move up
            }
            if (cleanup.pool) cleanup.pool->Free(action, cleanup.self);
        } catch (const platform::ComError& error) {
            cleanup.failures.Add(error);
            left.failed = true;
            ++i;
        }
    }
    return left;
}

// A built-in popup: the session's items go; the popup itself is reset when
// the session tagged or changed it and no other live session still uses it.
void CleanBuiltinPopup(IDispatch* control, bool tagged, Cleanup& cleanup) {
    if (!IsPopup(control)) {
        if (tagged) office::Call(control, L"Reset");
        return;
    }
    long popup = -1;
    if (cleanup.othersLive || !tagged) popup = office::Get(control, L"Id").as_long();
    const ItemsLeft left = RemoveOwnItems(control, cleanup);
    const bool used = tagged || left.removed || cleanup.SelfUses(popup);
    if (used && !left.others && !left.failed && !cleanup.OtherUses(popup)) office::Call(control, L"Reset");
}

// A popup the session leaves while others live: deleting it would move the
// popups behind it, whose indexes other sessions hold. It stays in its
// place, hidden, marked as the session's, and no lookup of a host menu finds
// it any more; the last session to end removes it.
void KeepHiddenInPlace(IDispatch* control, bool shared, Cleanup& cleanup) {
    if (shared) {
#ifdef SHEETLNK_LEGACY
        office::Put(control, L"Tag", L"");
#else
        office::Put(control, L"Tag", L"TMZ");
#endif
        office::Put(control, L"Parameter", XL__menu_owner_mark(cleanup.self));
    }
    office::Put(control, L"Visible", false);
    cleanup.keptHidden = true;
}

// A popup the host made: deleted with its items when no other session
// lives. While others live, only the session's items in it go, and a popup
// no other live session uses (made it, looked it up, or has items in it) is
// kept hidden in its place when it is the session's own. shared_menu is the
// host menu id of the host's own popups, -1 for one that a session added
// (maker). Answers whether the popup was deleted.
bool CleanHostPopup(IDispatch* control, int shared_menu, XLMenuOwner maker, Cleanup& cleanup) {
    if (cleanup.othersLive) {
        const bool held = shared_menu >= 0 ? cleanup.OtherUses(shared_menu)
                                           : cleanup.pool && cleanup.pool->Owners().IsOtherLive(maker, cleanup.self);
        const ItemsLeft left = IsPopup(control) ? RemoveOwnItems(control, cleanup) : ItemsLeft{};
        if (held || left.others || left.failed) return false;
        const bool own = shared_menu >= 0 ? cleanup.SelfUses(shared_menu) : maker == cleanup.self;
        if (own) KeepHiddenInPlace(control, shared_menu >= 0, cleanup);
        return false;
    }
    if (cleanup.pool) {
        XL__delete_host_popup(control, *cleanup.pool, cleanup.self);
    } else {
        office::DeleteControl(control);
    }
    return true;
}

// The session that added a popup, by the mark in its Parameter.
XLMenuOwner MakerOf(IDispatch* control) {
    return XL__menu_owner_of_mark(office::Get(control, L"Parameter").as_bstr().view());
}

// One control of the bar: what of it is the session's goes. Answers whether
// the control was deleted (the controls behind it then move up by one).
bool CleanBarControl(IDispatch* control, Cleanup& cleanup) {
#ifdef SHEETLNK_LEGACY
    // The legacy build tags nothing: built-in popups are visited for the
    // session's items, the host's popups are known by their tag or mark.
    if (office::Get(control, L"BuiltIn").as_bool()) {
        CleanBuiltinPopup(control, /*tagged=*/false, cleanup);
        return false;
    }
    const int shared_menu = XL__host_menu_of_popup_tag(office::Get(control, L"Tag").as_bstr().view());
    const XLMenuOwner maker = shared_menu < 0 ? MakerOf(control) : kNoMenuOwner;
    if (shared_menu < 0 && maker == kNoMenuOwner) return false;  // not the host's
#else
    // The controls the host's menu entries created or tagged.
    const Bstr tag = office::Get(control, L"Tag").as_bstr();
    if (tag.view().substr(0, 3) != L"TMZ") return false;
    if (office::Get(control, L"BuiltIn").as_bool()) {
        CleanBuiltinPopup(control, /*tagged=*/true, cleanup);
        return false;
    }
    // With no other session live, every tagged popup is the session's own.
    const int shared_menu = XL__host_menu_of_popup_tag(tag.view());
    const XLMenuOwner maker = shared_menu < 0 && cleanup.othersLive ? MakerOf(control) : kNoMenuOwner;
#endif
    return CleanHostPopup(control, shared_menu, maker, cleanup);
}

// The Excel the session reaches: the Application it holds, else its
// workbook's; null when it holds neither.
Dispatch SessionApplication(XLContext* ctx) {
    if (ctx->application) return ctx->application;
    if (ctx->workbook) return platform::GetDispatch(ctx->workbook.get(), xl::kApplication);
    return {};
}

}  // namespace

void XL__delete_host_popup(IDispatch* control, XLMenuCallbackPool& pool, XLMenuOwner owner) {
    // The items' actions are read first and their slots freed only once the
    // popup is gone: a slot is never free while a control names it.
    std::vector<Bstr> actions;
    if (IsPopup(control)) {
        const Dispatch items = office::GetObject(control, L"CommandBarPopup.Controls");
        const long count = CountOf(items.get());
        for (long i = 1; i <= count; ++i) {
            const Dispatch item = office::ControlAt(items.get(), i);
            actions.push_back(office::Get(item.get(), L"OnAction").as_bstr());
        }
    }
    office::DeleteControl(control);
    for (const Bstr& action : actions) pool.Free(action, owner);
}

void XL__mark_popup_of_host_item(IDispatch* popup) {
#ifdef SHEETLNK_LEGACY
    (void)popup;  // the legacy build tags nothing: its quit visits every popup
#else
    if (office::Get(popup, L"BuiltIn").as_bool()) office::Put(popup, L"Tag", L"TMZ");
#endif
}

void XL__note_popup_change(XLContext* ctx, IDispatch* control) {
    if (!office::Get(control, L"BuiltIn").as_bool()) return;
    const long popup = office::Get(control, L"Id").as_long();
#ifndef SHEETLNK_LEGACY
    office::Put(control, L"Tag", L"TMZ");
#endif
    if (ctx->menuPool) ctx->menuPool->Owners().NoteSharedMenu(ctx->menuOwner, popup);
}

bool XL__remove_host_menus(IDispatch* application, XLMenuCallbackPool* pool, XLMenuOwner owner, const char* who) {
    const Dispatch bar = XL__worksheet_menu_bar_of(application);
    Cleanup cleanup{pool, owner, pool && pool->Owners().OthersLive(owner), {}};
    // Whatever stays on the bar, the session no longer uses the shared popups.
    struct Done {
        Cleanup& cleanup;
        ~Done() {
            if (cleanup.pool) cleanup.pool->Owners().ForgetSharedMenus(cleanup.self);
        }
    } done{cleanup};
    bool bar_reset = false;
#ifdef SHEETLNK_LEGACY
    // Alone on the bar, the session resets it as a whole; a refused reset
    // leaves the host's controls to be removed one by one.
    if (!cleanup.othersLive) {
        try {
            office::Call(bar.get(), L"CommandBar.Reset");
            bar_reset = true;
            if (pool) pool->FreeAllButOtherLive(owner);
        } catch (const platform::ComError& error) {
            cleanup.failures.Add(error);
        }
    }
#endif
    if (!bar_reset) {
        const Dispatch controls = office::GetObject(bar.get(), L"Controls");
        const long count = CountOf(controls.get());
        long i = 1;
        for (long visit = 0; visit < count; ++visit) {
            try {
                const Dispatch control = office::ControlAt(controls.get(), i);
                if (!CleanBarControl(control.get(), cleanup)) ++i;
            } catch (const platform::ComError& error) {
                // One control that cannot be cleaned must not leave the others on the bar.
                cleanup.failures.Add(error);
                ++i;
            }
        }
    }
    const bool complete = bar_reset || cleanup.failures.count == 0;
    if (pool) {
        XLMenuOwners& owners = pool->Owners();
        if (complete) owners.NoteOffBar(owner);
        // What stays on the bar is removed by the last session to end.
        if (cleanup.keptHidden || !complete) {
            owners.NoteLeftovers();
        } else if (!cleanup.othersLive) {
            owners.NoteNoLeftovers();
        }
    }
    if (cleanup.failures.count > 0) {
        ERROR_lprintf("SHEETLNK: %s: %d menu controls could not be cleaned up, the first with com error %08x\n", who,
                      cleanup.failures.count, static_cast<unsigned>(cleanup.failures.first));
    }
    return complete;
}

void XL__remove_session_menus(XLContext* ctx) {
    const Dispatch application = SessionApplication(ctx);
    if (application) XL__remove_host_menus(application.get(), ctx->OwnedMenuPool(), ctx->menuOwner, "XL_quit");
}

void XL__end_session_menus(XLContext* ctx, bool reach_bar) noexcept {
    XLMenuCallbackPool* const pool = ctx->OwnedMenuPool();
    if (!pool) return;
    XLMenuOwners& owners = pool->Owners();
    const XLMenuOwner self = ctx->menuOwner;
    if (!owners.IsLive(self)) return;
    bool off = !owners.IsOnBar(self);
    const bool last_with_leftovers = owners.HasLeftovers() && !owners.OthersLive(self);
    if (reach_bar && (!off || last_with_leftovers)) {
        try {
            if (const Dispatch application = SessionApplication(ctx))
                off = XL__remove_host_menus(application.get(), pool, self, "session end") || off;
        } catch (const platform::ComError& error) {
            ERROR_lprintf("SHEETLNK: session end: the menu bar could not be reached, com error %08x\n",
                          static_cast<unsigned>(error.Error()));
        } catch (...) {
            ERROR_lprintf("SHEETLNK: session end: the menu bar could not be reached\n");
        }
    }
    // Slots whose controls may still be on the bar stay taken; a click on
    // one runs nothing.
    if (off) pool->FreeAllOf(self);
    if (!off) owners.NoteLeftovers();
    owners.Close(self);
}
