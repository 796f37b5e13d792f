// The host's menus on Excel's "Worksheet Menu Bar" through interface 2, against
// the stand-in Excel's command bars: the calls each entry makes, the edge
// cases, failures, a click coming back to the host, the clean-up at quit and
// a full callback pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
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
using SetMenuStateFn = int (*)(XLContext*, int, int);
using EnableMenuFn = void (*)(XLContext*, int, int);
using AddMenuFn = int (*)(XLContext*, const char*);
using DeleteMenuFn = void (*)(XLContext*, int);
using RenameMenuFn = void (*)(XLContext*, int, const char*);
using AttachBuiltinItemFn = int (*)(XLContext*, int, int, int, const char*, int, int, XL_menu_callback_t, int, int);
using SetBuiltinItemStateFn = int (*)(XLContext*, int, int, int);
using EnableMenuItemFn = void (*)(XLContext*, int, int, int);
using RenameMenuItemFn = void (*)(XLContext*, int, int, const char*);
using DeleteMenuItemFn = void (*)(XLContext*, int, int);
using AddMenuItemFn = int (*)(XLContext*, int, const char*, XL_menu_callback_t, int, int, int);
using StubFn = void (*)();
using IntStubFn = int (*)();
using QuitFn = int (*)(XLContext*);

#ifdef SHEETLNK_LEGACY
constexpr char kMenuTag[] = "SPRDMenu";
#else
constexpr char kMenuTag[] = ".\\\\SPRDMenu";
#endif

using Lines = std::vector<std::wstring>;

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The menu bar through the application the session holds.
const Lines kBar = {
    L"Application.CommandBars get()",
    L"CommandBars.Item get(VT_BSTR \"Worksheet Menu Bar\")",
};

Lines FindById(const wchar_t* object, long id) {
    return {std::wstring(object) + L".FindControl call(missing, VT_I4 " + std::to_wstring(id) +
            L", missing, missing, missing)"};
}

// A built-in popup of a host menu id, as the lookup reaches it.
Lines BuiltinPopup(long id) {
#ifdef SHEETLNK_LEGACY
    return kBar + FindById(L"CommandBar", id);
#else
    return kBar + FindById(L"CommandBar", id) + Lines{L"CommandBarControl.Tag put(VT_BSTR \"TMZ\")"};
#endif
}

Lines BarControl(long index) {
    return kBar + Lines{L"CommandBar.Controls get()", L"CommandBarControls.Item get(VT_I4 " + std::to_wstring(index) + L")"};
}

Lines PopupItem(long menu_index, long item_index) {
    return BarControl(menu_index) + Lines{L"CommandBarControl.CommandBar get()", L"CommandBar.Controls get()",
                                          L"CommandBarControls.Item get(VT_I4 " + std::to_wstring(item_index) + L")"};
}

class HostMenus : public OpenSession {
protected:
    void SetUp() override {
        OpenSession::SetUp();
        g_fired.clear();
    }

    excel_standin::CommandBarModel& Bar() { return *World().excel.Excel().CommandBar(L"Worksheet Menu Bar"); }
    ControlModel& TopControl(std::size_t index) { return *Bar().controls.at(index - 1); }
    ControlModel& Item(std::size_t menu_index, std::size_t item_index) {
        return *TopControl(menu_index).controls.at(item_index - 1);
    }
    long BarCount() { return static_cast<long>(Bar().controls.size()); }

    int AddItem(int menu_index, const char* label, int data, int tag, int begin_group = 0) {
        return Entry<AddMenuItemFn>(2, 12)(ctx_, menu_index, label, RecordingCallback, data, tag, begin_group);
    }
    int Attach(int menu_id, int item_id, const char* label, int data, int tag) {
        return Entry<AttachBuiltinItemFn>(2, 6)(ctx_, menu_id, item_id, 0, label, 0, 0, RecordingCallback, data, tag);
    }

};

}  // namespace

