// The pool of menu callbacks that clicks on the host's Excel menu items fire.
// Each slot has a number and an add-in macro named after it; a control whose
// OnAction names the macro brings its click back to the slot's host callback.
#pragma once
#include <array>
#include <cstdint>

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
    // Set(nullptr, -1, -1) frees the slot.
    void Set(XL_menu_callback_t callback, std::int32_t data, std::int32_t tag) noexcept {
        callback_ = callback;
        data_ = data;
        tag_ = tag;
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
};

class XLMenuCallbackPool {
public:
    static constexpr int kMenuCallbackCount = 200;

    XLMenuCallbackPool() noexcept;
    virtual ~XLMenuCallbackPool() = default;
    XLMenuCallbackPool(const XLMenuCallbackPool&) = delete;
    XLMenuCallbackPool& operator=(const XLMenuCallbackPool&) = delete;

    // Takes the lowest free slot, or gives null when all are busy.
    XLMenuCallback* Allocate(XL_menu_callback_t callback, std::int32_t data, std::int32_t tag) noexcept;
    // Frees every busy slot.
    void ResetAll() noexcept;
    // Frees the first busy slot whose macro name is macroName.
    void Free(const platform::Bstr& macroName);
    // Fires slot number; a number that names no slot is treated as a free slot.
    void Fire(std::int32_t number) const;
    // Hands a new menu-event object bound to this pool to the add-in ("QVSetEventSink").
    void SetEventSink(const platform::Dispatch& application);

    const XLMenuCallback& Slot(int number) const { return slots_.at(static_cast<std::size_t>(number)); }

private:
    std::array<XLMenuCallback, kMenuCallbackCount> slots_;
};

extern XLMenuCallbackPool g_menuCallbackPool;
