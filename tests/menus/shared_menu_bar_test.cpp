// Two sessions live at once, as a host with two parts open runs them: both
// put their menus on Excel's one "Worksheet Menu Bar" and take slots of the
// one callback pool. Each click must reach its own session's callback, and
// one session's delete and quit must leave the other's menus on the bar and
// working. Also: attaching to the same built-in item again and again keeps
// to one slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hostapi/host_types.h"
#include "platform/bstr.h"
#include "support/menu_bar_text.h"
#include "support/open_session.h"
#include "support/recorded_menu_callbacks.h"

using excel_standin::ControlModel;
using testing_host::Fired;
using testing_host::g_fired;
using testing_host::OpenSession;
using testing_host::Describe;
using testing_host::RecordingCallback;

namespace {

using SetMenuLabelFn = int (*)(XLContext*, int, int, const char*);
using AddMenuFn = int (*)(XLContext*, const char*);
using DeleteMenuFn = void (*)(XLContext*, int);
using AttachBuiltinItemFn = int (*)(XLContext*, int, int, int, const char*, int, int, XL_menu_callback_t, int, int);
using DeleteMenuItemFn = void (*)(XLContext*, int, int);
using AddMenuItemFn = int (*)(XLContext*, int, const char*, XL_menu_callback_t, int, int, int);
using QuitFn = int (*)(XLContext*);

// The second session's host callback: a function of its own, so that a click
// shows which session's callback it reached.
std::vector<Fired> g_second_fired;
void SecondSessionCallback(std::int32_t data, std::int32_t tag) { g_second_fired.push_back({data, tag}); }

using ControlPtr = std::shared_ptr<ControlModel>;

bool Holds(const ControlModel& popup, const ControlPtr& item) {
    for (const auto& c : popup.controls) {
        if (c == item) return true;
    }
    return false;
}

class SharedMenuBar : public OpenSession {
protected:
    void SetUp() override {
        OpenSession::SetUp();
        g_fired.clear();
        g_second_fired.clear();
        fresh_ = Describe(*excel_standin::ApplicationModel().CommandBar(L"Worksheet Menu Bar"));
        ASSERT_EQ(Describe(Bar()), fresh_);
    }

    // The second session, started once the first one has put up its menus.
    XLContext* StartSecond() {
        const int port = world_.Start(world_.PartPath("second.prt"), true);
        EXPECT_GT(port, 0) << hoststub::State().log;
        return port > 0 ? world_.Context(port) : nullptr;
    }

    excel_standin::CommandBarModel& Bar() { return *World().excel.Excel().CommandBar(L"Worksheet Menu Bar"); }
    ControlPtr BarControl(int index) { return Bar().controls.at(static_cast<std::size_t>(index - 1)); }
    ControlPtr ItemOf(const ControlPtr& popup, int index) { return popup->controls.at(static_cast<std::size_t>(index - 1)); }
    long BarCount() { return static_cast<long>(Bar().controls.size()); }
    bool OnBar(const ControlPtr& control) {
        return std::find(Bar().controls.begin(), Bar().controls.end(), control) != Bar().controls.end();
    }

    int AddMenu(XLContext* ctx, const char* label) { return Entry<AddMenuFn>(2, 3)(ctx, label); }
    // The callback a session's items carry: the first session's or the second's.
    static XL_menu_callback_t CallbackOf(bool second) { return second ? SecondSessionCallback : RecordingCallback; }
    ControlPtr AddItem(XLContext* ctx, bool second, int menu_index, const char* label, int data, int tag) {
        const int index = Entry<AddMenuItemFn>(2, 12)(ctx, menu_index, label, CallbackOf(second), data, tag, 0);
        EXPECT_GT(index, 0) << label;
        return index > 0 ? ItemOf(BarControl(menu_index), index) : nullptr;
    }
    int OptionsMenu(XLContext* ctx) { return Entry<SetMenuLabelFn>(2, 0)(ctx, 6, 0, "Options"); }

    // Clicks a control and tells whose callback it reached, with what.
    struct Reached {
        std::vector<Fired> first, second;
        bool operator==(const Reached&) const = default;
        friend void PrintTo(const Reached& reached, std::ostream* out) {
            const auto print = [out](const char* whose, const std::vector<Fired>& fired) {
                *out << whose;
                for (const Fired& f : fired) *out << " (" << f.data << ", " << f.tag << ")";
            };
            print("first session's callback:", reached.first);
            print("; second session's callback:", reached.second);
        }
    };
    Reached Click(const ControlPtr& control) {
        g_fired.clear();
        g_second_fired.clear();
        EXPECT_EQ(excel_standin::ClickControl(World().excel.Excel(), *control), S_OK)
            << platform::WideToAnsi(control->caption);
        return {g_fired, g_second_fired};
    }
    static Reached First(int data, int tag) { return {{{data, tag}}, {}}; }
    static Reached Second(int data, int tag) { return {{}, {{data, tag}}}; }

    std::wstring fresh_;
};

}  // namespace

