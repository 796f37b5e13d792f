// The host's allocator pair: handed over through interface 0, slot 0, and used
// for every string the DLL returns.
#include <gtest/gtest.h>

#include <cstring>

#include "shared/HostMemory.h"
#include "session/XLContext.h"
#include "support/host_world.h"

#include <cstdlib>

using testing_host::HostHeap;

namespace {

class HostMemory : public testing::Test {
protected:
    void SetUp() override {
        HostHeap::allocations = HostHeap::frees = 0;
        XL_set_memory_callbacks(HostHeap::Alloc, HostHeap::Free);
    }
};

}  // namespace

TEST_F(HostMemory, CopyStringAllocatesTheTextAndItsTerminatorFromTheHost) {
    char* copy = XL__copy_string("Sheet1!A1");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "Sheet1!A1");
    EXPECT_EQ(HostHeap::allocations, 1);
    EXPECT_EQ(HostHeap::last_size, 10u);
    g_hostFree(copy);
    EXPECT_EQ(HostHeap::frees, 1);
}

TEST_F(HostMemory, CopyStringOfNullIsAnEmptyHostString) {
    char* copy = XL__copy_string(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "");
    EXPECT_EQ(HostHeap::last_size, 1u);
    g_hostFree(copy);
}

TEST_F(HostMemory, CopyStringGivesNullWhenTheHostCannotAllocate) {
    HostHeap::fail_next = true;
    EXPECT_EQ(XL__copy_string("text"), nullptr);
}

TEST_F(HostMemory, ASecondHandOverReplacesThePair) {
    static int other_allocations = 0;
    auto other_alloc = [](std::size_t size) -> void* {
        ++other_allocations;
        return std::malloc(size);
    };
    XL_set_memory_callbacks(other_alloc, std::free);
    char* copy = XL__copy_string("x");
    EXPECT_EQ(other_allocations, 1);
    EXPECT_EQ(HostHeap::allocations, 0);
    std::free(copy);
}

// Before the host has handed its allocator over, a conversion into host
// memory fails cleanly instead of calling through a null pointer.
TEST(HostMemoryUnset, ToWideWithoutAnAllocatorGivesNull) {
    ASSERT_EQ(g_hostAlloc, nullptr);
    EXPECT_EQ(XL__to_wide("hwnd"), nullptr);
}
