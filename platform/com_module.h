// The DLL's COM module: its instance, its lock count, its (empty) table of
// creatable classes and the registration of its embedded type library.
#pragma once
#include "win.h"

#include <span>
#include <string>

namespace platform {

// One creatable class of the module.
struct ObjectMapEntry {
    const CLSID* clsid;
    HRESULT (*create_instance)(REFIID iid, void** object);
};

class TypeInfoHolder;

class ComModule {
public:
    ComModule() noexcept = default;
    ComModule(const ComModule&) = delete;
    ComModule& operator=(const ComModule&) = delete;

    HRESULT Init(std::span<const ObjectMapEntry> object_map, HINSTANCE instance, const GUID* libid) noexcept;
    // process_ending: the process is exiting (DllMain's reserved argument set).
    // Only an unload (FreeLibrary) releases the type information the module
    // took; at process exit oleaut32 may already be gone, so it is left alone.
    void Term(bool process_ending) noexcept;
    // A holder that took type information, released by Term on an unload.
    void AddTypeInfoHolder(TypeInfoHolder* holder) noexcept;

    long Lock() noexcept { return ++locks_; }
    long Unlock() noexcept { return --locks_; }
    long LockCount() const noexcept { return locks_; }

    HINSTANCE Instance() const noexcept { return instance_; }
    // Full path of the module's own file.
    std::wstring ModulePath() const;

    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) noexcept;
    // Registers the classes of the map and, when asked, the embedded type library.
    HRESULT RegisterServer(bool register_typelib) noexcept;
    // Unregisters the classes of the map and, when asked, the type library.
    HRESULT UnregisterServer(bool unregister_typelib) noexcept;

private:
    std::span<const ObjectMapEntry> object_map_;
    HINSTANCE instance_ = nullptr;
    long locks_ = 0;
    // The DLL has two dual interfaces; room to spare.
    TypeInfoHolder* holders_[8] = {};
    int holder_count_ = 0;
};

// Holds a lock on a module while it lives: every live COM object of the DLL has one.
class ModuleLock {
public:
    explicit ModuleLock(ComModule& module) noexcept : module_(module) { module_.Lock(); }
    ~ModuleLock() { module_.Unlock(); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

private:
    ComModule& module_;
};

}  // namespace platform
