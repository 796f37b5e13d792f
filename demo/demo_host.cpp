// A small host: loads the DLL the way the host application does, hands over
// its allocator, and shows what the DLL gave it.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstdlib>

#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "standin/host/host_state.h"

namespace {

constexpr int kSlotCounts[9] = {15, 23, 15, 10, 10, 16, 10, 20, 2};
const char* const kInterfaceNames[9] = {"session", "display and loop", "menus", "charts", "workbooks",
                                        "worksheets", "ranges", "cells", "conversion"};
const GUID kLibId = {0x3C5D7E90, 0x41A2, 0x4B07, {0x9E, 0x3D, 0x6A, 0x1F, 0x2B, 0x8C, 0x0D, 0x14}};

void* HostAlloc(std::size_t size) { return std::malloc(size); }
void HostFree(void* block) { std::free(block); }

}  // namespace

int main() {
    OleInitialize(nullptr);
    std::printf("Loading sheetlnk.dll into the host\n");
    HMODULE dll = LoadLibraryW(L"sheetlnk.dll");
    if (!dll) {
        std::printf("LoadLibrary failed: %lu\n", GetLastError());
        return 1;
    }
    const auto& registrations = hoststub::State().registrations;
    std::printf("The DLL registered %zu tables:\n", registrations.size());
    for (const auto& r : registrations)
        std::printf("  interface %d (%s): application %d, %d slots\n", r.itf, kInterfaceNames[r.itf], r.app,
                    kSlotCounts[r.itf]);

    for (const auto& r : registrations) {
        if (r.itf != 0) continue;
        auto set_memory_callbacks = reinterpret_cast<void (*)(void* (*)(std::size_t), void (*)(void*))>(r.table[0]);
        set_memory_callbacks(HostAlloc, HostFree);
        std::printf("Handed the host allocator to interface 0, slot 0\n");
    }

    auto register_server =
        reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(GetProcAddress(dll, "DllRegisterServer")));
    const HRESULT hr = register_server ? register_server() : E_NOTIMPL;
    std::printf("DllRegisterServer: 0x%08lx\n", static_cast<unsigned long>(hr));

    platform::ComPtr<ITypeLib> lib;
    if (SUCCEEDED(LoadRegTypeLib(kLibId, 1, 0, 0x409, lib.put()))) {
        platform::Bstr name, help;
        lib->GetDocumentation(-1, name.put(), help.put(), nullptr, nullptr);
        std::printf("Registered type library: %s (%s), %u types\n", name.ToAnsi().c_str(), help.ToAnsi().c_str(),
                    lib->GetTypeInfoCount());
    } else {
        std::printf("The type library is not registered\n");
    }
    lib.reset();
    FreeLibrary(dll);
    OleUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}
