// What a session owns against the session ending in the middle of a call
// that uses it: Excel closing the object, or the host closing the session,
// while the start, the loop entry or Excel's save is still at work on it;
// loops nested inside each other; a host shutdown callback that throws.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "session/XLContext.h"
#include "platform/bstr.h"
#include "standin/excel/objects.h"
#include "support/host_errors.h"
#include "support/leak_accounting.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

// Its program's files are compiled as one unit: this file's names stay in
// a namespace of their own.
namespace session_resources_test {

using testing_host::HostErrorReachedTheHost;
using testing_host::SessionWorld;

namespace {

using SetShutdownCallback = void (*)(XLContext*, XL_shutdown_callback_t);
using CloseSession = void (*)(XLContext*);
using ContextEntry = void (*)(XLContext*);
using Quit = int (*)(XLContext*);

int g_shutdowns = 0;
void CountShutdown() { ++g_shutdowns; }
void ThrowStandard() {
    ++g_shutdowns;
    throw std::runtime_error("the host failed while the session shut down");
}
void ThrowOther() {
    ++g_shutdowns;
    throw 5;
}

#ifdef SHEETLNK_LEGACY
void RaiseHostError() {
    ++g_shutdowns;
    HOSTSTUB_raise_error(7);
}

#endif

int StartNew(SessionWorld& world, const char* name) {
    const int port = world.Start(world.PartPath(name), true);
    EXPECT_GT(port, 0) << hoststub::State().log;
    return port;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Runs a session's spreadsheet loop (interface 1, slot 7); the host's loop
// runs body, as it would run the user's commands.
void RunLoop(SessionWorld& world, XLContext* ctx, std::function<void()> body) {
    auto& state = hoststub::State();
    auto outer = state.loop_body;
    state.loop_body = [body = std::move(body)](EVT_loop_attributes_s&) { body(); };
    world.dll.Entry<ContextEntry>(1, 7)(ctx);
    state.loop_body = outer;
}
// Whether the innermost loop the host runs has been told to end.
bool InnermostLoopEnded() { return hoststub::State().loop_stack.back().ended; }

// The stand-in's workbook model of the object the start is setting up now.
excel_standin::WorkbookModel& NewestBook(SessionWorld& world) { return *world.excel.Excel().workbooks.back(); }

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

#ifdef SHEETLNK_LEGACY
constexpr char kUnexpectedAtSessionEnd[] = "SHEETLNK: unexpected C++ exception caught at SPRDCreate:";
#else
constexpr char kUnexpectedAtSessionEnd[] = "SHEETLNK: unexpected C++ exception caught at .\\SPRDCreate:";
#endif

}  // namespace

// Excel saves the object and, while it completes the save, the session ends:
// Excel closes the object before the loop ran, or the host closes the
// session. The save commits nothing for the ended session, the session lives
// until the save returns, and it is ended and Excel quit exactly once.
TEST(SessionResources, ASaveDuringWhichTheSessionEndsCommitsNothingAndDoesNotCrash) {
    SessionWorld world;
    auto& log = world.excel.Log();
    const struct {
        const char* name;
        bool host_closes;
    } cases[] = {{"Excel closes the object", false}, {"the host closes the session", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int port = StartNew(world, "saved.prt");
        XLContext* ctx = world.Context(port);
        const std::wstring working_copy = ctx->workingFile;
        g_shutdowns = 0;
        world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, CountShutdown);
        auto book = excel_standin::BookOf(ctx->workbook.get());
        ASSERT_TRUE(book);
        const int quits = world.excel.Excel().quit_calls;
        log.OnNextCall(L"SaveCompleted", [&] {
            if (c.host_closes) {
                world.dll.Entry<CloseSession>(0, 3)(ctx);
                world.Forget(port);
            } else {
                ASSERT_TRUE(excel_standin::UserClosesObject(*book));
            }
            EXPECT_EQ(g_shutdowns, 1);
            EXPECT_TRUE(FileExists(working_copy)) << "the session went while its save still ran";
        });
        log.Clear();
        EXPECT_EQ(excel_standin::UserSavesObject(*book), S_OK);
        EXPECT_EQ(log.Count(L"SaveCompleted"), 1u);
        if (!c.host_closes) {
            EXPECT_FALSE(ctx->rootStorage) << "the session was not shut down";
            world.Close(port);
        }
        book.reset();
        EXPECT_EQ(g_shutdowns, 1);
        EXPECT_FALSE(FileExists(working_copy));
        EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1) << "Excel was not quit exactly once";
        EXPECT_TRUE(testing_host::HoldsNothing());
    }
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

// Excel closes the object during the start's steps, before or while the
// start reads Excel's Application and hands the add-in its objects: the
// start fails with the code in force and quits the Excel it launched, once.
TEST(SessionResources, AStartWhoseObjectClosesEarlyFailsAndQuitsTheExcelItLaunched) {
    SessionWorld world;
    auto& log = world.excel.Log();
    const auto close_newest = [&] { ASSERT_TRUE(excel_standin::UserClosesObject(NewestBook(world))); };
    const struct {
        const char* name;
        std::function<void()> arrange;
        int code;
    } cases[] = {
        {"during OleRun", [&] { log.OnNextCall(L"Run", close_newest); }, -1430006},
        {"while the sink connects",
         [&] { log.OnNextCall(L"Run", [&] { log.OnNextCall(L"Advise", close_newest); }); }, -1430006},
        {"while the Application is read", [&] { log.OnNextCall(L"Application", close_newest); }, -1430006},
        // Application.Run of the menu-event hand-over: the object goes, and
        // with it the session, inside Excel's call on its Application.
        {"during the hand-over's Run",
         [&] {
             log.OnNextCall(L"Run", [&] {  // OleRun
                 log.OnNextCall(L"Run", close_newest);
             });
         },
         -1430013},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int quits = world.excel.Excel().quit_calls;
        c.arrange();
        hoststub::State().log.clear();
        EXPECT_EQ(world.Start(world.PartPath("early.prt"), true), c.code) << hoststub::State().log;
        log.ClearFailures();
        EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1) << "the Excel the start launched was not quit once";
        EXPECT_TRUE(hoststub::State().ports.rbegin()->second.deleted) << "the port stayed";
        EXPECT_TRUE(testing_host::HoldsNothing());

        const int next = StartNew(world, "next.prt");
        const int next_quits = world.excel.Excel().quit_calls;
        world.Close(next);
        EXPECT_EQ(world.excel.Excel().quit_calls, next_quits + 1) << "the failed start left a session counted";
    }
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

// Excel closes the object while the loop entry sets up its window: the
// session shuts down, and the entry enters no host loop, which nothing could
// end any more.
TEST(SessionResources, TheLoopEntryEntersNoLoopForASessionClosedWhileItSetsUpTheWindow) {
    SessionWorld world;
    auto& log = world.excel.Log();
    excel_standin::WorkbookModel* book = nullptr;
    const auto close = [&] { ASSERT_TRUE(excel_standin::UserClosesObject(*book)); };
    const struct {
        const char* name;
        std::function<void()> arrange;
    } moments[] = {
        {"DoVerb", [&] { log.OnNextCall(L"DoVerb", close); }},
        {"reading the height", [&] { log.OnNextCall(L"Height", close); }},
        {"reading the width", [&] { log.OnNextCall(L"Width", close); }},
        {"putting the width", [&] { log.OnNextCall(L"ActiveWindow", [&] { log.OnNextCall(L"Width", close); }); }},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        const int port = StartNew(world, "window.prt");
        XLContext* ctx = world.Context(port);
        g_shutdowns = 0;
        world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, CountShutdown);
        auto model = excel_standin::BookOf(ctx->workbook.get());
        book = model.get();
        const int quits = world.excel.Excel().quit_calls;
        const int loops = hoststub::State().CountOf("EVT_loop_enter");
        moment.arrange();
        world.dll.Entry<ContextEntry>(1, 7)(ctx);
        log.ClearFailures();
        EXPECT_EQ(g_shutdowns, 1);
        EXPECT_EQ(hoststub::State().CountOf("EVT_loop_enter"), loops) << "a loop was entered for a closed session";
        EXPECT_TRUE(hoststub::State().loop_stack.empty());
        model.reset();
        book = nullptr;
        world.Close(port);
        EXPECT_EQ(g_shutdowns, 1);
        EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1);
        EXPECT_TRUE(testing_host::HoldsNothing());
    }
}