TEST_F(SharedMenuBar, EachSessionsClickReachesItsOwnCallbackAndData) {
    const int menu_a = AddMenu(ctx_, "Part A");
    const ControlPtr update_a = AddItem(ctx_, false, menu_a, "Update A", 1, 11);
    const ControlPtr export_a = AddItem(ctx_, false, 1, "Export A", 2, 12);

    XLContext* const second = StartSecond();
    ASSERT_NE(second, nullptr);
    const int menu_b = AddMenu(second, "Part B");
    ASSERT_EQ(menu_b, menu_a + 1) << "both sessions share the one menu bar";
    const ControlPtr update_b = AddItem(second, true, menu_b, "Update B", 21, 31);
    const ControlPtr export_b = AddItem(second, true, 1, "Export B", 22, 32);
    ASSERT_TRUE(update_a && export_a && update_b && export_b);

    // No two items name the same callback macro.
    const ControlPtr items[] = {update_a, export_a, update_b, export_b};
    for (const auto& one : items) {
        for (const auto& other : items) {
            if (one == other) continue;
            EXPECT_NE(one->on_action, other->on_action) << platform::WideToAnsi(one->caption);
        }
    }
    EXPECT_EQ(Click(update_a), First(1, 11));
    EXPECT_EQ(Click(export_a), First(2, 12));
    EXPECT_EQ(Click(update_b), Second(21, 31));
    EXPECT_EQ(Click(export_b), Second(22, 32));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

TEST_F(SharedMenuBar, OneSessionsDeleteAndQuitLeaveTheOthersMenusWorking) {
    // The first session: a menu of its own with two items, an item in the
    // built-in File popup, and an item in the host's Options menu.
    const int menu_a = AddMenu(ctx_, "Part A");
    const ControlPtr popup_a = BarControl(menu_a);
    AddItem(ctx_, false, menu_a, "Update A", 1, 11);
    AddItem(ctx_, false, menu_a, "Extra A", 2, 12);
    const ControlPtr export_a = AddItem(ctx_, false, 1, "Export A", 3, 13);
    const int options = OptionsMenu(ctx_);
    ASSERT_EQ(options, BarCount());
    const ControlPtr options_popup = BarControl(options);
    const ControlPtr option_a = AddItem(ctx_, false, options, "Option A", 4, 14);
    // Shared popups that it only relabels: the host's Connections menu, and View.
    const int connections = Entry<SetMenuLabelFn>(2, 0)(ctx_, 8, 0, "Links A");
    const ControlPtr connections_popup = BarControl(connections);
    ASSERT_EQ(Entry<SetMenuLabelFn>(2, 0)(ctx_, 3, 0, "View A"), 3);

    // The second session: the same kinds of menus, the same Options menu,
    // and a new label for the File popup.
    XLContext* const second = StartSecond();
    ASSERT_NE(second, nullptr);
    const int menu_b = AddMenu(second, "Part B");
    const ControlPtr popup_b = BarControl(menu_b);
    const ControlPtr update_b = AddItem(second, true, menu_b, "Update B", 21, 31);
    const ControlPtr empty_b = BarControl(AddMenu(second, "Empty B"));
    const ControlPtr export_b = AddItem(second, true, 1, "Export B", 22, 32);
    ASSERT_EQ(OptionsMenu(second), options) << "the host's Options menu is found, not made again";
    const ControlPtr option_b = AddItem(second, true, options, "Option B", 23, 33);
    ASSERT_EQ(Entry<SetMenuLabelFn>(2, 0)(second, 0, 0, "Part &File"), 1);
    ASSERT_EQ(Entry<SetMenuLabelFn>(2, 0)(second, 8, 0, "Links"), connections);
    ASSERT_EQ(Entry<SetMenuLabelFn>(2, 0)(second, 3, 0, "Views"), 3);
    const ControlPtr mine[] = {update_b, export_b, option_b};
    const Reached reached[] = {Second(21, 31), Second(22, 32), Second(23, 33)};
    const auto second_sessions_items_work = [&] {
        for (std::size_t i = 0; i < std::size(mine); ++i) {
            SCOPED_TRACE(platform::WideToAnsi(mine[i]->caption));
            EXPECT_EQ(Click(mine[i]), reached[i]);
        }
    };
    second_sessions_items_work();

    // The first session deletes an item of its menu, then the whole menu.
    Entry<DeleteMenuItemFn>(2, 11)(ctx_, menu_a, 2);
    ASSERT_EQ(popup_a->controls.size(), 1u);
    second_sessions_items_work();
    Entry<DeleteMenuFn>(2, 4)(ctx_, menu_a);
    ASSERT_FALSE(OnBar(popup_a));
    second_sessions_items_work();
    EXPECT_TRUE(Boxes().empty());

    // The first session quits: only its own controls go.
    EXPECT_EQ(Entry<QuitFn>(0, 2)(ctx_), 0);
    EXPECT_TRUE(OnBar(popup_b));
    EXPECT_TRUE(Holds(*popup_b, update_b));
    EXPECT_TRUE(OnBar(empty_b)) << "a menu without items is its session's too";
    EXPECT_TRUE(Holds(*BarControl(1), export_b));
    EXPECT_FALSE(Holds(*BarControl(1), export_a));
    EXPECT_EQ(BarControl(1)->caption, L"Part &File") << "the File popup the second session relabelled";
    ASSERT_TRUE(OnBar(options_popup));
    EXPECT_TRUE(Holds(*options_popup, option_b));
    EXPECT_FALSE(Holds(*options_popup, option_a));
    EXPECT_TRUE(OnBar(connections_popup));
    EXPECT_EQ(connections_popup->caption, L"Links");
    EXPECT_EQ(BarControl(3)->caption, L"Views");
    second_sessions_items_work();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");

    // The second session's quit then leaves the bar as it was.
    EXPECT_EQ(Entry<QuitFn>(0, 2)(second), 0);
    EXPECT_EQ(Describe(Bar()), fresh_);
    EXPECT_EQ(HostLog(), "");
}

TEST_F(SharedMenuBar, AttachingToOneBuiltInItemAgainAndAgainKeepsToOneSlot) {
    // More attaches than the pool has slots.
    const auto attach = Entry<AttachBuiltinItemFn>(2, 6);
    for (int i = 0; i < 250; ++i) ASSERT_EQ(attach(ctx_, 0, 1, 0, "Open part", 0, 0, RecordingCallback, i, 1000 + i), 0);
    const ControlPtr open = ItemOf(BarControl(1), 2);
    ASSERT_EQ(open->id, 23);
    EXPECT_EQ(Click(open), First(249, 1249)) << "the last attach holds the item";

    // Items added afterwards still get actions of their own.
    const int menu = AddMenu(ctx_, "Many");
    for (int i = 0; i < 20; ++i) {
        const ControlPtr item = AddItem(ctx_, false, menu, "item", i, i);
        ASSERT_TRUE(item);
        ASSERT_NE(item->on_action, L"") << i;
        ASSERT_NE(item->on_action, open->on_action) << i;
        EXPECT_EQ(Click(item), First(i, i));
    }
    EXPECT_EQ(Click(open), First(249, 1249));
    EXPECT_EQ(HostLog(), "");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SharedMenuBar, AControlThatCannotBeRemovedKeepsItsSlotAndRunsNothing) {
    const int menu_a = AddMenu(ctx_, "Part A");
    const ControlPtr popup_a = BarControl(menu_a);
    const ControlPtr export_a = AddItem(ctx_, false, 1, "Export A", 1, 11);
    XLContext* const second = StartSecond();
    ASSERT_NE(second, nullptr);
    const int menu_b = AddMenu(second, "Part B");
    const ControlPtr popup_b = BarControl(menu_b);
    const ControlPtr update_b = AddItem(second, true, menu_b, "Update B", 21, 31);

    // The first session's record is deleted without XL_quit, and Excel
    // refuses to delete its item in the File popup.
    Log().FailCall(L"Delete", 1, 0x800A03EC, L"Method 'Delete' of object 'CommandBarControl' failed");
    world_.Close(port_);
    port_ = 0;
    ctx_ = nullptr;
    EXPECT_EQ(HostLog(),
              "SHEETLNK: session end: 1 menu controls could not be cleaned up, the first with com error 800a03ec\n");
    ASSERT_TRUE(Holds(*BarControl(1), export_a));
    // Its own popup keeps its place, hidden, for the second session's index.
    EXPECT_EQ(BarControl(menu_a), popup_a);
    EXPECT_FALSE(popup_a->visible);
    EXPECT_TRUE(popup_a->controls.empty());
    EXPECT_EQ(BarControl(menu_b), popup_b);

    // Its item runs nothing, says so once, and its slot goes to nobody.
    const std::size_t log_before = HostLog().size();
    EXPECT_EQ(Click(export_a), Reached{});
    EXPECT_EQ(HostLog().substr(log_before), "SHEETLNK: menu callback 0 belongs to a session that has ended; nothing run\n");
    const ControlPtr more_b = AddItem(second, true, menu_b, "More B", 22, 32);
    ASSERT_TRUE(more_b);
    EXPECT_NE(more_b->on_action, export_a->on_action);
    EXPECT_EQ(Click(more_b), Second(22, 32));
    EXPECT_EQ(Click(update_b), Second(21, 31));
    EXPECT_TRUE(Boxes().empty());

    // The last session to end removes what was left.
    EXPECT_EQ(Entry<QuitFn>(0, 2)(second), 0);
    EXPECT_EQ(Describe(Bar()), fresh_);
    // Every slot is free again: a new session's first item takes slot 0.
    const int third_port = world_.Start(world_.PartPath("third.prt"), true);
    ASSERT_GT(third_port, 0);
    XLContext* const third = world_.Context(third_port);
    const ControlPtr update_c = AddItem(third, false, AddMenu(third, "Part C"), "Update C", 5, 6);
    ASSERT_TRUE(update_c);
    EXPECT_EQ(update_c->on_action, L"QVMenuCallback0");
}
