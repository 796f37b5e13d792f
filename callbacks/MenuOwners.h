// The sessions that share Excel's one menu bar and the one callback pool.
// Each session gets a number of its own when it starts; the slots it takes
// and the popups it adds record that number, so that one session's start,
// delete or quit never takes or removes what another live session made. The
// popups reached by host menu id (Excel's built-in ones, the host's Options
// and Connections menus) are shared: the sessions that looked them up are
// noted, so that the last of them is the one that resets or removes them.
#pragma once
#include <cstdint>
#include <map>
#include <set>

using XLMenuOwner = std::uint32_t;
// Owned by no session: slots taken outside a session, and the none answer.
inline constexpr XLMenuOwner kNoMenuOwner = 0;

class XLMenuOwners {
public:
    // A live session's new number: never kNoMenuOwner, never one given before.
    XLMenuOwner Open();
    // The session has ended: what it owned is owned by no live session.
    void Close(XLMenuOwner owner) noexcept;
    bool IsLive(XLMenuOwner owner) const noexcept;
    // Whether owner names a live session other than self.
    bool IsOtherLive(XLMenuOwner owner, XLMenuOwner self) const noexcept { return owner != self && IsLive(owner); }
    // Whether a live session other than self exists.
    bool OthersLive(XLMenuOwner self) const noexcept;

    // owner looked up the popup of host menu menu_id.
    void NoteSharedMenu(XLMenuOwner owner, int menu_id);
    bool Uses(XLMenuOwner owner, int menu_id) const noexcept;
    // Whether a live session other than self looked up host menu menu_id.
    bool OtherUses(XLMenuOwner self, int menu_id) const noexcept;
    // owner's menus are off the bar: it uses no shared popup any more.
    void ForgetSharedMenus(XLMenuOwner owner) noexcept;

private:
    XLMenuOwner next_ = 1;
    // The live sessions and the host menus each has looked up.
    std::map<XLMenuOwner, std::set<int>> live_;
};
