#include "typelib.h"


namespace platform {

ComPtr<ITypeLib> LoadEmbeddedTypeLib(const std::wstring& path) {
    ComPtr<ITypeLib> lib;
    ThrowIfFailed(LoadTypeLibEx(path.c_str(), REGKIND_NONE, lib.put()));
    return lib;
}

HRESULT RegisterTypeLibraryOf(const std::wstring& path, const wchar_t* help_dir) noexcept {
    ComPtr<ITypeLib> lib;
    HRESULT hr = LoadTypeLib(path.c_str(), lib.put());
    if (FAILED(hr)) return hr;
    return RegisterTypeLib(lib.get(), const_cast<LPOLESTR>(path.c_str()), const_cast<LPOLESTR>(help_dir));
}

}  // namespace platform
