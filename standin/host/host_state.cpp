#include "host_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hoststub {

namespace {

constexpr unsigned char kGuardPattern = 0xFD;

struct MemoryFaults {
    MemoryFaultHandler handler = nullptr;
    std::vector<std::string> kept;
};
MemoryFaults& Faults() {
    static MemoryFaults faults;
    return faults;
}

}  // namespace

void* AllocateGuarded(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockGuardBytes));
    if (block) std::memset(block + size, kGuardPattern, kBlockGuardBytes);
    return block;
}

bool GuardIntact(const void* block, std::size_t size) {
    const auto* guard = static_cast<const unsigned char*>(block) + size;
    for (std::size_t i = 0; i < kBlockGuardBytes; ++i) {
        if (guard[i] != kGuardPattern) return false;
    }
    return true;
}

void ReportMemoryFault(const std::string& fault) {
    Faults().kept.push_back(fault);
    if (Faults().handler) Faults().handler(fault);
}

void SetMemoryFaultHandler(MemoryFaultHandler handler) { Faults().handler = handler; }

std::vector<std::string> TakeMemoryFaults() {
    std::vector<std::string> taken;
    taken.swap(Faults().kept);
    return taken;
}

void HostState::Reset() { *this = HostState(); }

void HostState::CheckBlockGuards() const {
    for (const auto& [block, size] : live_block_sizes) {
        if (!GuardIntact(block, size)) {
            ReportMemoryFault("an SM_alloc block of " + std::to_string(size) + " bytes was written past its end");
        }
    }
}

int HostState::CountOf(const std::string& function) const {
    int n = 0;
    for (const Call& c : calls) n += c.function == function;
    return n;
}

std::vector<std::string> HostState::CallNames() const {
    std::vector<std::string> names;
    names.reserve(calls.size());
    for (const Call& c : calls) names.push_back(c.function);
    return names;
}

HostState& State() {
    static HostState state;
    return state;
}

void Record(std::string function, std::vector<std::string> args) {
    State().calls.push_back({function, std::move(args)});
    if (State().on_call) State().on_call(function);
}

std::string PointerText(const void* p) {
    if (!p) return "NULL";
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

}  // namespace hoststub