// Session A's loop runs, session B's loop runs inside it. Ending B's own
// loop ends the innermost one and leaves A's running; a request to end A's
// loop (A quit, closed, or its window hidden) made while B's loop runs is
// remembered and honoured as soon as A's loop is the innermost again.
TEST(SessionResources, ARequestToEndAnOuterLoopIsHonouredWhenItIsInnermostAgain) {
    SessionWorld world;
    const struct {
        const char* name;
        std::function<void(int port)> end_outer;
        bool closes;
    } cases[] = {
        {"quit", [&](int port) { EXPECT_EQ(world.dll.Entry<Quit>(0, 2)(world.Context(port)), 0); }, false},
        {"closed",
         [&](int port) {
             world.dll.Entry<CloseSession>(0, 3)(world.Context(port));
             world.Forget(port);
         },
         true},
        {"window hidden",
         [&](int port) {
             ASSERT_TRUE(excel_standin::UserHidesWindow(*excel_standin::BookOf(world.Context(port)->workbook.get())));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int outer = StartNew(world, "outer.prt");
        const int inner = StartNew(world, "inner.prt");
        hoststub::State().confirmation_responses[outer] = 2;
        hoststub::State().confirmation_responses[inner] = 2;
        hoststub::State().loop_results.clear();
        XLContext* outer_ctx = world.Context(outer);
        RunLoop(world, outer_ctx, [&] {
            RunLoop(world, world.Context(inner), [&] {
                ASSERT_EQ(hoststub::State().loop_stack.size(), 2u);
                c.end_outer(outer);
                EXPECT_FALSE(hoststub::State().loop_stack[1].ended) << "the inner loop was ended for the outer session";
                EXPECT_FALSE(hoststub::State().loop_stack[0].ended);
                // The innermost loop is the inner session's own: quitting it ends that loop.
                EXPECT_EQ(world.dll.Entry<Quit>(0, 2)(world.Context(inner)), 0);
                EXPECT_TRUE(hoststub::State().loop_stack[1].ended) << "the innermost loop, the session's own, ran on";
                EXPECT_FALSE(hoststub::State().loop_stack[0].ended) << "an outer loop was ended in its place";
            });
            EXPECT_TRUE(InnermostLoopEnded()) << "the outer loop runs on after the request to end it";
        });
        EXPECT_EQ(hoststub::State().loop_results, (std::vector<int>{1, 1}));
        if (!c.closes) world.Close(outer);
        world.Close(inner);
        EXPECT_TRUE(testing_host::HoldsNothing());
    }
}

// The host's shutdown callback throws (a standard exception or not), and the
// session is ended by whoever comes first: the host's close, XL_quit before
// the loop ran, or Excel closing the object. The failure is reported once;
// the session still releases everything and quits Excel, and the callback
// runs once, also when the host closes the session afterwards.
TEST(SessionResources, AThrowingShutdownCallbackIsReportedAndTheShutdownStillHappensOnce) {
    SessionWorld world;
    const struct {
        const char* name;
        XL_shutdown_callback_t callback;
        const char* report;  // the log line that reports the failure
        std::size_t boxes;
    } callbacks[] = {
        {"standard exception", ThrowStandard, kUnexpectedAtSessionEnd, 1},
        {"other exception", ThrowOther, kUnexpectedAtSessionEnd, 1},
#ifdef SHEETLNK_LEGACY
        // The host's default handler reports its own error; the DLL logs it.
        {"host error", RaiseHostError, "SHEETLNK: host error in the session's shutdown callback\n", 0},
#endif
    };
    const struct {
        const char* name;
        std::function<void(int port)> end;
    } closers[] = {
        {"host closes", [&](int port) { world.Close(port); }},
        {"XL_quit", [&](int port) { EXPECT_EQ(world.dll.Entry<Quit>(0, 2)(world.Context(port)), 0); }},
        {"Excel closes",
         [&](int port) {
             ASSERT_TRUE(excel_standin::UserClosesObject(*excel_standin::BookOf(world.Context(port)->workbook.get())));
         }},
    };
    for (const auto& callback : callbacks) {
        for (const auto& closer : closers) {
            SCOPED_TRACE(std::string(callback.name) + ", " + closer.name);
            const int port = StartNew(world, "throwing.prt");
            XLContext* ctx = world.Context(port);
            const std::wstring working_copy = ctx->workingFile;
            world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, callback.callback);
            g_shutdowns = 0;
            const int quits = world.excel.Excel().quit_calls;
            const std::size_t boxes = testing_host::MessageBoxesSeen().size();
            hoststub::State().log.clear();
            EXPECT_FALSE(HostErrorReachedTheHost([&] { closer.end(port); }))
                << "the host error jumped past the session's shutdown";
            EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1) << "Excel stayed running";
            if (std::string(closer.name) != "host closes") world.Close(port);
            EXPECT_EQ(g_shutdowns, 1) << "the callback ran again";
            EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1);
            EXPECT_EQ(Count(hoststub::State().log, callback.report), 1u) << hoststub::State().log;
            EXPECT_EQ(testing_host::MessageBoxesSeen().size(), boxes + callback.boxes);
            EXPECT_FALSE(FileExists(working_copy));
            EXPECT_TRUE(testing_host::HoldsNothing());
        }
    }
}

}  // namespace session_resources_test
