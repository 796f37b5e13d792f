// The pool of 200 menu callbacks: slot taking, freeing by macro name, reset.
#include <gtest/gtest.h>

#include "callbacks/XLMenuCallback.h"

namespace {

void HostCallback(std::int32_t, std::int32_t) {}
void OtherCallback(std::int32_t, std::int32_t) {}

platform::Bstr Name(const wchar_t* text) { return platform::Bstr(text); }

}  // namespace

TEST(MenuCallbackPool, SlotsAreTakenLowestFirstUntilAllTwoHundredAreBusy) {
    XLMenuCallbackPool pool;
    XLMenuCallback* first = pool.Allocate(HostCallback, 10, 20);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Number(), 0);
    EXPECT_EQ(first->GetMacroName().view(), L"QVMenuCallback0");
    EXPECT_EQ(first->Data(), 10);
    EXPECT_EQ(first->Tag(), 20);
    XLMenuCallback* last = nullptr;
    for (int i = 1; i < 200; ++i) last = pool.Allocate(HostCallback, i, i);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Number(), 199);
    EXPECT_EQ(last->GetMacroName().view(), L"QVMenuCallback199");
    EXPECT_EQ(pool.Allocate(OtherCallback, 1, 1), nullptr);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(pool.Slot(i).GetCallback(), &HostCallback) << "slot " << i;
}

TEST(MenuCallbackPool, FreedSlotsAreTakenAgainInOrder) {
    XLMenuCallbackPool pool;
    for (int i = 0; i < 10; ++i) pool.Allocate(HostCallback, i, i);
    pool.Free(Name(L"QVMenuCallback7"));
    pool.Free(Name(L"QVMenuCallback3"));
    EXPECT_EQ(pool.Slot(3).GetCallback(), nullptr);
    EXPECT_EQ(pool.Slot(3).Data(), -1);
    EXPECT_EQ(pool.Slot(3).Tag(), -1);
    EXPECT_EQ(pool.Allocate(OtherCallback, 1, 2)->Number(), 3);
    EXPECT_EQ(pool.Allocate(OtherCallback, 1, 2)->Number(), 7);
    EXPECT_EQ(pool.Allocate(OtherCallback, 1, 2)->Number(), 10);
}

TEST(MenuCallbackPool, FreeMatchesOnlyABusySlotsExactName) {
    XLMenuCallbackPool pool;
    for (int i = 0; i < 6; ++i) pool.Allocate(HostCallback, i, i);
    pool.Free(Name(L"QVMenuCallback5"));
    ASSERT_EQ(pool.Slot(5).GetCallback(), nullptr);
    // The same name again, a name in another case, a prefix and a null name free nothing.
    const platform::Bstr no_match[] = {Name(L"QVMenuCallback5"), Name(L"qvmenucallback4"), Name(L"QVMenuCallback"),
                                       platform::Bstr()};
    for (const platform::Bstr& name : no_match) pool.Free(name);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pool.Slot(i).GetCallback(), &HostCallback) << "slot " << i;
    EXPECT_EQ(pool.Allocate(OtherCallback, 0, 0)->Number(), 5);
}

TEST(MenuCallbackPool, ResetAllFreesEveryBusySlot) {
    XLMenuCallbackPool pool;
    for (int i = 0; i < 3; ++i) pool.Allocate(HostCallback, i, i);
    pool.ResetAll();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pool.Slot(i).GetCallback(), nullptr);
        EXPECT_EQ(pool.Slot(i).Data(), -1);
        EXPECT_EQ(pool.Slot(i).Tag(), -1);
    }
    pool.ResetAll();  // nothing busy: nothing changes
    EXPECT_EQ(pool.Allocate(HostCallback, 1, 1)->Number(), 0);
}

TEST(MenuCallbackPool, ANullCallbackLeavesItsSlotFree) {
    XLMenuCallbackPool pool;
    XLMenuCallback* taken = pool.Allocate(nullptr, 4, 5);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Number(), 0);
    EXPECT_EQ(pool.Allocate(HostCallback, 6, 7), taken);
    EXPECT_EQ(taken->Data(), 6);
}

TEST(MenuCallbackPool, TheGlobalPoolNumbersItsSlots) {
    EXPECT_EQ(g_menuCallbackPool.Slot(0).Number(), 0);
    EXPECT_EQ(g_menuCallbackPool.Slot(199).GetMacroName().view(), L"QVMenuCallback199");
}
