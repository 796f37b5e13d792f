// Leaving the host's modal spreadsheet loop through interface 1, slot 9.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapi/hostloop.h"
#include "sheets/debug_traces.h"
#include "support/host_world.h"

using testing_host::LoadedDll;

namespace {

using ExitLoop = void (*)();

constexpr char kEntered[] = "XLExitLoop\n";
constexpr char kOutside[] = "XLExitLoop called outside spreadsheet loop\n";

class ExitLoopTest : public testing::Test {
protected:
    LoadedDll dll_;
    ExitLoop exit_loop_ = dll_.Entry<ExitLoop>(1, 9);
};

}  // namespace

TEST_F(ExitLoopTest, EndsTheSpreadsheetLoopWithOne) {
    sheet_tests::DebugTraces traces;
    hoststub::State().loop_body = [&](EVT_loop_attributes_s&) { exit_loop_(); };
    EVT_loop_enter(7, nullptr, nullptr, nullptr, nullptr);
    EVT_loop_attributes_s attributes{};
    EVT_loop_enter(7, nullptr, nullptr, nullptr, &attributes);
    EXPECT_EQ(hoststub::State().loop_results, (std::vector<int>{-1, 1}));
    EXPECT_EQ(traces.texts(), std::vector<std::string>{kEntered}) << "inside the loop only the first text";
}

TEST_F(ExitLoopTest, ChangesNothingOutsideTheSpreadsheetLoop) {
    sheet_tests::DebugTraces traces;
    exit_loop_();  // no loop at all
    hoststub::State().loop_stack.push_back({3, false, 0});  // another host loop is current
    exit_loop_();
    EXPECT_EQ(hoststub::State().CountOf("EVT_loop_ask_current_context"), 2);
    EXPECT_EQ(hoststub::State().CountOf("EVT_loop_set_return_value"), 0);
    EXPECT_FALSE(hoststub::State().loop_stack.back().ended);
    EXPECT_EQ(traces.texts(), (std::vector<std::string>{kEntered, kOutside, kEntered, kOutside}));
}

TEST_F(ExitLoopTest, CalledTwiceAsksTwiceAndTheLoopEndsOnce) {
    hoststub::State().loop_body = [&](EVT_loop_attributes_s&) {
        exit_loop_();
        exit_loop_();
    };
    EVT_loop_attributes_s attributes{};
    EVT_loop_enter(7, nullptr, nullptr, nullptr, &attributes);
    EXPECT_EQ(hoststub::State().CountOf("EVT_loop_set_return_value"), 2);
    EXPECT_EQ(hoststub::State().loop_results, std::vector<int>{1});
}

TEST_F(ExitLoopTest, EndsOnlyTheInnerSpreadsheetLoopOfNestedLoops) {
    hoststub::State().loop_stack.push_back({3, false, 0});
    hoststub::State().loop_body = [&](EVT_loop_attributes_s&) { exit_loop_(); };
    EVT_loop_attributes_s attributes{};
    EVT_loop_enter(7, nullptr, nullptr, nullptr, &attributes);
    EXPECT_EQ(hoststub::State().loop_results, std::vector<int>{1});
    EXPECT_FALSE(hoststub::State().loop_stack.back().ended);
}
