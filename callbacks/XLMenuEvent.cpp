#include "XLMenuEvent.h"

#include "XLMenuCallback.h"
#include "shared/ErrorReporting.h"
#include "module/module.h"

platform::ComPtr<IXLMenuEvent> CXLMenuEvent::Create(const XLMenuCallbackPool& pool) {
    auto object = std::make_unique<CXLMenuEvent>();
    object->pool_ = &pool;
    return platform::ComPtr<IXLMenuEvent>(object.release());
}

CXLMenuEvent::CXLMenuEvent() : RefCounted(_Module) {}

HRESULT CXLMenuEvent::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IXLMenuEvent))
        return platform::ProvideInterface(static_cast<IXLMenuEvent*>(this), object);
    return E_NOINTERFACE;
}

platform::TypeInfoHolder& CXLMenuEvent::DispatchTypeInfo() noexcept {
    static platform::TypeInfoHolder holder(_Module, __uuidof(IXLMenuEvent));
    return holder;
}

HRESULT CXLMenuEvent::ButtonClicked(LONG callbackNumber) {
    try {
        if (pool_) pool_->Fire(callbackNumber);
    } catch (...) {
        // The host callback raised something other than a std::exception.
        XL__report_unexpected_exception(XL_FILE_TAG(XLMenuEvent), __LINE__);
    }
    return S_OK;
}
