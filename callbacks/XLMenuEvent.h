// The object the add-in calls when a host menu item is clicked: ButtonClicked(n)
// fires slot n of the menu-callback pool.
#pragma once
#include "TypeLibInterfaces.h"

#include "platform/com_object.h"
#include "platform/typeinfo_dispatch.h"

class XLMenuCallbackPool;

class CXLMenuEvent final : public platform::RefCounted, public platform::TypeInfoDispatch<IXLMenuEvent> {
public:
    // A new object firing pool, holding one reference for the caller.
    static platform::ComPtr<IXLMenuEvent> Create(const XLMenuCallbackPool& pool);

    CXLMenuEvent();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    HRESULT STDMETHODCALLTYPE ButtonClicked(LONG callbackNumber) override;

protected:
    platform::TypeInfoHolder& DispatchTypeInfo() noexcept override;

private:
    const XLMenuCallbackPool* pool_ = nullptr;
};
