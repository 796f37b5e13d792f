// Three sessions with menus on Excel's one "Worksheet Menu Bar", ended in
// every order and by every way a session ends: XL_quit and then the record's
// deletion, the deletion alone, Excel closing the object (and then the
// deletion, with or without XL_quit), XL_quit from inside the session's
// loop. After each end, every control on the bar runs its own live
// session's callback with its own data, no control of an ended session is
// left, every live session's popup indexes still name its popups, and the
// built-in popups that sessions changed are put back once no session that
// changed them lives. After the last end the bar is the bar before the
// first start, and the callback slots are free again for the next round.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hostapi/host_types.h"
#include "platform/bstr.h"
#include "support/menu_bar_text.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

using excel_standin::ControlModel;
using testing_host::Describe;
using testing_host::SessionWorld;

namespace {

using SetMenuLabelFn = int (*)(XLContext*, int, int, const char*);
using EnableMenuFn = void (*)(XLContext*, int, int);
using AddMenuFn = int (*)(XLContext*, const char*);
using RenameMenuFn = void (*)(XLContext*, int, const char*);
using AttachBuiltinItemFn = int (*)(XLContext*, int, int, int, const char*, int, int, XL_menu_callback_t, int, int);
using AddMenuItemFn = int (*)(XLContext*, int, const char*, XL_menu_callback_t, int, int, int);
using QuitFn = int (*)(XLContext*);
using LoopFn = void (*)(XLContext*);

constexpr int kSessions = 3;
// Positions of built-in popups on the stand-in's bar.
constexpr int kFile = 1, kData = 7, kHelp = 9;

// Which session's callback a click reached, with what.
struct Hit {
    int session;
    std::int32_t data;
    std::int32_t tag;
    bool operator==(const Hit&) const = default;
    friend void PrintTo(const Hit& hit, std::ostream* out) {
        *out << "session " << hit.session << " (" << hit.data << ", " << hit.tag << ")";
    }
};
std::vector<Hit> g_hits;
template <int N>
void SessionCallback(std::int32_t data, std::int32_t tag) {
    g_hits.push_back({N, data, tag});
}
constexpr XL_menu_callback_t kCallbacks[kSessions] = {SessionCallback<0>, SessionCallback<1>, SessionCallback<2>};

enum class Way { QuitThenDelete, DeleteAlone, ExcelClosesThenDelete, ExcelClosesThenQuitThenDelete, QuitInLoopThenDelete };
constexpr Way kWays[] = {Way::QuitThenDelete, Way::DeleteAlone, Way::ExcelClosesThenDelete,
                         Way::ExcelClosesThenQuitThenDelete, Way::QuitInLoopThenDelete};
const char* NameOf(Way way) {
    switch (way) {
        case Way::QuitThenDelete: return "XL_quit, then the record deleted";
        case Way::DeleteAlone: return "the record deleted alone";
        case Way::ExcelClosesThenDelete: return "Excel closes the object, then the record deleted";
        case Way::ExcelClosesThenQuitThenDelete: return "Excel closes the object, XL_quit, the record deleted";
        case Way::QuitInLoopThenDelete: return "XL_quit inside the loop, then the record deleted";
    }
    return "?";
}

using ControlPtr = std::shared_ptr<ControlModel>;

class SessionEndMenus : public testing::TestWithParam<std::array<int, kSessions>> {
protected:
    struct Session {
        int port = 0;
        XLContext* ctx = nullptr;
        bool live = false;
        int menu_index = 0;  // of its own popup
        ControlPtr popup;
    };

    void SetUp() override {
        // Excel runs before the sessions, as the user's: no session quits it.
        world_.excel.RegisterRunning();
        fresh_ = Describe(Bar());
    }
    void TearDown() override { world_.excel.RevokeRunning(); }

    excel_standin::CommandBarModel& Bar() { return *world_.excel.Excel().CommandBar(L"Worksheet Menu Bar"); }
    ControlPtr BarControl(int index) { return Bar().controls.at(static_cast<std::size_t>(index - 1)); }
    template <class F>
    F Entry(int itf, int slot) {
        return world_.dll.Entry<F>(itf, slot);
    }