// Every entry, one case per branch, in a sequence over one menu bar.
TEST_F(HostMenus, EachEntryMakesItsCallsOnTheMenuBar) {
    const long bar_count = BarCount();  // nine built-in popups
    const std::wstring host_popup = std::to_wstring(bar_count + 1);
#ifdef SHEETLNK_LEGACY
    const wchar_t* options = L"Options";
    const Lines add_menu_tag;
    const Lines mark_popup;
#else
    const wchar_t* options = L"TMZOptions";
    const Lines add_menu_tag = {L"CommandBarControl.Tag put(VT_BSTR \"TMZData\")"};
    // Whether the popup is a built-in one, which a host item would mark.
    const Lines mark_popup = {L"CommandBarControl.BuiltIn get()"};
#endif
    // A built-in popup changed by its index is noted (and tagged) for the
    // session's end to put back; another popup is only asked.
    const Lines not_builtin = {L"CommandBarControl.BuiltIn get()"};
#ifdef SHEETLNK_LEGACY
    const Lines note_builtin = {L"CommandBarControl.BuiltIn get()", L"CommandBarControl.Id get()"};
#else
    const Lines note_builtin = {L"CommandBarControl.BuiltIn get()", L"CommandBarControl.Id get()",
                                L"CommandBarControl.Tag put(VT_BSTR \"TMZ\")"};
#endif
    const std::wstring options_text = std::wstring(L"VT_BSTR \"") + options + L"\"";
    // The mark of the session that added a popup.
    const std::wstring owner_mark =
        L"CommandBarControl.Parameter put(VT_BSTR \"SHEETLNK session " + std::to_wstring(ctx_->menuOwner) + L"\")";
    const Lines find_options = kBar + Lines{L"CommandBar.FindControl call(missing, missing, " + options_text +
                                            L", missing, missing)"};
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        Lines calls;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"label of a built-in popup", [&] { return Entry<SetMenuLabelFn>(2, 0)(ctx_, 0, 0, "Part &File"); }, 1,
         BuiltinPopup(30002) + Lines{L"CommandBarControl.Caption put(VT_BSTR \"Part &File\")",
                                     L"CommandBarControl.Index get()"},
         [&] { EXPECT_EQ(TopControl(1).caption, L"Part &File"); }},
        {"label of a host popup not yet there", [&] { return Entry<SetMenuLabelFn>(2, 0)(ctx_, 6, 0, "Options"); },
         bar_count + 1,
         find_options + Lines{L"CommandBar.Controls get()",
                              L"CommandBarControls.Add call(VT_I4 10, missing, missing, missing, missing)",
                              L"CommandBarControl.Caption put(" + options_text + L")",
                              L"CommandBarControl.Tag put(" + options_text + L")",
                              L"CommandBarControl.Caption put(VT_BSTR \"Options\")", L"CommandBarControl.Index get()"},
         [&] {
             ASSERT_EQ(BarCount(), bar_count + 1);
             EXPECT_EQ(Bar().controls.back()->type, 10);
             EXPECT_EQ(Bar().controls.back()->tag, options);
             EXPECT_FALSE(Bar().controls.back()->temporary);
         }},
        {"label of a host popup found by its tag", [&] { return Entry<SetMenuLabelFn>(2, 0)(ctx_, 6, 0, "Opt"); },
         bar_count + 1,
         find_options + Lines{L"CommandBarControl.Caption put(VT_BSTR \"Opt\")", L"CommandBarControl.Index get()"},
         [&] { EXPECT_EQ(BarCount(), bar_count + 1); }},
        {"label of a menu id without popup", [&] { return Entry<SetMenuLabelFn>(2, 0)(ctx_, 2, 0, "x"); }, 0, kBar,
         nullptr},
        {"state of a built-in popup", [&] { return Entry<SetMenuStateFn>(2, 1)(ctx_, 3, 0); }, 1,
         BuiltinPopup(30004) + Lines{L"CommandBarControl.Visible put(VT_BOOL false)"},
         [&] { EXPECT_FALSE(TopControl(3).visible); }},
        {"state of a menu id without popup", [&] { return Entry<SetMenuStateFn>(2, 1)(ctx_, 4, 1); }, 0, kBar, nullptr},
        {"disable a popup", [&] { return Entry<EnableMenuFn>(2, 2)(ctx_, 2, 0), 0; }, 0,
         BarControl(2) + note_builtin + Lines{L"CommandBarControl.Enabled put(VT_BOOL false)"},
         [&] { EXPECT_FALSE(TopControl(2).enabled); }},
        {"enable it again", [&] { return Entry<EnableMenuFn>(2, 2)(ctx_, 2, 5), 0; }, 0,
         BarControl(2) + note_builtin + Lines{L"CommandBarControl.Enabled put(VT_BOOL true)"},
         [&] { EXPECT_TRUE(TopControl(2).enabled); }},
        {"add a popup", [&] { return Entry<AddMenuFn>(2, 3)(ctx_, "Data"); }, bar_count + 2,
         kBar + Lines{L"CommandBar.Controls get()",
                      L"CommandBarControls.Add call(VT_I4 10, missing, missing, missing, missing)",
                      L"CommandBarControl.Caption put(VT_BSTR \"Data\")"} +
             add_menu_tag + Lines{owner_mark, L"CommandBarControl.Index get()"},
         [&] { EXPECT_EQ(Bar().controls.back()->caption, L"Data"); }},
        {"rename a popup", [&] { return Entry<RenameMenuFn>(2, 5)(ctx_, bar_count + 2, "Data set"), 0; }, 0,
         BarControl(bar_count + 2) + not_builtin + Lines{L"CommandBarControl.Caption put(VT_BSTR \"Data set\")"},
         [&] { EXPECT_EQ(Bar().controls.back()->caption, L"Data set"); }},
        {"attach a host callback to a built-in item",
         [&] { return Attach(0, 4, "Save part &As...", 5, 42); }, 0,
         BuiltinPopup(30002) + Lines{L"CommandBarControl.CommandBar get()"} + FindById(L"CommandBar", 748) +
             Lines{L"CommandBarControl.Caption put(VT_BSTR \"Save part &As...\")",
                   L"CommandBarControl.Tag put(VT_BSTR \"42\")",
                   L"CommandBarControl.OnAction put(VT_BSTR \"QVMenuCallback0\")"},
         [&] {
             EXPECT_EQ(Item(1, 5).id, 748);
             EXPECT_EQ(Item(1, 5).on_action, L"QVMenuCallback0");
         }},
        {"state of a built-in item", [&] { return Entry<SetBuiltinItemStateFn>(2, 7)(ctx_, 5, 4, 3); }, 1,
         BuiltinPopup(30007) + Lines{L"CommandBarControl.CommandBar get()"} + FindById(L"CommandBar", 856) +
             Lines{L"CommandBarControl.Enabled put(VT_BOOL false)"},
         [&] { EXPECT_FALSE(Item(6, 2).enabled); }},
        {"add an item that begins a group", [&] { return AddItem(bar_count + 2, "Export", 7, 8, 1); }, 1,
         BarControl(bar_count + 2) + mark_popup +
             Lines{L"CommandBarControl.Controls get()",
                   L"CommandBarControls.Add call(VT_I4 1, missing, missing, missing, VT_I2 -1)",
                   L"CommandBarControl.Caption put(VT_BSTR \"Export\")",
                   L"CommandBarControl.BeginGroup put(VT_BOOL true)", L"CommandBarControl.Tag put(VT_BSTR \"8\")",
                   L"CommandBarControl.Index get()", L"CommandBarControl.OnAction put(VT_BSTR \"QVMenuCallback1\")"},
         [&] {
             const ControlModel& item = *Bar().controls.back()->controls.at(0);
             EXPECT_EQ(item.type, 1);
             EXPECT_TRUE(item.temporary);
             EXPECT_TRUE(item.begin_group);
         }},
        {"disable an item", [&] { return Entry<EnableMenuItemFn>(2, 8)(ctx_, bar_count + 2, 1, 0), 0; }, 0,
         PopupItem(bar_count + 2, 1) + Lines{L"CommandBarControl.Enabled put(VT_BOOL false)"},
         [&] { EXPECT_FALSE(Bar().controls.back()->controls.at(0)->enabled); }},
        {"rename an item", [&] { return Entry<RenameMenuItemFn>(2, 9)(ctx_, bar_count + 2, 1, "Export all"), 0; }, 0,
         PopupItem(bar_count + 2, 1) + Lines{L"CommandBarControl.Caption put(VT_BSTR \"Export all\")"},
         [&] { EXPECT_EQ(Bar().controls.back()->controls.at(0)->caption, L"Export all"); }},
        {"delete an item", [&] { return Entry<DeleteMenuItemFn>(2, 11)(ctx_, bar_count + 2, 1), 0; }, 0,
         PopupItem(bar_count + 2, 1) + Lines{L"CommandBarControl.OnAction get()", L"CommandBarControl.Delete call(missing)"},
         [&] { EXPECT_TRUE(Bar().controls.back()->controls.empty()); }},
        {"delete a popup", [&] { return Entry<DeleteMenuFn>(2, 4)(ctx_, bar_count + 2), 0; }, 0,
         BarControl(bar_count + 2) + Lines{L"CommandBarControl.Type get()", L"CommandBarControl.Controls get()",
                                           L"CommandBarControls.Count get()", L"CommandBarControl.Delete call(missing)"},
         [&] { EXPECT_EQ(BarCount(), bar_count + 1); }},
        {"the three stubs", [&] {
             Entry<StubFn>(2, 10)();
             Entry<StubFn>(2, 14)();
             return Entry<IntStubFn>(2, 13)();
         }, 0, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(Calls(), c.calls);
        if (c.check) c.check();
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
    // The item's slot went back to the pool with it: the next item takes it.
    Log().Clear();
    EXPECT_EQ(AddItem(1, "Again", 1, 2), 7);
    EXPECT_EQ(Item(1, 7).on_action, L"QVMenuCallback1");
}

