// The sessions that share Excel's one menu bar and the one callback pool.
// Each session gets a number of its own when it starts; the slots it takes
// and the popups it adds record that number, so that one session's start,
// delete or quit never takes or removes what another live session made. The
// shared popups (Excel's built-in ones, which sessions relabel, hide, disable
// or put items in, and the host's Options and Connections menus) are noted
// for the sessions that changed them, so that the last of them is the one
// that resets or removes them.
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

    // owner changed a shared popup: a built-in one by its Office control id,
    // or the host's own by its host menu id (the two never meet: Office ids
    // of popups are far above the host's ids).
    void NoteSharedMenu(XLMenuOwner owner, long popup);
    bool Uses(XLMenuOwner owner, long popup) const noexcept;
    // Whether a live session other than self changed that shared popup.
    bool OtherUses(XLMenuOwner self, long popup) const noexcept;
    // owner's menus are off the bar: it uses no shared popup any more.
    void ForgetSharedMenus(XLMenuOwner owner) noexcept;

    // owner has reached the menu bar since its menus last came off it
    // completely: its end must take them off.
    void NoteOnBar(XLMenuOwner owner);
    bool IsOnBar(XLMenuOwner owner) const noexcept;
    void NoteOffBar(XLMenuOwner owner) noexcept;

    // An ended session left something on the bar (a popup kept hidden in its
    // place for the others' indexes, a control that could not be removed):
    // the last session to end removes what is left.
    void NoteLeftovers() noexcept { leftovers_ = true; }
    bool HasLeftovers() const noexcept { return leftovers_; }
    void NoteNoLeftovers() noexcept { leftovers_ = false; }

private:
    struct Live {
        std::set<long> shared;
        bool onBar = false;
    };
    XLMenuOwner next_ = 1;
    // The live sessions, the shared popups each has changed, and whether
    // each has something on the bar.
    std::map<XLMenuOwner, Live> live_;
    bool leftovers_ = false;
};