    // A host item: what a click on it must reach.
    void Expect(const ControlPtr& control, int session, std::int32_t data, std::int32_t tag) {
        ASSERT_TRUE(control);
        expected_[control.get()] = {session, data, tag};
    }
    void AddItem(int s, int menu_index, const char* label, int k) {
        const int data = 1000 * s + k, tag = 100 * s + k;
        const int index = Entry<AddMenuItemFn>(2, 12)(sessions_[s].ctx, menu_index, label, kCallbacks[s], data, tag, 0);
        ASSERT_GT(index, 0) << label;
        Expect(BarControl(menu_index)->controls.at(static_cast<std::size_t>(index - 1)), s, data, tag);
    }
    void Attach(int s, int menu_id, int item_id, long office_id, int k) {
        const int data = 1000 * s + k, tag = 100 * s + k;
        Entry<AttachBuiltinItemFn>(2, 6)(sessions_[s].ctx, menu_id, item_id, 0, "Host's", 0, 0, kCallbacks[s], data, tag);
        Expect(excel_standin::FindControlById(Bar(), office_id), s, data, tag);
    }

    // Session s starts and puts up: a popup of its own with an item, an item
    // in the File popup, an item in the host's Options menu, a built-in item
    // of its own; session 0 and 1 disable the Data popup by its index,
    // session 1 and 2 rename the Help popup by its index, session 1 labels
    // the host's Connections menu and session 2 the View popup.
    void Start(int s) {
        Session& session = sessions_[s];
        session.port = world_.Start(world_.PartPath(("part" + std::to_string(s) + ".prt").c_str()), true);
        ASSERT_GT(session.port, 0) << hoststub::State().log;
        session.ctx = world_.Context(session.port);
        session.live = true;
        const std::string n = std::to_string(s);
        session.menu_index = Entry<AddMenuFn>(2, 3)(session.ctx, ("Part " + n).c_str());
        ASSERT_GT(session.menu_index, 0);
        session.popup = BarControl(session.menu_index);
        AddItem(s, session.menu_index, ("Update " + n).c_str(), 1);
        AddItem(s, kFile, ("Export " + n).c_str(), 2);
        const int options = Entry<SetMenuLabelFn>(2, 0)(session.ctx, 6, 0, "Options");
        ASSERT_GT(options, 0);
        if (!options_) {
            options_ = BarControl(options);
            options_index_ = options;
        }
        ASSERT_EQ(options, options_index_) << "the host's Options menu is found, not made again";
        AddItem(s, options, ("Option " + n).c_str(), 3);
        static constexpr struct {
            int menu_id, item_id;
            long office_id;
        } kItems[] = {{0, 1, 23}, {5, 4, 856}, {0, 4, 748}};
        Attach(s, kItems[s].menu_id, kItems[s].item_id, kItems[s].office_id, 4);
        if (s < 2) Entry<EnableMenuFn>(2, 2)(session.ctx, kData, 0);
        if (s > 0) Entry<RenameMenuFn>(2, 5)(session.ctx, kHelp, ("Help " + n).c_str());
        if (s == 1) {
            ASSERT_GT(Entry<SetMenuLabelFn>(2, 0)(session.ctx, 8, 0, "Links 1"), 0);
        }
        if (s == 2) {
            ASSERT_EQ(Entry<SetMenuLabelFn>(2, 0)(session.ctx, 3, 0, "View 2"), 3);
        }
    }

    void End(int s, Way way) {
        Session& session = sessions_[s];
        XLContext* const ctx = session.ctx;
        const auto quit = [&] { EXPECT_EQ(Entry<QuitFn>(0, 2)(ctx), 0); };
        const auto excel_closes = [&] {
            const auto book = excel_standin::BookOf(ctx->workbook.get());
            ASSERT_TRUE(book && excel_standin::UserClosesObject(*book));
        };
        switch (way) {
            case Way::QuitThenDelete: quit(); break;
            case Way::DeleteAlone: break;
            case Way::ExcelClosesThenDelete: excel_closes(); break;
            case Way::ExcelClosesThenQuitThenDelete:
                excel_closes();
                quit();
                break;
            case Way::QuitInLoopThenDelete:
                hoststub::State().confirmation_responses[session.port] = 2;
                hoststub::State().loop_body = [&](EVT_loop_attributes_s&) { quit(); };
                Entry<LoopFn>(1, 7)(ctx);
                hoststub::State().loop_body = nullptr;
                break;
        }
        world_.Close(session.port);
        session.live = false;
        session.ctx = nullptr;
    }

    bool Live(int s) const { return sessions_[s].live; }
    bool AnyLive() const { return Live(0) || Live(1) || Live(2); }

