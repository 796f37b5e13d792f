// The test's side of the host: loads the DLL the way the host does and takes
// its tables from the stand-in host's record of SPRD_register_interface.
#pragma once
#include <windows.h>

#include <array>
#include <map>
#include <set>
#include <string>

#include "hostapi/host_types.h"
#include "standin/host/host_state.h"

namespace testing_host {

using hoststub::kSlotCounts;

// Full path of a file beside the test executable.
std::wstring BesideExecutable(const wchar_t* name);

// The loaded DLL; unloads it when it goes.
class LoadedDll {
public:
    LoadedDll();
    ~LoadedDll();
    LoadedDll(const LoadedDll&) = delete;
    LoadedDll& operator=(const LoadedDll&) = delete;

    HMODULE handle() const { return module_; }
    void Unload();
    // The table registered for an interface id; fails the test when there is none.
    const SPRD_entry_t* Table(int itf) const;
    template <class F>
    F Entry(int itf, int slot) const {
        return reinterpret_cast<F>(Table(itf)[slot]);
    }
    // Whether a code address lies inside the DLL's image.
    bool Contains(const void* address) const;

private:
    HMODULE module_ = nullptr;
};

// A host allocator pair that counts what it hands out. Every block has a
// guard after its end (hoststub::kBlockGuardBytes): freeing a block written
// past its end, or CheckBlockGuards on a live one, fails the running test.
struct HostHeap {
    static void* Alloc(std::size_t size);
    static void Free(void* block);
    static int allocations;
    static int frees;
    static std::size_t last_size;
    static bool fail_next;
    // Blocks handed out and not yet freed.
    static std::set<void*>& Live() {
        static std::set<void*> live;
        return live;
    }
    // The size asked for each of them.
    static std::map<void*, std::size_t>& Sizes() {
        static std::map<void*, std::size_t> sizes;
        return sizes;
    }
    // Reports every live block whose guard has been written.
    static void CheckBlockGuards();
};

// Fails the running test on every fault the stand-in host finds in its
// memory; installed by the test programs' main.
void FailOnMemoryFaults();
// Checks the guards of every live block of both host allocators.
void CheckHostBlockGuards();

}  // namespace testing_host
