/*
 * Implements the module object: Init stores the object map and instance, and Term drops them and,
 * on an unload, releases each recorded type-information holder. Registration finds the module's
 * own file path and registers its embedded type library with that file's folder as help directory.
 * GetClassObject never hands out an object: a match in the map answers E_NOTIMPL, anything else
 * CLASS_E_CLASSNOTAVAILABLE.
 */
#include "com_module.h"


#include <iterator>

#include "com_ptr.h"
#include "typeinfo_dispatch.h"
#include "typelib.h"

namespace platform {

HRESULT ComModule::Init(std::span<const ObjectMapEntry> object_map, HINSTANCE instance, const GUID*) noexcept {
    object_map_ = object_map;
    instance_ = instance;
    return S_OK;
}

void ComModule::Term(bool process_ending) noexcept {
    object_map_ = {};
    if (!process_ending) {
        for (int i = 0; i < holder_count_; ++i) holders_[i]->Release();
    }
    holder_count_ = 0;
}

void ComModule::AddTypeInfoHolder(TypeInfoHolder* holder) noexcept {
    // A holder already listed is not added twice, so Term releases it once; once the eight slots
    // are full, new holders are not recorded.
    for (int i = 0; i < holder_count_; ++i)
        if (holders_[i] == holder) return;
    if (holder_count_ < static_cast<int>(std::size(holders_))) holders_[holder_count_++] = holder;
}

std::wstring ComModule::ModulePath() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(instance_, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A count equal to the buffer size means the path was cut short, so the buffer doubles and
        // the call repeats: 260, 520, 1040 characters.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

HRESULT ComModule::GetClassObject(REFCLSID clsid, REFIID, void** object) noexcept {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (const ObjectMapEntry& entry : object_map_) {
        if (IsEqualCLSID(*entry.clsid, clsid)) return E_NOTIMPL;  // the map holds no class factories today
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComModule::RegisterServer(bool register_typelib) noexcept {
    if (!register_typelib) return S_OK;
    try {
        const std::wstring path = ModulePath();
        // Help directory: the module's own folder.
        std::wstring folder = path.substr(0, path.find_last_of(L"\\/") + 1);
        return RegisterTypeLibraryOf(path, folder.c_str());
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT ComModule::UnregisterServer(bool unregister_typelib) noexcept {
    if (!unregister_typelib) return S_OK;
    return E_NOTIMPL;
}

}  // namespace platform
