#include "typeinfo_dispatch.h"

#include "typelib.h"

namespace platform {

HRESULT TypeInfoHolder::Get(ITypeInfo** info) noexcept {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (!info_) {
        try {
            // The module's own library, so the dispatch always matches the code
            // it drives, whichever build registered the shared library id last.
            ComPtr<ITypeLib> lib = LoadEmbeddedTypeLib(module_.ModulePath());
            ITypeInfo* taken = nullptr;
            const HRESULT hr = lib->GetTypeInfoOfGuid(iid_, &taken);
            if (FAILED(hr)) return hr;
            info_ = taken;
            module_.AddTypeInfoHolder(this);
        } catch (const ComError& e) {
            return e.Error();
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    info_->AddRef();
    *info = info_;
    return S_OK;
}

void TypeInfoHolder::Release() noexcept {
    if (ITypeInfo* info = info_) {
        info_ = nullptr;
        info->Release();
    }
}

}  // namespace platform