TEST_F(HostMenus, EdgeCasesChangeNothingOrExactlyWhatTheyName) {
    // Five items take slots 0 to 4 in the File popup (positions 7 to 11).
    for (int i = 0; i < 5; ++i) ASSERT_EQ(AddItem(1, "item", i, 100 + i), 7 + i);
    const std::wstring before = Describe(Bar());
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        bool calls_excel;
    };
    const Case unchanged[] = {
        {"delete_menu index 0", [&] { return Entry<DeleteMenuFn>(2, 4)(ctx_, 0), 0; }, 0, false},
        {"delete_menu index -1", [&] { return Entry<DeleteMenuFn>(2, 4)(ctx_, -1), 0; }, 0, false},
        {"rename_menu index 0", [&] { return Entry<RenameMenuFn>(2, 5)(ctx_, 0, "x"), 0; }, 0, false},
        {"add_menu_item index 0", [&] { return AddItem(0, "x", 1, 1); }, 0, false},
        {"add_menu_item index -3", [&] { return AddItem(-3, "x", 1, 1); }, 0, false},
        {"enable_menu_item index 0", [&] { return Entry<EnableMenuItemFn>(2, 8)(ctx_, 0, 1, 0), 0; }, 0, false},
        {"rename_menu_item item 0", [&] { return Entry<RenameMenuItemFn>(2, 9)(ctx_, 1, 0, "x"), 0; }, 0, false},
        {"delete_menu_item item 0", [&] { return Entry<DeleteMenuItemFn>(2, 11)(ctx_, 1, 0), 0; }, 0, false},
        {"delete_menu_item menu 0", [&] { return Entry<DeleteMenuItemFn>(2, 11)(ctx_, 0, 7), 0; }, 0, false},
        {"set_menu_state 7 on menu 0", [&] { return Entry<SetMenuStateFn>(2, 1)(ctx_, 0, 7); }, 1, true},
        {"set_menu_state -1 on menu 1", [&] { return Entry<SetMenuStateFn>(2, 1)(ctx_, 1, -1); }, 1, true},
        {"set_menu_state on menu 2", [&] { return Entry<SetMenuStateFn>(2, 1)(ctx_, 2, 1); }, 0, true},
        {"builtin item state 4", [&] { return Entry<SetBuiltinItemStateFn>(2, 7)(ctx_, 0, 1, 4); }, 1, true},
        {"builtin item outside the table", [&] { return Entry<SetBuiltinItemStateFn>(2, 7)(ctx_, 0, 2, 0); }, 0, true},
        {"attach outside the item table", [&] { return Attach(5, 1, "x", 1, 1); }, 0, true},
        {"attach outside the popup table", [&] { return Attach(7, 1, "x", 1, 1); }, 0, true},
    };
    for (const Case& c : unchanged) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(!Calls().empty(), c.calls_excel);
        for (const std::wstring& line : Calls()) {
            if (line.find(L" put(") != std::wstring::npos) {
                EXPECT_EQ(line, L"CommandBarControl.Tag put(VT_BSTR \"TMZ\")");
            }
        }
        if (c.calls_excel) continue;
        EXPECT_EQ(Describe(Bar()), before);
    }

    // States 0 to 3 on a built-in item.
    const struct {
        int state;
        bool visible, enabled;
    } states[] = {{0, false, true}, {1, true, true}, {3, true, false}, {2, true, true}};
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        EXPECT_EQ(Entry<SetBuiltinItemStateFn>(2, 7)(ctx_, 0, 1, s.state), 1);
        EXPECT_EQ(Item(1, 2).visible, s.visible);
        EXPECT_EQ(Item(1, 2).enabled, s.enabled);
    }

    // begin_group 2 sets no separator; tag -1 is the text -1.
    Log().Clear();
    ASSERT_EQ(AddItem(1, "last", 9, -1, 2), 12);
    EXPECT_EQ(Log().Count(L"BeginGroup"), 0u);
    EXPECT_FALSE(Item(1, 12).begin_group);
    EXPECT_EQ(Item(1, 12).tag, L"-1");
    EXPECT_EQ(Item(1, 12).on_action, L"QVMenuCallback5");

    // Deleting the item of slot 4 frees slot 4, the lowest free one.
    ASSERT_EQ(Item(1, 11).on_action, L"QVMenuCallback4");
    Entry<DeleteMenuItemFn>(2, 11)(ctx_, 1, 11);
    ASSERT_EQ(TopControl(1).controls.size(), 11u);
    ASSERT_EQ(AddItem(1, "again", 1, 1), 12);
    EXPECT_EQ(Item(1, 12).on_action, L"QVMenuCallback4");
    // An item whose OnAction names no busy slot frees nothing.
    Entry<DeleteMenuItemFn>(2, 11)(ctx_, 1, 1);
    ASSERT_EQ(AddItem(1, "next", 1, 1), 12);
    EXPECT_EQ(Item(1, 12).on_action, L"QVMenuCallback6");

    // A popup's tag holds the whole label, however long.
    const std::string long_label(300, 'L');
    const int long_menu = Entry<AddMenuFn>(2, 3)(ctx_, long_label.c_str());
    EXPECT_EQ(long_menu, BarCount());
    EXPECT_EQ(Bar().controls.back()->caption, std::wstring(300, L'L'));
