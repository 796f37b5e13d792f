#include "MenuOwners.h"

XLMenuOwner XLMenuOwners::Open() {
    XLMenuOwner owner = next_++;
    if (owner == kNoMenuOwner) owner = next_++;  // after a wrap of the counter
    live_[owner];
    return owner;
}

void XLMenuOwners::Close(XLMenuOwner owner) noexcept { live_.erase(owner); }

bool XLMenuOwners::IsLive(XLMenuOwner owner) const noexcept {
    return owner != kNoMenuOwner && live_.contains(owner);
}

bool XLMenuOwners::OthersLive(XLMenuOwner self) const noexcept {
    return live_.size() > (IsLive(self) ? 1u : 0u);
}

void XLMenuOwners::NoteSharedMenu(XLMenuOwner owner, int menu_id) {
    if (const auto found = live_.find(owner); found != live_.end()) found->second.insert(menu_id);
}

bool XLMenuOwners::Uses(XLMenuOwner owner, int menu_id) const noexcept {
    const auto found = live_.find(owner);
    return found != live_.end() && found->second.contains(menu_id);
}

bool XLMenuOwners::OtherUses(XLMenuOwner self, int menu_id) const noexcept {
    for (const auto& [owner, menus] : live_) {
        if (owner != self && menus.contains(menu_id)) return true;
    }
    return false;
}

void XLMenuOwners::ForgetSharedMenus(XLMenuOwner owner) noexcept {
    if (const auto found = live_.find(owner); found != live_.end()) found->second.clear();
}
