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

void XLMenuOwners::NoteSharedMenu(XLMenuOwner owner, long popup) {
    if (const auto found = live_.find(owner); found != live_.end()) found->second.shared.insert(popup);
}

bool XLMenuOwners::Uses(XLMenuOwner owner, long popup) const noexcept {
    const auto found = live_.find(owner);
    return found != live_.end() && found->second.shared.contains(popup);
}

bool XLMenuOwners::OtherUses(XLMenuOwner self, long popup) const noexcept {
    for (const auto& [owner, live] : live_) {
        if (owner != self && live.shared.contains(popup)) return true;
    }
    return false;
}

void XLMenuOwners::ForgetSharedMenus(XLMenuOwner owner) noexcept {
    if (const auto found = live_.find(owner); found != live_.end()) found->second.shared.clear();
}

void XLMenuOwners::NoteOnBar(XLMenuOwner owner) {
    if (const auto found = live_.find(owner); found != live_.end()) found->second.onBar = true;
}

bool XLMenuOwners::IsOnBar(XLMenuOwner owner) const noexcept {
    const auto found = live_.find(owner);
    return found != live_.end() && found->second.onBar;
}

void XLMenuOwners::NoteOffBar(XLMenuOwner owner) noexcept {
    if (const auto found = live_.find(owner); found != live_.end()) found->second.onBar = false;
}