#ifdef SHEETLNK_LEGACY
    EXPECT_EQ(Bar().controls.back()->tag, L"");
#else
    EXPECT_EQ(Bar().controls.back()->tag, L"TMZ" + std::wstring(300, L'L'));
#endif
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(HostMenus, FailuresAreReportedAndReturnZero) {
    // A bar without its File popup and with a button, which is not a popup.
    Bar().controls.erase(Bar().controls.begin());
    auto button = std::make_shared<ControlModel>();
    button->caption = L"Go";
    Bar().controls.push_back(button);
    const int button_index = static_cast<int>(BarCount());

    struct Case {
        const char* name;
        std::function<int()> call;
        const wchar_t* text;  // the box; null: no box
        const char* hresult;  // the log line; null: none
    };
    const Case cases[] = {
#ifdef SHEETLNK_LEGACY
        {"label of a built-in popup not on the bar", [&] { return Entry<SetMenuLabelFn>(2, 0)(ctx_, 0, 0, "File"); },
         nullptr, nullptr},
        {"attach in a built-in popup not on the bar", [&] { return Attach(0, 1, "Open", 1, 1); }, nullptr, nullptr},
#else
        // The lookup cannot tag what FindControl did not find.
        {"label of a built-in popup not on the bar", [&] { return Entry<SetMenuLabelFn>(2, 0)(ctx_, 0, 0, "File"); },
         L"COM error code 80004003", "80004003"},
        {"attach in a built-in popup not on the bar", [&] { return Attach(0, 1, "Open", 1, 1); },
         L"COM error code 80004003", "80004003"},
#endif
        {"enable_menu beyond the bar", [&] { return Entry<EnableMenuFn>(2, 2)(ctx_, 40, 1), 0; },
         L"Invalid procedure call or argument", "800a0005"},
        {"rename_menu_item beyond the popup", [&] { return Entry<RenameMenuItemFn>(2, 9)(ctx_, 2, 40, "x"), 0; },
         L"Invalid procedure call or argument", "800a0005"},
        {"state of a host popup whose Add fails", [&] {
             Log().FailCall(L"Add", 1, 0x800A03EC, L"", L"CommandBarControls");
             return Entry<SetMenuStateFn>(2, 1)(ctx_, 8, 1);
         }, nullptr, "800a03ec"},
        {"an item added to a button", [&] { return AddItem(button_index, "x", 1, 1); },
         L"Object doesn't support this property or method", "800a01b6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t boxes = Boxes().size();
        const std::size_t log = HostLog().size();
        EXPECT_EQ(c.call(), 0);
        const auto all = Boxes();
        const std::string lines = HostLog().substr(log);
        if (c.text) {
            ASSERT_EQ(all.size(), boxes + 1);
            EXPECT_EQ(all.back().text, c.text);
            EXPECT_EQ(all.back().caption, L"Excel automation error");
        } else {
            EXPECT_EQ(all.size(), boxes);
        }
        const std::string line = c.hresult ? std::string("SHEETLNK: caught com error ") + c.hresult + " at " + kMenuTag +
                                                 ":[0-9]+\n"
                                           : std::string();
        EXPECT_TRUE(std::regex_match(lines, std::regex(line))) << lines;
    }
    EXPECT_TRUE(button->controls.empty());
}

TEST_F(HostMenus, AClickReachesTheHostAndQuitLeavesTheBarAsItWas) {
    const std::wstring fresh = Describe(*excel_standin::ApplicationModel().CommandBar(L"Worksheet Menu Bar"));
    ASSERT_EQ(Describe(Bar()), fresh);

    const int menu = Entry<AddMenuFn>(2, 3)(ctx_, "Part");
    ASSERT_EQ(menu, BarCount());
    ASSERT_EQ(AddItem(menu, "Update", 11, 22), 1);
    ASSERT_EQ(AddItem(1, "Export part", 33, 44), 7);
    EXPECT_EQ(Attach(0, 1, "Open part", 55, 66), 0);
    const int connections = Entry<SetMenuLabelFn>(2, 0)(ctx_, 8, 0, "Connections");
    EXPECT_EQ(connections, BarCount());
    EXPECT_EQ(Entry<SetMenuStateFn>(2, 1)(ctx_, 5, 0), 1);
    ASSERT_NE(Describe(Bar()), fresh);

    const struct {
        const ControlModel* control;
        Fired fired;
    } clicks[] = {
        {TopControl(menu).controls.at(0).get(), {11, 22}},
        {&Item(1, 7), {33, 44}},
        {&Item(1, 2), {55, 66}},
    };
    for (const auto& click : clicks) {
        g_fired.clear();
        EXPECT_EQ(excel_standin::ClickControl(World().excel.Excel(), *click.control), S_OK);
        EXPECT_EQ(g_fired, std::vector<Fired>{click.fired});
    }
    EXPECT_TRUE(Boxes().empty());

    EXPECT_EQ(Entry<QuitFn>(0, 2)(ctx_), 0);
    for (const auto& c : Bar().controls) EXPECT_NE(c->tag.rfind(L"TMZ", 0), 0u) << c->tag;
    EXPECT_EQ(Describe(Bar()), fresh);
}

TEST_F(HostMenus, AFullPoolLeavesTheNextItemWithoutAnAction) {
    const int menu = Entry<AddMenuFn>(2, 3)(ctx_, "Many");
    for (int i = 0; i < 200; ++i) ASSERT_EQ(AddItem(menu, "item", i, i), i + 1) << i;
    ASSERT_EQ(TopControl(menu).controls.back()->on_action, L"QVMenuCallback199");
    ASSERT_EQ(HostLog(), "");

    EXPECT_EQ(AddItem(menu, "one too many", 1000, 201), 0);
    ASSERT_EQ(TopControl(menu).controls.size(), 201u);
    const ControlModel& extra = *TopControl(menu).controls.back();
    EXPECT_EQ(extra.caption, L"one too many");
    EXPECT_EQ(extra.tag, L"201");
    EXPECT_EQ(extra.on_action, L"");
    EXPECT_EQ(HostLog(), "SHEETLNK: menu callback pool full, menu item 201 gets no action\n");

    EXPECT_EQ(Attach(0, 1, "Open", 1, 202), 0);
    EXPECT_EQ(Item(1, 2).tag, L"202");
    EXPECT_EQ(Item(1, 2).on_action, L"");
    EXPECT_EQ(HostLog(), "SHEETLNK: menu callback pool full, menu item 201 gets no action\n"
                         "SHEETLNK: menu callback pool full, menu item 202 gets no action\n");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Log().Count(L"OnAction"), 200u) << "no action that fires another slot";

    // Every slot still fires its own item's callback.
    EXPECT_EQ(excel_standin::ClickControl(World().excel.Excel(), *TopControl(menu).controls.at(199)), S_OK);
    EXPECT_EQ(g_fired, (std::vector<Fired>{{199, 199}}));
}

