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
            const HRESULT hr = lib->GetTypeInfoOfGuid(iid_, info_.put());
            if (FAILED(hr)) return hr;
        } catch (const ComError& e) {
            return e.Error();
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    info_->AddRef();
    *info = info_.get();
    return S_OK;
}

}  // namespace platform
