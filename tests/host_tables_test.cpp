// Each slot of each host table holds the entry the host expects there. The
// DLL's code is linked into this test, so the tables it registered while the
// test started are compared with the entries' own addresses.
#include <gtest/gtest.h>

#include <string>

#include "support/host_slots.h"
#include "support/host_world.h"

namespace {

TEST(HostTables, EachSlotHoldsItsOwnEntry) {
    int covered[9] = {};
    for (const testing_host::HostSlot& s : testing_host::kHostSlots) {
        const hoststub::Registration* registration = nullptr;
        for (const auto& r : hoststub::State().registrations)
            if (r.itf == s.itf) registration = &r;
        ASSERT_NE(registration, nullptr) << "interface " << s.itf;
        ASSERT_LT(s.slot, static_cast<int>(registration->slots.size()));
        EXPECT_EQ(registration->table[s.slot], s.entry) << s.itf << "." << s.slot << " is not " << s.name;
        EXPECT_EQ(registration->slots[s.slot], s.entry) << s.itf << "." << s.slot << " at registration";
        ++covered[s.itf];
    }
    for (int itf = 0; itf < 9; ++itf) EXPECT_EQ(covered[itf], testing_host::kSlotCounts[itf]) << "interface " << itf;
    EXPECT_EQ(hoststub::State().registration_faults, std::vector<std::string>{});
}

}  // namespace
