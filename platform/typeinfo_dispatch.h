// IDispatch answered entirely from the type information of a dual interface.
#pragma once
#include "win.h"

#include "com_module.h"
#include "com_ptr.h"

namespace platform {

// The type information of one interface, taken once from the type library
// embedded in the module's own file and kept until the module is unloaded.
// Trivially destructible on purpose: a function-local static holder puts
// nothing on the runtime's exit list, which runs under the loader lock and
// possibly after oleaut32 has gone; the module releases it in Term instead.
class TypeInfoHolder {
public:
    TypeInfoHolder(ComModule& module, const IID& iid) noexcept : module_(module), iid_(iid) {}
    HRESULT Get(ITypeInfo** info) noexcept;
    // Gives the type information back (the module's Term on an unload).
    void Release() noexcept;

private:
    ComModule& module_;
    const IID& iid_;
    ITypeInfo* info_ = nullptr;
};

// Implements the IDispatch part of the dual interface I. Derived classes give
// the holder of I's type information. COM interfaces have no virtual
// destructor (objects go through Release), hence the pragma.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class I>
class TypeInfoDispatch : public I {
protected:
    ~TypeInfoDispatch() = default;
    virtual TypeInfoHolder& DispatchTypeInfo() noexcept = 0;

public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        return DispatchTypeInfo().Get(info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        ComPtr<ITypeInfo> info;
        const HRESULT hr = DispatchTypeInfo().Get(info.put());
        if (FAILED(hr)) return hr;
        return info->GetIDsOfNames(names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excep, UINT* arg_err) override {
        // IDispatch reserves riid: anything but IID_NULL is refused.
        if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        ComPtr<ITypeInfo> info;
        const HRESULT hr = DispatchTypeInfo().Get(info.put());
        if (FAILED(hr)) return hr;
        return info->Invoke(static_cast<I*>(this), member, flags, params, result, excep, arg_err);
    }
};
#pragma GCC diagnostic pop

}  // namespace platform
