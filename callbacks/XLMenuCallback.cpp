#include "XLMenuCallback.h"

#include "AddinMacro.h"
#include "HostCallGuard.h"
#include "MenuMacroName.h"
#include "XLMenuEvent.h"
#include "shared/ErrorReporting.h"
#include "hostapi/hostsys.h"
#include "module/init_order.h"

SHEETLNK_INIT_PRIORITY(SHEETLNK_PRIORITY_MENU_POOL) XLMenuCallbackPool g_menuCallbackPool;

namespace {

// A click whose slot holds no callback: its menu item is gone or the pool was reset.
void ReportBadCallback(std::int32_t number) {
    MessageBoxW(nullptr, XL__menu_macro_name(number).get(), L"Bad Excel callback fired", MB_OK);
}

void ReportCallbackError() {
    ERROR_lprintf("Caught error processing menu callback\n");
    MessageBoxW(nullptr, L"Error processing menu callback", L"Error", MB_OK);
}

}  // namespace

platform::Bstr XLMenuCallback::GetMacroName() const { return XL__menu_macro_name(number_); }

void XLMenuCallback::Fire() const {
    if (!callback_) {
        ReportBadCallback(number_);
        return;
    }
    struct Call {
        XL_menu_callback_t callback;
        std::int32_t data;
        std::int32_t tag;
        void operator()() const { callback(data, tag); }
    };
    XL__call_host_guarded(XL_FILE_TAG(XLMenuCallback), __LINE__, Call{callback_, data_, tag_}, ReportCallbackError);
}

XLMenuCallbackPool::XLMenuCallbackPool() noexcept {
    for (int i = 0; i < kMenuCallbackCount; ++i) slots_[static_cast<std::size_t>(i)].SetIndex(i);
}

XLMenuCallback* XLMenuCallbackPool::Allocate(XL_menu_callback_t callback, std::int32_t data, std::int32_t tag,
                                             XLMenuOwner owner) noexcept {
    for (XLMenuCallback& slot : slots_) {
        if (!slot.GetCallback()) {
            slot.Set(callback, data, tag);
            if (callback) slot.SetOwner(owner, 0);
            return &slot;
        }
    }
    return nullptr;
}

XLMenuCallback* XLMenuCallbackPool::AllocateForBuiltinItem(long builtin_item, XL_menu_callback_t callback,
                                                           std::int32_t data, std::int32_t tag,
                                                           XLMenuOwner owner) noexcept {
    // The item's earlier attach: its slot is named by nothing any more.
    for (XLMenuCallback& slot : slots_) {
        if (slot.GetCallback() && slot.BuiltinItem() == builtin_item) slot.Set(nullptr, -1, -1);
    }
    XLMenuCallback* slot = Allocate(callback, data, tag, owner);
    if (slot && callback) slot->SetOwner(owner, builtin_item);
    return slot;
}

void XLMenuCallbackPool::ResetAll() noexcept {
    for (XLMenuCallback& slot : slots_) {
        if (slot.GetCallback() && slot.Owner() == kNoMenuOwner) slot.Set(nullptr, -1, -1);
    }
}

int XLMenuCallbackPool::IndexNamed(const platform::Bstr& macroName) const {
    // A null name equals no slot's name; otherwise equal lengths and units.
    if (!macroName.get()) return -1;
    for (int i = 0; i < kMenuCallbackCount; ++i) {
        const XLMenuCallback& slot = slots_[static_cast<std::size_t>(i)];
        if (slot.GetCallback() && slot.GetMacroName().view() == macroName.view()) return i;
    }
    return -1;
}

void XLMenuCallbackPool::Free(const platform::Bstr& macroName, XLMenuOwner owner) {
    const int index = IndexNamed(macroName);
    if (index < 0) return;
    XLMenuCallback& slot = slots_[static_cast<std::size_t>(index)];
    if (slot.Owner() == owner || !owners_.IsLive(slot.Owner())) slot.Set(nullptr, -1, -1);
}

void XLMenuCallbackPool::FreeAllOf(XLMenuOwner owner) noexcept {
    for (XLMenuCallback& slot : slots_) {
        if (slot.GetCallback() && slot.Owner() == owner) slot.Set(nullptr, -1, -1);
    }
}

void XLMenuCallbackPool::FreeAllButOtherLive(XLMenuOwner self) noexcept {
    for (XLMenuCallback& slot : slots_) {
        if (slot.GetCallback() && slot.Owner() != kNoMenuOwner && !owners_.IsOtherLive(slot.Owner(), self))
            slot.Set(nullptr, -1, -1);
    }
}

XLMenuOwner XLMenuCallbackPool::OwnerOf(const platform::Bstr& macroName) const {
    const int index = IndexNamed(macroName);
    return index < 0 ? kNoMenuOwner : slots_[static_cast<std::size_t>(index)].Owner();
}

void XLMenuCallbackPool::Fire(std::int32_t number) const {
    // The number comes from Excel: only 0 to 199 name a slot.
    if (number < 0 || number >= kMenuCallbackCount) {
        ReportBadCallback(number);
        return;
    }
    const XLMenuCallback& slot = slots_[static_cast<std::size_t>(number)];
    if (slot.GetCallback() && slot.Owner() != kNoMenuOwner && !owners_.IsLive(slot.Owner())) {
        // A control left on the bar by a session that has ended.
        ERROR_lprintf("SHEETLNK: menu callback %d belongs to a session that has ended; nothing run\n",
                      static_cast<int>(number));
        return;
    }
    slot.Fire();
}

void XLMenuCallbackPool::SetEventSink(const platform::Dispatch& application) {
    platform::Variant sink(static_cast<IDispatch*>(CXLMenuEvent::Create(*this).get()));
    if (!application) platform::ThrowComError(E_POINTER);
    XL__run_addin_macro(application.get(), "QVSetEventSink", sink);
}
