#include "leak_accounting.h"

#include "host_world.h"
#include "platform/bstr.h"
#include "standin/excel/excel_standin.h"

namespace testing_host {

Held Held::Now() {
    Held held;
    for (const auto& object : excel_standin::HeldObjects()) held.references[object.kind] += object.references;
    held.host_blocks = HostHeap::Live();
    held.sm_blocks = hoststub::State().live_blocks;
    return held;
}

testing::AssertionResult HoldsNoMoreThan(const Held& kept, const std::set<void*>& handed) {
    const Held now = Held::Now();
    std::string excess;
    for (const auto& [kind, refs] : now.references) {
        const auto it = kept.references.find(kind);
        const unsigned long allowed = it == kept.references.end() ? 0 : it->second;
        if (refs > allowed)
            excess += " " + platform::WideToAnsi(kind) + " holds " + std::to_string(refs) + " references (session keeps " +
                      std::to_string(allowed) + ");";
    }
    auto count_new = [&](const std::set<void*>& live, const std::set<void*>& before) {
        int n = 0;
        for (void* block : live)
            if (!before.count(block) && !handed.count(block)) ++n;
        return n;
    };
    if (const int n = count_new(now.host_blocks, kept.host_blocks)) excess += " " + std::to_string(n) + " host block(s) leaked;";
    if (const int n = count_new(now.sm_blocks, kept.sm_blocks)) excess += " " + std::to_string(n) + " SM_alloc block(s) leaked;";
    if (excess.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "held beyond the session:" << excess;
}

testing::AssertionResult HoldsNothing() { return HoldsNoMoreThan(Held{}); }

}  // namespace testing_host
