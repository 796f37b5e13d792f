// The pool of menu callbacks that clicks on the host's Excel menu items fire.
// Each slot has a number and an add-in macro named after it; a control whose
// OnAction names the macro brings its click back to the slot's host callback.
#pragma once
#include <array>
#include <cstdint>

#include "MenuOwners.h"
#include "hostapi/host_types.h"
#include "platform/bstr.h"
#include "platform/dispatch_call.h"

class XLMenuCallback {
public:
    XLMenuCallback() noexcept = default;
    virtual ~XLMenuCallback() = default;

    void SetIndex(std::int32_t number) noexcept { number_ = number; }
    std::int32_t Number() const noexcept { return number_; }
    XL_menu_callback_t GetCallback() const noexcept { return callback_; }
    std::int32_t Data() const noexcept { return data_; }
    std::int32_t Tag() const noexcept { return tag_; }
    // The session the slot belongs to, and the built-in item it is attached
    // to (its Office control id; 0 for an item the host added).
    XLMenuOwner Owner() const noexcept { return owner_; }
    long BuiltinItem() const noexcept { return builtinItem_; }
    // Set(nullptr, -1, -1) frees the slot, which then belongs to no session.
    void Set(XL_menu_callback_t callback, std::int32_t data, std::int32_t tag) noexcept {
        callback_ = callback;
        data_ = data;
        tag_ = tag;
        if (!callback) SetOwner(kNoMenuOwner, 0);
    }
    void SetOwner(XLMenuOwner owner, long builtin_item) noexcept {
        owner_ = owner;
        builtinItem_ = builtin_item;
    }
    // "QVMenuCallback<number>": the add-in macro that fires this slot.
    platform::Bstr GetMacroName() const;
    // Calls the host callback with its data and tag; a free slot says so in a box.
    void Fire() const;

private:
    std::int32_t number_ = -1;
    XL_menu_callback_t callback_ = nullptr;
    std::int32_t data_ = -1;
    std::int32_t tag_ = -1;
    XLMenuOwner owner_ = kNoMenuOwner;
    long builtinItem_ = 0;
};

class XLMenuCallbackPool {
public:
    static constexpr int kMenuCallbackCount = 200;

    XLMenuCallbackPool() noexcept;
    virtual ~XLMenuCallbackPool() = default;
    XLMenuCallbackPool(const XLMenuCallbackPool&) = delete;
    XLMenuCallbackPool& operator=(const XLMenuCallbackPool&) = delete;

    // Takes the lowest free slot for owner, or gives null when all are busy.
    XLMenuCallback* Allocate(XL_menu_callback_t callback, std::int32_t data, std::int32_t tag,
                             XLMenuOwner owner = kNoMenuOwner) noexcept;
    // A slot for a built-in item (by its Office control id), as Allocate,
    // once the slot of an earlier attach to the same item is given back: the
    // item names the new slot only, whichever session took the old one.
    XLMenuCallback* AllocateForBuiltinItem(long builtin_item, XL_menu_callback_t callback, std::int32_t data,
                                           std::int32_t tag, XLMenuOwner owner) noexcept;
    // Frees every busy slot that no session owns. A session's slots are
    // freed when its controls come off the bar; those of an ended session
    // whose controls could not be removed stay taken (a click on one runs
    // nothing), since a slot is never handed on while a control names it.
    void ResetAll() noexcept;
    // Frees the first busy slot whose macro name is macroName, when owner or
    // no live session owns it: a session frees no other live session's slot.
    void Free(const platform::Bstr& macroName, XLMenuOwner owner = kNoMenuOwner);
    // Frees every slot owner owns (its controls are off the bar).
    void FreeAllOf(XLMenuOwner owner) noexcept;
    // Frees every slot of self and of sessions that have ended: the whole
    // bar was reset, and no control names them any more.
    void FreeAllButOtherLive(XLMenuOwner self) noexcept;
    // The owner of the busy slot named macroName; kNoMenuOwner when none.
    XLMenuOwner OwnerOf(const platform::Bstr& macroName) const;
    // Fires slot number; a number that names no slot is treated as a free
    // slot. The slot of a session that has ended runs nothing: one log line.
    void Fire(std::int32_t number) const;
    // Hands a new menu-event object bound to this pool to the add-in ("QVSetEventSink").
    void SetEventSink(const platform::Dispatch& application);

    const XLMenuCallback& Slot(int number) const { return slots_.at(static_cast<std::size_t>(number)); }

    // The live sessions that share the pool and the menu bar.
    XLMenuOwners& Owners() noexcept { return owners_; }
    const XLMenuOwners& Owners() const noexcept { return owners_; }

private:
    // The number of the busy slot named macroName, or -1.
    int IndexNamed(const platform::Bstr& macroName) const;

    std::array<XLMenuCallback, kMenuCallbackCount> slots_;
    XLMenuOwners owners_;
};

extern XLMenuCallbackPool g_menuCallbackPool;