TEST_F(HostMenus, DeletingAHostMenuGivesBackItsItemsSlots) {
    // More rounds than the pool has slots: every item still gets an action.
    for (int round = 0; round < 250; ++round) {
        const int menu = Entry<AddMenuFn>(2, 3)(ctx_, "Round");
        ASSERT_EQ(AddItem(menu, "first", round, 1), 1) << round;
        ASSERT_EQ(AddItem(menu, "second", round, 2), 2) << round;
        ASSERT_EQ(TopControl(menu).controls.at(0)->on_action, L"QVMenuCallback0") << round;
        ASSERT_EQ(TopControl(menu).controls.at(1)->on_action, L"QVMenuCallback1") << round;
        Entry<DeleteMenuFn>(2, 4)(ctx_, menu);
        ASSERT_EQ(BarCount(), menu - 1);
    }
    // A control that is no popup has no items to give back, and still goes.
    auto button = std::make_shared<ControlModel>();
    Bar().controls.push_back(button);
    Entry<DeleteMenuFn>(2, 4)(ctx_, static_cast<int>(BarCount()));
    EXPECT_EQ(std::find(Bar().controls.begin(), Bar().controls.end(), button), Bar().controls.end());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

TEST_F(HostMenus, QuitRemovesAnItemAddedToABuiltInPopupByItsIndex) {
    const std::wstring fresh = Describe(*excel_standin::ApplicationModel().CommandBar(L"Worksheet Menu Bar"));
    // Popup 4 is never looked up by a host menu id.
    const std::size_t items = TopControl(4).controls.size();
    ASSERT_EQ(AddItem(4, "Part data", 77, 88), static_cast<int>(items) + 1);
    ASSERT_EQ(AddItem(4, "Part notes", 78, 89, 1), static_cast<int>(items) + 2);
    const std::shared_ptr<ControlModel> added = TopControl(4).controls.back();
    EXPECT_EQ(Entry<QuitFn>(0, 2)(ctx_), 0);
    EXPECT_EQ(Describe(Bar()), fresh);
#ifndef SHEETLNK_LEGACY
    // Its slot went back to the pool: a late click reaches no host callback.
    EXPECT_EQ(excel_standin::ClickControl(World().excel.Excel(), *added), S_OK);
    EXPECT_TRUE(g_fired.empty());
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Bad Excel callback fired");
#endif
    EXPECT_EQ(HostLog(), "");
}

TEST_F(HostMenus, QuitGoesOnPastAControlThatFailsAndLogsOnce) {
    const std::wstring fresh = Describe(*excel_standin::ApplicationModel().CommandBar(L"Worksheet Menu Bar"));
    const int first = Entry<AddMenuFn>(2, 3)(ctx_, "Part");
    ASSERT_EQ(AddItem(first, "Update", 1, 2), 1);
    Entry<AddMenuFn>(2, 3)(ctx_, "Tools");
    const int edit_items = static_cast<int>(TopControl(2).controls.size());
    ASSERT_EQ(AddItem(2, "Export part", 3, 4), edit_items + 1);
    const long bar_count = BarCount();
    ASSERT_EQ(Entry<SetMenuLabelFn>(2, 0)(ctx_, 8, 0, "Connections"), bar_count + 1);
#ifdef SHEETLNK_LEGACY
    Log().FailCall(L"Reset", 1, 0x800A03EC, L"Method 'Reset' failed", L"CommandBar");
#else
    // The File popup cannot be read; the host's popups behind it still go.
    Log().FailCall(L"Tag", 1, 0x800A03EC, L"Method 'Tag' failed", L"CommandBarControl");
#endif
    EXPECT_EQ(Entry<QuitFn>(0, 2)(ctx_), 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "SHEETLNK: XL_quit: 1 menu controls could not be cleaned up, the first with com error 800a03ec\n");
    // The legacy build's refused bar reset is followed by the removal of the
    // host's own controls one by one.
    EXPECT_EQ(Describe(Bar()), fresh);
    EXPECT_FALSE(ctx_->workbook) << "the session whose loop never ran was closed";
}

TEST_F(HostMenus, AnAddedMenuNamedLikeAHostMenuKeepsApartFromIt) {
    for (const char* label : {"Options", "options", "Connections"}) {
        SCOPED_TRACE(label);
        const int added = Entry<AddMenuFn>(2, 3)(ctx_, label);
        ASSERT_EQ(added, BarCount());
        ControlModel& popup = TopControl(static_cast<std::size_t>(added));
#ifndef SHEETLNK_LEGACY
        EXPECT_EQ(popup.tag, L"TMZ_" + platform::AnsiToWide(label));
#endif
        // The host's own menu is a popup of its own, and the added one keeps its label.
        const int host_menu = std::string(label) == "Connections" ? 8 : 6;
        const int found = Entry<SetMenuLabelFn>(2, 0)(ctx_, host_menu, 0, "Host's");
        const long bar_count = BarCount();
        EXPECT_EQ(found, bar_count);
        EXPECT_NE(found, added);
        EXPECT_EQ(popup.caption, platform::AnsiToWide(label));
        EXPECT_EQ(Entry<SetMenuLabelFn>(2, 0)(ctx_, host_menu, 0, "Host's"), found) << "found again by its tag";
        Entry<DeleteMenuFn>(2, 4)(ctx_, found);
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}
