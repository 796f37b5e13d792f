// DLL entry and the four exports of an in-process COM server.
#include <windows.h>

#include <span>

#include "init_order.h"
#include "module.h"

SHEETLNK_INIT_PRIORITY(SHEETLNK_PRIORITY_MODULE) platform::ComModule _Module;

namespace {
// No class of the DLL can be created from outside.
constexpr std::span<const platform::ObjectMapEntry> ObjectMap{};
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        _Module.Init(ObjectMap, instance, nullptr);
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        // reserved is set when the process is ending rather than FreeLibrary unloading us.
        _Module.Term(reserved != nullptr);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return _Module.LockCount() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    return _Module.GetClassObject(clsid, iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return _Module.RegisterServer(true); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    _Module.UnregisterServer(false);
    return S_OK;
}
