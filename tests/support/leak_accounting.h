// Leak accounting: the references held on the stand-in Excel's objects and
// the host blocks (the host allocator pair's and SM_alloc's) still live.
//
//   const auto kept = testing_host::Held::Now();   // once the session has started
//   ... call an entry, take over (free) what it hands to the host ...
//   EXPECT_TRUE(testing_host::HoldsNoMoreThan(kept));
//   ... close the last session ...
//   EXPECT_TRUE(testing_host::HoldsNothing());
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace testing_host {

struct Held {
    std::map<std::wstring, unsigned long> references;  // by object kind: Application, Workbook, ...
    std::set<void*> host_blocks;                       // from the host allocator pair
    std::set<void*> sm_blocks;                         // from SM_alloc
    static Held Now();
};

// Passes when no object kind holds more references than in `kept` (what
// the session itself keeps: application, workbook, event connection) and
// no host block is live that was not live in `kept`, except those in
// `handed` (what the entry hands to the host and the host has not freed yet).
testing::AssertionResult HoldsNoMoreThan(const Held& kept, const std::set<void*>& handed = {});
// Passes when nothing is held at all: no reference on any stand-in object
// and no live host block.
testing::AssertionResult HoldsNothing();

}  // namespace testing_host
