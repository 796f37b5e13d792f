// The pool of 200 menu callbacks: slot taking, freeing by macro name, reset.
#include <gtest/gtest.h>

#include "callbacks/MenuOwners.h"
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

TEST(MenuCallbackPool, LiveSessionsKeepTheirSlotsThroughResetsAndOthersFrees) {
    XLMenuCallbackPool pool;
    const XLMenuOwner first = pool.Owners().Open();
    const XLMenuOwner second = pool.Owners().Open();
    ASSERT_NE(first, kNoMenuOwner);
    ASSERT_NE(first, second);
    pool.Allocate(HostCallback, 0, 0, first);    // slot 0
    pool.Allocate(OtherCallback, 1, 1, second);  // slot 1
    pool.Allocate(HostCallback, 2, 2);           // slot 2, no session's

    // A start resets only what no live session owns.
    pool.ResetAll();
    EXPECT_EQ(pool.Slot(0).GetCallback(), &HostCallback);
    EXPECT_EQ(pool.Slot(1).GetCallback(), &OtherCallback);
    EXPECT_EQ(pool.Slot(2).GetCallback(), nullptr);

    // A session frees its own slot only; a slot of no live session is anyone's.
    pool.Free(Name(L"QVMenuCallback1"), first);
    EXPECT_EQ(pool.Slot(1).GetCallback(), &OtherCallback);
    EXPECT_EQ(pool.OwnerOf(Name(L"QVMenuCallback1")), second);
    pool.Free(Name(L"QVMenuCallback1"), second);
    EXPECT_EQ(pool.Slot(1).GetCallback(), nullptr);
    EXPECT_EQ(pool.OwnerOf(Name(L"QVMenuCallback1")), kNoMenuOwner);
    pool.Owners().Close(first);
    pool.Free(Name(L"QVMenuCallback0"), second);
    EXPECT_EQ(pool.Slot(0).GetCallback(), nullptr);
}

TEST(MenuCallbackPool, AttachingToTheSameBuiltInItemGivesBackTheEarlierSlot) {
    XLMenuCallbackPool pool;
    const XLMenuOwner first = pool.Owners().Open();
    const XLMenuOwner second = pool.Owners().Open();
    pool.Allocate(HostCallback, 0, 0, first);  // slot 0: an added item
    for (int i = 0; i < 300; ++i) {
        XLMenuCallback* slot = pool.AllocateForBuiltinItem(748, HostCallback, i, i, i % 2 ? second : first);
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(slot->Number(), 1) << i;
    }
    EXPECT_EQ(pool.Slot(1).Owner(), second) << "the last attach's session";
    EXPECT_EQ(pool.Slot(1).Data(), 299);
    // Another built-in item takes a slot of its own.
    EXPECT_EQ(pool.AllocateForBuiltinItem(23, OtherCallback, 1, 1, second)->Number(), 2);
    EXPECT_EQ(pool.Allocate(HostCallback, 3, 3, first)->Number(), 3);
}
