// The stand-in Excel's command bars behave as Office's: FindControl searches a
// bar's own controls unless asked to go into popups, positions close up after
// a Delete, a control's Reset puts back only its own properties, and a
// built-in bar's Reset gives its popups their own items back.
#include <gtest/gtest.h>

#include <string>

#include "platform/dispatch_call.h"
#include "standin/excel/excel_standin.h"

using platform::Dispatch;
using platform::Variant;

namespace {

Variant Member(IDispatch* object, const wchar_t* name) { return platform::Get(object, platform::IdOfName(object, name)); }

std::wstring Text(IDispatch* object, const wchar_t* name) { return std::wstring(Member(object, name).as_bstr().view()); }

struct Bar {
    excel_standin::Server excel;
    Dispatch bar = [this] {
        Dispatch bars = platform::GetDispatch(excel.Application().get(), 0x59f);
        return platform::GetDispatch(bars.get(), DISPID_VALUE, L"Worksheet Menu Bar");
    }();
    excel_standin::CommandBarModel& model = *excel.Excel().CommandBar(L"Worksheet Menu Bar");

    // FindControl(Type, Id, Tag, Visible, Recursive); null when Office answers Nothing.
    Dispatch Find(Variant id, Variant tag, Variant recursive = Variant::Missing()) {
        Variant found = platform::Call(bar.get(), platform::IdOfName(bar.get(), L"FindControl"), Variant::Missing(),
                                       id, tag, Variant::Missing(), recursive);
        EXPECT_EQ(found.vt, VT_DISPATCH);
        return found.pdispVal ? Dispatch::Adopt(found.dispatch()) : Dispatch();
    }
};

}  // namespace

TEST(StandinCommandBars, FindControlTakesTheFirstMatchAndGoesIntoPopupsOnlyWhenAsked) {
    Bar w;
    const Variant missing = Variant::Missing();
    // "Open..." (23) is an item of the File popup, not a control of the bar.
    EXPECT_FALSE(w.Find(23L, missing));
    EXPECT_FALSE(w.Find(23L, missing, false));
    Dispatch open = w.Find(23L, missing, true);
    ASSERT_TRUE(open);
    EXPECT_EQ(Text(open.get(), L"Caption"), L"&Open...");

    // Two controls with one tag: the first in the bar's order.
    w.model.controls[3]->tag = L"TMZ";
    w.model.controls[1]->tag = L"TMZ";
    Dispatch tagged = w.Find(missing, L"TMZ");
    ASSERT_TRUE(tagged);
    EXPECT_EQ(Member(tagged.get(), L"Index").as_long(), 2);
    EXPECT_FALSE(w.Find(missing, L"tmz")) << "tags compare exactly";
}

TEST(StandinCommandBars, DeleteClosesUpTheIndexesAndResetRestoresABuiltInPopup) {
    Bar w;
    Dispatch file = w.Find(30002L, Variant::Missing());
    Dispatch view = w.Find(30004L, Variant::Missing());
    ASSERT_TRUE(file && view);
    EXPECT_EQ(Member(view.get(), L"Index").as_long(), 3);
    platform::Call(Dispatch(w.Find(30003L, Variant::Missing())).get(),
                   platform::IdOfName(file.get(), L"Delete"), Variant::Missing());
    EXPECT_EQ(Member(view.get(), L"Index").as_long(), 2) << "Edit went, View moved up";

    // A relabelled, tagged File popup with an added item and a deleted one.
    const std::vector<std::shared_ptr<excel_standin::ControlModel>> items = w.model.controls[0]->controls;
    platform::Put(file.get(), platform::IdOfName(file.get(), L"Caption"), L"Part");
    platform::Put(file.get(), platform::IdOfName(file.get(), L"Tag"), L"TMZ");
    Dispatch controls = platform::GetDispatch(file.get(), platform::IdOfName(file.get(), L"Controls"));
    Dispatch added = platform::GetDispatch(controls.get(), platform::IdOfName(controls.get(), L"Add"), 1L);
    Dispatch open = platform::GetDispatch(controls.get(), DISPID_VALUE, 2L);
    platform::Put(open.get(), platform::IdOfName(open.get(), L"OnAction"), L"QVMenuCallback3");
    platform::Put(open.get(), platform::IdOfName(open.get(), L"Enabled"), false);
    platform::Call(Dispatch(platform::GetDispatch(controls.get(), DISPID_VALUE, 1L)).get(),
                   platform::IdOfName(open.get(), L"Delete"), Variant::Missing());
    ASSERT_EQ(w.model.controls[0]->controls.size(), items.size());
    const std::vector<std::shared_ptr<excel_standin::ControlModel>> changed = w.model.controls[0]->controls;

    // The popup's own Reset: its caption and tag back, its items as they were.
    platform::Call(file.get(), platform::IdOfName(file.get(), L"Reset"));
    const excel_standin::ControlModel& reset = *w.model.controls[0];
    EXPECT_EQ(reset.caption, L"&File");
    EXPECT_EQ(reset.tag, L"");
    EXPECT_EQ(reset.controls, changed) << "the added item stays";
    EXPECT_EQ(items[1]->on_action, L"QVMenuCallback3");
    EXPECT_EQ(Member(added.get(), L"Index").as_long(), static_cast<long>(items.size()));

    // The whole bar's Reset: the built-in items back and reset, the added one gone.
    platform::Call(w.bar.get(), platform::IdOfName(w.bar.get(), L"Reset"));
    EXPECT_EQ(w.model.controls[0]->controls, items);
    EXPECT_EQ(items[1]->on_action, L"");
    EXPECT_TRUE(items[1]->enabled);
    EXPECT_THROW(Member(added.get(), L"Index"), platform::ComError);
}