    // Every control of the bar, its popups' items too.
    std::vector<ControlPtr> AllControls() {
        std::vector<ControlPtr> all;
        for (const ControlPtr& c : Bar().controls) {
            all.push_back(c);
            all.insert(all.end(), c->controls.begin(), c->controls.end());
        }
        return all;
    }

    void CheckBar() {
        // Every control with an action is a live session's and runs its own callback.
        std::map<const ControlModel*, Hit> left;
        for (const auto& [control, hit] : expected_) {
            if (Live(hit.session)) left.emplace(control, hit);
        }
        for (const ControlPtr& c : AllControls()) {
            if (c->on_action.empty()) continue;
            SCOPED_TRACE(platform::WideToAnsi(c->caption + L" " + c->on_action));
            const auto found = left.find(c.get());
            ASSERT_NE(found, left.end()) << "a control of an ended session, or of none, is on the bar";
            g_hits.clear();
            EXPECT_EQ(excel_standin::ClickControl(world_.excel.Excel(), *c), S_OK);
            EXPECT_EQ(g_hits, std::vector<Hit>{found->second});
            left.erase(found);
        }
        EXPECT_TRUE(left.empty()) << left.size() << " controls of live sessions lost their action";
        // Each live session's index still names its own popup.
        for (int s = 0; s < kSessions; ++s) {
            if (Live(s)) {
                EXPECT_EQ(BarControl(sessions_[s].menu_index), sessions_[s].popup) << "session " << s;
            }
        }
        if (AnyLive()) {
            EXPECT_EQ(BarControl(options_index_), options_);
        }
        // The built-in popups changed by index or by host menu id.
        EXPECT_EQ(BarControl(kData)->enabled, !(Live(0) || Live(1)));
        EXPECT_EQ(BarControl(kHelp)->caption == L"&Help", !(Live(1) || Live(2))) << platform::WideToAnsi(BarControl(kHelp)->caption);
        EXPECT_EQ(BarControl(3)->caption == L"View 2", Live(2));
        if (!AnyLive()) {
            EXPECT_EQ(Describe(Bar()), fresh_);
        }
        EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
    }

    // One round: the three sessions start, then end in the order given, session
    // order[i] by ways[(i + shift) % 5].
    void Round(const std::array<int, kSessions>& order, int shift) {
        expected_.clear();
        options_.reset();
        options_index_ = 0;
        for (int s = 0; s < kSessions; ++s) {
            SCOPED_TRACE("start of session " + std::to_string(s));
            ASSERT_NO_FATAL_FAILURE(Start(s));
        }
        // The ends and the clicks log nothing.
        const std::size_t log_before = hoststub::State().log.size();
        ASSERT_NO_FATAL_FAILURE(CheckBar());
        for (int i = 0; i < kSessions; ++i) {
            const int s = order[static_cast<std::size_t>(i)];
            const Way way = kWays[static_cast<std::size_t>((i + shift) % std::size(kWays))];
            SCOPED_TRACE("session " + std::to_string(s) + " ended: " + NameOf(way));
            ASSERT_NO_FATAL_FAILURE(End(s, way));
            ASSERT_NO_FATAL_FAILURE(CheckBar());
        }
        EXPECT_EQ(hoststub::State().log.substr(log_before), "");
    }

    SessionWorld world_;
    std::wstring fresh_;
    Session sessions_[kSessions];
    std::map<const ControlModel*, Hit> expected_;
    ControlPtr options_;
    int options_index_ = 0;
};

}  // namespace

TEST_P(SessionEndMenus, EveryWayInEveryPlaceLeavesTheOthersWorkingAndTheBarAsItWas) {
    // Each round ends the sessions in the same order, each in another way;
    // over the rounds every way comes at every place.
    for (int shift = 0; shift < static_cast<int>(std::size(kWays)); ++shift) {
        SCOPED_TRACE("round " + std::to_string(shift));
        ASSERT_NO_FATAL_FAILURE(Round(GetParam(), shift));
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, SessionEndMenus,
                         testing::Values(std::array<int, kSessions>{0, 1, 2}, std::array<int, kSessions>{0, 2, 1},
                                         std::array<int, kSessions>{1, 0, 2}, std::array<int, kSessions>{1, 2, 0},
                                         std::array<int, kSessions>{2, 0, 1}, std::array<int, kSessions>{2, 1, 0}),
                         [](const testing::TestParamInfo<std::array<int, kSessions>>& order) {
                             return "Order" + std::to_string(order.param[0]) + std::to_string(order.param[1]) +
                                    std::to_string(order.param[2]);
                         });
