#include "host_world.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace testing_host {

std::wstring BesideExecutable(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring result(path, n);
    result.resize(result.find_last_of(L"\\/") + 1);
    return result + name;
}

LoadedDll::LoadedDll() {
    hoststub::State().Reset();
    module_ = LoadLibraryW(BesideExecutable(L"sheetlnk.dll").c_str());
    EXPECT_NE(module_, nullptr) << "LoadLibrary failed: " << GetLastError();
}

LoadedDll::~LoadedDll() { Unload(); }

void LoadedDll::Unload() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
}

const SPRD_entry_t* LoadedDll::Table(int itf) const {
    for (const auto& r : hoststub::State().registrations)
        if (r.itf == itf) return r.table;
    ADD_FAILURE() << "no table registered for interface " << itf;
    static const SPRD_entry_t none[32] = {};
    return none;
}

bool LoadedDll::Contains(const void* address) const {
    if (!module_) return false;
    const auto* base = reinterpret_cast<const BYTE*>(module_);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto* p = static_cast<const BYTE*>(address);
    return p >= base && p < base + nt->OptionalHeader.SizeOfImage;
}

int HostHeap::allocations = 0;
int HostHeap::frees = 0;
std::size_t HostHeap::last_size = 0;
bool HostHeap::fail_next = false;

void* HostHeap::Alloc(std::size_t size) {
    last_size = size;
    if (fail_next) {
        fail_next = false;
        return nullptr;
    }
    ++allocations;
    void* block = hoststub::AllocateGuarded(size);
    if (block) {
        Live().insert(block);
        Sizes()[block] = size;
    }
    return block;
}

namespace {

std::string OverrunText(std::size_t size) {
    return "a block of " + std::to_string(size) + " bytes from the host's allocator was written past its end";
}

}  // namespace

void HostHeap::Free(void* block) {
    ++frees;
    Live().erase(block);
    const auto sized = Sizes().find(block);
    if (sized != Sizes().end()) {
        if (!hoststub::GuardIntact(block, sized->second)) hoststub::ReportMemoryFault(OverrunText(sized->second));
        Sizes().erase(sized);
    }
    std::free(block);
}

void HostHeap::CheckBlockGuards() {
    for (const auto& [block, size] : Sizes()) {
        if (!hoststub::GuardIntact(block, size)) hoststub::ReportMemoryFault(OverrunText(size));
    }
}

void FailOnMemoryFaults() {
    hoststub::SetMemoryFaultHandler([](const std::string& fault) { ADD_FAILURE() << fault; });
}

void CheckHostBlockGuards() {
    HostHeap::CheckBlockGuards();
    hoststub::State().CheckBlockGuards();
}

}  // namespace testing_host
