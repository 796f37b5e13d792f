// A session's lifetime against what can go wrong around it: Excel calling
// after the session is gone, host callbacks that throw, starts that fail
// half-way. Nothing here changes what other test processes share.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "bridge/XLContext.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

using testing_host::SessionWorld;

namespace {

using SetShutdownCallback = void (*)(XLContext*, XL_shutdown_callback_t);
using CloseSession = void (*)(XLContext*);

int g_shutdowns = 0;
void CountShutdown() { ++g_shutdowns; }
void ThrowingShutdown() {
    ++g_shutdowns;
    throw std::runtime_error("the host failed while the session shut down");
}

int StartNew(SessionWorld& world, const char* name) {
    const int port = world.Start(world.PartPath(name), true);
    EXPECT_GT(port, 0) << hoststub::State().log;
    return port;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::size_t RunsOf(const excel_standin::CallLog& log, const wchar_t* macro) {
    std::size_t runs = 0;
    for (const auto& call : log.Of(L"Run"))
        if (!call.args.empty() && call.args[0].text == std::wstring(L"\"") + macro + L"\"") ++runs;
    return runs;
}

}  // namespace

// Excel's process died: closing cannot undo the OLE connections, and the
// object's advise holder and the workbook's connection point keep the
// session's client site and sink. Their late calls find no session.
TEST(SessionLifetime, LateCallsFromExcelAfterAFailedCloseFindNoSession) {
    SessionWorld world;
    const int port = StartNew(world, "died.prt");
    XLContext* ctx = world.Context(port);
    g_shutdowns = 0;
    world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, CountShutdown);
    auto book = excel_standin::BookOf(ctx->workbook.get());
    ASSERT_TRUE(book);
    auto& log = world.excel.Log();
    log.FailCall(L"Unadvise", 1, RPC_E_SERVERFAULT, {}, L"IConnectionPoint", false, -1);
    log.FailCall(L"Unadvise", 1, RPC_E_SERVERFAULT, {}, L"IOleObject", false, -1);
    log.FailCall(L"Close", 1, RPC_E_SERVERFAULT, {}, L"IOleObject", false, -1);
    world.Close(port);
    EXPECT_EQ(g_shutdowns, 1);
    log.ClearFailures();
    log.Clear();

    EXPECT_EQ(excel_standin::FireActivate(*book), S_OK);
    EXPECT_EQ(excel_standin::FireDeactivate(*book), S_OK);
    EXPECT_FALSE(excel_standin::FireBeforeClose(*book).cancel);
    excel_standin::UserClosesObject(*book);
    EXPECT_EQ(g_shutdowns, 1) << "the closed session was shut down again";
    EXPECT_EQ(RunsOf(log, L"QVSetFunctionInterface"), 0u) << "an event reached the closed session";
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

// The host's shutdown callback throws: the session is still uncounted once,
// its working copy is deleted, and the next session is the last to quit Excel.
TEST(SessionLifetime, AThrowingShutdownCallbackStillEndsTheSessionCleanly) {
    SessionWorld world;
    const int port = StartNew(world, "throws.prt");
    XLContext* ctx = world.Context(port);
    const std::wstring working_copy = ctx->workingFile;
    ASSERT_TRUE(FileExists(working_copy));
    g_shutdowns = 0;
    world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, ThrowingShutdown);
    world.Close(port);
    EXPECT_EQ(g_shutdowns, 1);
    EXPECT_FALSE(FileExists(working_copy)) << "the working copy stayed on disk";

    const int quits = world.excel.Excel().quit_calls;
    const int next = StartNew(world, "next.prt");
    world.Close(next);
#ifdef SHEETLNK_LEGACY
    EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1);
#else
    EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1) << "the failed close left the session counted";
#endif
}

// A start that fails after the OLE object exists closes that object without
// saving and takes the client site off it; it quits the Excel it started
// unless another session lives; a running spreadsheet loop, not its own, is
// left alone.
TEST(SessionLifetime, AStartThatFailsAfterTheObjectExistsLeavesNoOrphan) {
    SessionWorld world;
    auto& log = world.excel.Log();
    struct Case {
        const char* name;
        const wchar_t* member;
        const wchar_t* object;
        bool exception;
        bool application_known;  // the start had read Excel's Application: it can quit it
    } cases[] = {
        {"OleRun", L"Run", L"IRunnableObject", false, false},
        {"events", L"Advise", L"IConnectionPoint", false, false},
        {"hand-over", L"Run", L"Application", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        hoststub::State().loop_stack.push_back({42, false, 0});
        hoststub::State().loop_results.push_back(-1);
        const int quits = world.excel.Excel().quit_calls;
        log.FailCall(c.member, 1, E_FAIL, c.exception ? L"failed" : L"", c.object, c.exception, -1);
        EXPECT_LT(world.Start(world.PartPath("orphan.prt"), true), 0);
        log.ClearFailures();
        EXPECT_EQ(log.Count(L"Close", L"IOleObject"), 1u) << "the object was left open";
        for (const auto& close : log.Of(L"Close", L"IOleObject"))
            EXPECT_EQ(close.args.at(0).text, L"1") << "closed without saving";
        EXPECT_GE(log.Count(L"Unadvise", L"IOleObject"), 1u);
        EXPECT_EQ(world.excel.Excel().quit_calls, quits + (c.application_known ? 1 : 0))
            << "the Excel the start started was not quit";
        EXPECT_FALSE(hoststub::State().loop_stack.back().ended) << "another session's loop was ended";
        hoststub::State().loop_stack.pop_back();
    }

    // With a live session, a failed start quits nothing.
    const int live = StartNew(world, "live.prt");
    const int quits = world.excel.Excel().quit_calls;
    log.FailCall(L"Run", 1, E_FAIL, {}, L"IRunnableObject", false);
    EXPECT_LT(world.Start(world.PartPath("second.prt"), true), 0);
    log.ClearFailures();
    EXPECT_EQ(world.excel.Excel().quit_calls, quits);
    world.Close(live);
    EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1);
}

// A host error in the steps before the working copy (here: creating the
// port) fails the start with a code; nothing leaves the entry.
TEST(SessionLifetime, AHostErrorBeforeTheWorkingCopyFailsTheStart) {
    SessionWorld world;
    hoststub::State().on_call = [](const std::string& name) {
        if (name == "SPRD_create_port") throw std::runtime_error("the host could not make a port");
    };
    int result = 0;
    EXPECT_NO_THROW(result = world.Start(world.PartPath("early.prt"), true));
    hoststub::State().on_call = nullptr;
    EXPECT_EQ(result, -1430004);
    EXPECT_EQ(hoststub::State().CountOf("SPRD_delete_port"), 0) << "no port was made";
    EXPECT_GT(StartNew(world, "after.prt"), 0);
}
