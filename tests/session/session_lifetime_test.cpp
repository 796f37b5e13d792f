// A session's lifetime against what can go wrong around it: Excel calling
// after the session is gone, host callbacks that throw, starts that fail
// half-way. Nothing here changes what other test processes share.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "session/ExcelContainer.h"
#include "session/XLContext.h"
#include "platform/bstr.h"
#include "standin/excel/objects.h"
#include "support/host_errors.h"
#include "support/leak_accounting.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

// Its program's files are compiled as one unit: this file's names stay in
// a namespace of their own.
namespace session_lifetime_test {

using testing_host::SessionWorld;

namespace {

using SetShutdownCallback = void (*)(XLContext*, XL_shutdown_callback_t);
using CloseSession = void (*)(XLContext*);
using ContextEntry = void (*)(XLContext*);

int g_shutdowns = 0;
void CountShutdown() { ++g_shutdowns; }
// The host fails in its shutdown callback, the way its build raises errors.
void ThrowingShutdown() {
    ++g_shutdowns;
#ifdef SHEETLNK_LEGACY
    HOSTSTUB_raise_error(9);
#else
    throw std::runtime_error("the host failed while the session shut down");
#endif
}

int StartNew(SessionWorld& world, const char* name) {
    const int port = world.Start(world.PartPath(name), true);
    EXPECT_GT(port, 0) << hoststub::State().log;
    return port;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Runs a session's spreadsheet loop (interface 1, slot 7); the host's loop
// runs body, as it would run the user's commands.
void RunLoop(SessionWorld& world, XLContext* ctx, std::function<void()> body) {
    hoststub::State().loop_body = [body = std::move(body)](EVT_loop_attributes_s&) { body(); };
    world.dll.Entry<ContextEntry>(1, 7)(ctx);
    hoststub::State().loop_body = nullptr;
}
void ExitLoop(SessionWorld& world) { world.dll.Entry<void (*)()>(1, 9)(); }
// Whether the innermost loop the host runs has been told to end.
bool InnermostLoopEnded() { return hoststub::State().loop_stack.back().ended; }

std::vector<std::pair<int, int>>& ExitCalls() {
    static std::vector<std::pair<int, int>> calls;
    return calls;
}
void RecordExit(int port, int response) { ExitCalls().emplace_back(port, response); }

// The host's arguments of every recorded call of a function.
std::vector<std::vector<std::string>> ArgsOf(const char* function) {
    std::vector<std::vector<std::string>> args;
    for (const auto& call : hoststub::State().calls)
        if (call.function == function) args.push_back(call.args);
    return args;
}

// The session a host callback closes, through interface 0, slot 3.
struct Closer {
    static inline SessionWorld* world = nullptr;
    static inline XLContext* session = nullptr;
    static void Close() {
        ++g_shutdowns;
        world->dll.Entry<CloseSession>(0, 3)(session);
    }
};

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
    EXPECT_FALSE(testing_host::HostErrorReachedTheHost([&] { world.Close(port); }))
        << "the host error jumped past the session's shutdown";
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
        // A spreadsheet loop that is not the failing start's own.
        hoststub::State().loop_stack.push_back({7, false, 0});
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
        if (name != "SPRD_create_port") return;
#ifdef SHEETLNK_LEGACY
        HOSTSTUB_raise_error(3);
#else
        throw std::runtime_error("the host could not make a port");
#endif
    };
    int result = 0;
    EXPECT_NO_THROW(EXPECT_FALSE(testing_host::HostErrorReachedTheHost(
        [&] { result = world.Start(world.PartPath("early.prt"), true); })))
        << "the host error jumped past the new session";
    hoststub::State().on_call = nullptr;
    EXPECT_EQ(result, -1430004);
    EXPECT_EQ(hoststub::State().CountOf("SPRD_delete_port"), 0) << "no port was made";
    EXPECT_GT(StartNew(world, "after.prt"), 0);
}

// A part in a drive's root folder: the temporary file goes into that root,
// not into the drive's current directory (here one that does not exist).
TEST(SessionLifetime, APartInADriveRootIsSavedBesideItself) {
    SessionWorld world;
    const int port = StartNew(world, "root.prt");
    const std::string part = "C:\\sheetlnk-root-" + std::to_string(GetCurrentProcessId()) + ".prt";
    hoststub::State().filenames[port] = part;
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_NE(towupper(current[0]), L'C') << "the test runs from another drive";
    SetEnvironmentVariableW(L"=C:", L"C:\\no-such-folder-for-sheetlnk");
    EXPECT_EQ(world.dll.Entry<int (*)(XLContext*)>(0, 9)(world.Context(port)), 0);
    SetEnvironmentVariableW(L"=C:", nullptr);
    EXPECT_NE(GetFileAttributesA(part.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(part.c_str());
}

// Closing closes the OLE object without saving; Excel closing the object
// first (OnClose) shuts a session whose loop never ran down exactly once.
TEST(SessionLifetime, ClosingTheObjectEndsTheSessionOnceWhoeverClosesFirst) {
    SessionWorld world;
    auto& log = world.excel.Log();
    const int closed_by_host = StartNew(world, "host.prt");
    log.Clear();
    world.Close(closed_by_host);
    const auto closes = log.Of(L"Close", L"IOleObject");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].args.at(0).ToString(), L"VT_I4 1") << "OLECLOSE_NOSAVE";

    const int closed_by_excel = StartNew(world, "excel.prt");
    XLContext* ctx = world.Context(closed_by_excel);
    g_shutdowns = 0;
    world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, CountShutdown);
    auto book = excel_standin::BookOf(ctx->workbook.get());
    ASSERT_TRUE(excel_standin::UserClosesObject(*book));
    EXPECT_EQ(g_shutdowns, 1);
    excel_standin::UserClosesObject(*book);
    world.Close(closed_by_excel);
    EXPECT_EQ(g_shutdowns, 1);
}

// The workbook sink checks an event's argument count before it acts.
TEST(SessionLifetime, AnEventWithTheWrongArgumentCountIsRefused) {
    SessionWorld world;
    XLContext* ctx = world.Context(StartNew(world, "events.prt"));
    IDispatch* sink = ctx->workbookSink.receiver();
    ASSERT_NE(sink, nullptr);
    world.excel.Log().Clear();
    VARIANT extra;
    extra.vt = VT_I4;
    extra.lVal = 1;
    DISPPARAMS one{&extra, nullptr, 1, 0};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(sink->Invoke(0x130, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(sink->Invoke(0x60A, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(RunsOf(world.excel.Log(), L"QVSetFunctionInterface"), 0u);
}

// XL_quit whose menu-bar clean-up fails still answers 0 and does not close.
TEST(SessionLifetime, QuitWhoseMenuCleanUpFailsAnswersZeroAndKeepsTheSession) {
    SessionWorld world;
    XLContext* ctx = world.Context(StartNew(world, "quit.prt"));
    world.excel.Log().FailCall(L"CommandBars", 1, 0x800A03EC, L"no bars", {}, true, -1);
    world.excel.Log().Clear();
    EXPECT_EQ(world.dll.Entry<int (*)(XLContext*)>(0, 2)(ctx), 0);
    world.excel.Log().ClearFailures();
    EXPECT_EQ(world.excel.Log().Count(L"CommandBars"), 1u);
    EXPECT_TRUE(ctx->workbook) << "the session was closed";
    EXPECT_EQ(world.excel.Log().Count(L"Close", L"IOleObject"), 0u);
}

#ifndef SHEETLNK_LEGACY
// A stored "Sheet" without a class id gets CLSID_Worksheet before it is loaded.
TEST(SessionLifetime, AStoredSheetWithoutClassIdIsGivenTheWorksheetClass) {
    SessionWorld world;
    const std::string part = world.PartPath("noclass.prt");
    {
        const int port = world.Start(part, true);
        ASSERT_GT(port, 0);
        ASSERT_EQ(world.dll.Entry<int (*)(XLContext*)>(0, 9)(world.Context(port)), 0);
        world.Close(port);
    }
    {
        const std::wstring path = platform::AnsiToWide(part.c_str());
        platform::ComPtr<IStorage> root, sheet;
        ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0, root.put()),
                  S_OK);
        ASSERT_EQ(root->OpenStorage(L"Sheet", nullptr, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0, sheet.put()),
                  S_OK);
        ASSERT_EQ(sheet->SetClass(CLSID_NULL), S_OK);
        sheet->Commit(STGC_DEFAULT);
        root->Commit(STGC_DEFAULT);
    }
    hoststub::State().log.clear();
    const int port = world.Start(part, false);
    EXPECT_GT(port, 0) << hoststub::State().log;
    EXPECT_NE(hoststub::State().log.find("XL_start_application: changed clsid of spreadsheet from CLSID_NULL to "
                                         "CLSID_Worksheet. (result = 0)\n"),
              std::string::npos)
        << hoststub::State().log;
    STATSTG stat{};
    ASSERT_EQ(world.Context(port)->sheetStorage->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_TRUE(IsEqualCLSID(stat.clsid, excel_standin::kClsidWorksheet));
}
#endif

// The host closes the session from inside its own spreadsheet loop (a menu
// callback): the session goes when the loop entry returns, and the entry's
// calls to the host after the loop still carry the session's own port.
TEST(SessionLifetime, ASessionClosedFromInsideItsOwnLoopLivesUntilTheLoopReturns) {
    SessionWorld world;
    const int port = StartNew(world, "closed-in-loop.prt");
    XLContext* ctx = world.Context(port);
    const std::wstring working_copy = ctx->workingFile;
    g_shutdowns = 0;
    world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, CountShutdown);
    ExitCalls().clear();
    hoststub::State().exit_callback = RecordExit;
    hoststub::State().confirmation_responses[port] = 2;
    hoststub::State().calls.clear();

    RunLoop(world, ctx, [&] {
        world.dll.Entry<CloseSession>(0, 3)(ctx);
        world.Forget(port);
        EXPECT_EQ(g_shutdowns, 1);
        EXPECT_TRUE(InnermostLoopEnded()) << "the session's own window closed: its loop ends";
        EXPECT_TRUE(FileExists(working_copy)) << "the session went while its loop still ran";
    });

    EXPECT_EQ(hoststub::State().loop_results, std::vector<int>{1});
    EXPECT_EQ(ArgsOf("SPRD_get_confirmation_response"), (std::vector<std::vector<std::string>>{{std::to_string(port)}}));
    ASSERT_EQ(ArgsOf("SPRD_get_exit_callbacks").size(), 1u);
    EXPECT_EQ(ArgsOf("SPRD_get_exit_callbacks")[0].at(0), std::to_string(port));
    EXPECT_EQ(ExitCalls(), (std::vector<std::pair<int, int>>{{port, 2}}));
    EXPECT_FALSE(FileExists(working_copy)) << "the closed session was never deleted";
    EXPECT_EQ(g_shutdowns, 1);
    hoststub::State().exit_callback = nullptr;
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
    EXPECT_TRUE(testing_host::HoldsNothing());
}

// Excel closes the workbook before the loop ran: the client site shuts the
// session down, and the host's shutdown callback closes that session. The
// shutdown finishes on the living session; the close takes effect after it.
TEST(SessionLifetime, AShutdownCallbackThatClosesItsSessionEndsItOnce) {
    SessionWorld world;
    const int port = StartNew(world, "closed-in-shutdown.prt");
    XLContext* ctx = world.Context(port);
    const std::wstring working_copy = ctx->workingFile;
    auto book = excel_standin::BookOf(ctx->workbook.get());
    g_shutdowns = 0;
    Closer::world = &world;
    Closer::session = ctx;
    world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, Closer::Close);
    const int quits = world.excel.Excel().quit_calls;

    ASSERT_TRUE(excel_standin::UserClosesObject(*book));
    world.Forget(port);
    book.reset();
    EXPECT_EQ(g_shutdowns, 1);
    EXPECT_FALSE(FileExists(working_copy));
    EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1) << "the last session quits the Excel it started";
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
    EXPECT_TRUE(testing_host::HoldsNothing());
}

// The shutdown callback of one session closes the other: the session whose
// close runs last is the last live one and quits the Excel they started.
TEST(SessionLifetime, AShutdownCallbackThatClosesAnotherSessionLeavesTheLastOneToQuitExcel) {
    SessionWorld world;
    const int first = StartNew(world, "first.prt");
    const int second = StartNew(world, "second.prt");
    g_shutdowns = 0;
    Closer::world = &world;
    Closer::session = world.Context(second);
    world.dll.Entry<SetShutdownCallback>(0, 4)(world.Context(first), Closer::Close);
    const int quits = world.excel.Excel().quit_calls;
    world.Forget(second);
    world.Close(first);
    EXPECT_EQ(g_shutdowns, 1);
#ifdef SHEETLNK_LEGACY
    EXPECT_EQ(world.excel.Excel().quit_calls, quits + 2) << "every session that started Excel quits it";
#else
    EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1) << "neither session quit Excel";
#endif
    EXPECT_TRUE(testing_host::HoldsNothing());
}

// Quitting or closing one session while another session's spreadsheet loop
// runs: neither the entry nor the closed object's site ends that loop.
TEST(SessionLifetime, ClosingOneSessionLeavesAnotherSessionsLoopRunning) {
    SessionWorld world;
    const int looping = StartNew(world, "looping.prt");
    const int quit = StartNew(world, "quit.prt");
    const int other = StartNew(world, "other.prt");
    for (int shown : {quit, other}) world.dll.Entry<ContextEntry>(1, 8)(world.Context(shown));  // its window shows
    hoststub::State().confirmation_responses[looping] = 2;
    RunLoop(world, world.Context(looping), [&] {
        EXPECT_EQ(world.dll.Entry<int (*)(XLContext*)>(0, 2)(world.Context(quit)), 0);
        EXPECT_FALSE(world.Context(quit)->workbook) << "the quit session whose loop never ran was not closed";
        EXPECT_FALSE(InnermostLoopEnded()) << "quitting another session ended the running loop";
        world.Close(quit);
        world.Close(other);
        EXPECT_FALSE(InnermostLoopEnded()) << "closing another session ended the running loop";
        ExitLoop(world);
    });
    EXPECT_EQ(hoststub::State().loop_results, std::vector<int>{1});
    world.Close(looping);
    EXPECT_TRUE(testing_host::HoldsNothing());
}

// A start that fails while another session's spreadsheet loop runs leaves
// that loop running, also when the failed start's object had its window open.
TEST(SessionLifetime, AStartThatFailsInsideAnotherSessionsLoopLeavesTheLoopRunning) {
    SessionWorld world;
    const int looping = StartNew(world, "looping.prt");
    hoststub::State().confirmation_responses[looping] = 2;
    auto& log = world.excel.Log();
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"hand-over", [&] { log.FailCall(L"Run", 1, E_FAIL, L"failed", L"Application", true, -1); }},
        {"closed under the start",
         [&] {
             log.OnNextCall(L"LinkSources", [&] {
                 excel_standin::UserClosesObject(*world.excel.Excel().workbooks.back());
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunLoop(world, world.Context(looping), [&] {
            c.arrange();
            EXPECT_LT(world.Start(world.PartPath("failing.prt"), true), 0);
            log.ClearFailures();
            EXPECT_FALSE(InnermostLoopEnded()) << "the failed start ended another session's loop";
            ExitLoop(world);
        });
    }
    EXPECT_EQ(hoststub::State().loop_results, (std::vector<int>{1, 1}));
    world.Close(looping);
    EXPECT_TRUE(testing_host::HoldsNothing());
}

// Excel closes the workbook while the start is still at work: the start
// fails with a code, deletes its port and working copy, quits the Excel it
// started, and the next session is the last one again.
TEST(SessionLifetime, AStartWhoseObjectClosesUnderItFailsAndLeavesNothing) {
    SessionWorld world;
    auto& log = world.excel.Log();
    const wchar_t* moments[] = {
        L"LinkSources",  // the links are being repaired
#ifndef SHEETLNK_LEGACY
        L"DoVerb",  // the window is being opened
#endif
    };
    for (const wchar_t* moment : moments) {
        SCOPED_TRACE(platform::WideToAnsi(moment));
        std::wstring working_copy;
        log.OnNextCall(moment, [&] {
            const auto& ports = hoststub::State().ports;
            ASSERT_FALSE(ports.empty());
            const auto* starting = static_cast<XLContext*>(ports.rbegin()->second.context);
            working_copy = starting->workingFile;
            ASSERT_TRUE(excel_standin::UserClosesObject(*excel_standin::BookOf(starting->workbook.get())));
        });
        hoststub::State().log.clear();
        const int quits = world.excel.Excel().quit_calls;
        const int result = world.Start(world.PartPath("closing.prt"), true);
        EXPECT_EQ(result, -1430013) << hoststub::State().log;
        ASSERT_FALSE(working_copy.empty());
        EXPECT_FALSE(FileExists(working_copy)) << "the working copy stayed on disk";
        EXPECT_TRUE(hoststub::State().ports.rbegin()->second.deleted) << "the port stayed";
        EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1) << "the Excel the start started was not quit";
        EXPECT_NE(hoststub::State().log.find("ERROR: starting excel failed with code 80040005\n"), std::string::npos)
            << hoststub::State().log;
        EXPECT_TRUE(testing_host::HoldsNothing());

        const int next = StartNew(world, "next.prt");
        const int next_quits = world.excel.Excel().quit_calls;
        world.Close(next);
        EXPECT_EQ(world.excel.Excel().quit_calls, next_quits + 1) << "the failed start left a session counted";
    }
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

// The host's confirmation closes its own session and then refuses the
// close: the refusal reaches Excel, and the session goes after the event.
TEST(SessionLifetime, AConfirmationThatClosesItsSessionAndRefuses) {
    SessionWorld world;
    const int port = StartNew(world, "refuses.prt");
    XLContext* ctx = world.Context(port);
    const std::wstring working_copy = ctx->workingFile;
    auto book = excel_standin::BookOf(ctx->workbook.get());
    g_shutdowns = 0;
    Closer::world = &world;
    Closer::session = ctx;
    hoststub::State().confirm_callback = [](int) {
        Closer::Close();
        return 2;
    };
    const auto outcome = excel_standin::FireBeforeClose(*book);
    hoststub::State().confirm_callback = nullptr;
    world.Forget(port);
    book.reset();
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_TRUE(outcome.cancel);
    EXPECT_EQ(g_shutdowns, 1);
    EXPECT_FALSE(FileExists(working_copy));
    EXPECT_TRUE(testing_host::HoldsNothing());
}

// A client site that Excel keeps after its session was closed reaches no
// session: its calls do nothing.
TEST(SessionLifetime, AClientSiteKeptByExcelReachesNoClosedSession) {
    SessionWorld world;
    const int looping = StartNew(world, "looping.prt");
    const int closed = StartNew(world, "closed.prt");
    XLContext* ctx = world.Context(closed);
    g_shutdowns = 0;
    world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, CountShutdown);
    platform::ComPtr<IOleClientSite> site = ctx->clientSite;
    ASSERT_TRUE(site);
    auto* container = static_cast<CExcelContainer*>(site.get());
    EXPECT_EQ(container->session(), ctx);
    world.Close(closed);
    EXPECT_EQ(container->session(), nullptr) << "the site still points at the deleted session";

    world.excel.Log().Clear();
    hoststub::State().confirmation_responses[looping] = 2;
    RunLoop(world, world.Context(looping), [&] {
        world.excel.Log().Clear();
        EXPECT_EQ(site->SaveObject(), S_OK);
        EXPECT_EQ(site->OnShowWindow(FALSE), S_OK);
        site.query<IAdviseSink>()->OnClose();
        EXPECT_FALSE(InnermostLoopEnded());
        EXPECT_TRUE(world.excel.Log().Lines().empty());
        ExitLoop(world);
    });
    EXPECT_EQ(g_shutdowns, 1);
    site.reset();
    world.Close(looping);
    EXPECT_TRUE(testing_host::HoldsNothing());
}

// Every traced event that carries objects (sheets, ranges, windows) gives
// them back: nothing stays held on Excel's objects.
TEST(SessionLifetime, TracedEventsReleaseTheObjectsTheyCarry) {
    SessionWorld world;
    const int port = StartNew(world, "traced.prt");
    auto book = excel_standin::BookOf(world.Context(port)->workbook.get());
    const auto kept = testing_host::Held::Now();
    const auto sheet = book->sheets[0];
    EXPECT_EQ(excel_standin::FireSheetActivate(*book, sheet), S_OK);
    EXPECT_EQ(excel_standin::FireSheetBeforeDoubleClick(*book, sheet, {1, 1, 2, 2}).hr, S_OK);
    {
        const auto app = world.excel.ExcelPtr();
        platform::Variant sheet_object(excel_standin::SheetObject(app, book, sheet).get());
        platform::Variant range_object(excel_standin::RangeObject({app, book, sheet, {{1, 1, 3, 3}}}).get());
        VARIANT_BOOL cancel = VARIANT_FALSE;
        VARIANT by_ref;
        by_ref.vt = VT_BYREF | VT_BOOL;
        by_ref.pboolVal = &cancel;
        const struct {
            DISPID id;
            std::vector<VARIANT> args;
        } events[] = {
            {0x60E, {sheet_object}},                        // NewSheet
            {0x612, {sheet_object}},                        // WindowResize
            {0x614, {sheet_object}},                        // WindowActivate
            {0x615, {sheet_object}},                        // WindowDeactivate
            {0x616, {sheet_object, range_object}},          // SheetSelectionChange
            {0x617, {sheet_object, range_object, by_ref}},  // SheetBeforeDoubleClick
            {0x618, {sheet_object, range_object, by_ref}},  // SheetBeforeRightClick
            {0x619, {sheet_object}},                        // SheetActivate
            {0x61A, {sheet_object}},                        // SheetDeactivate
            {0x61B, {sheet_object}},                        // SheetCalculate
            {0x61C, {sheet_object, range_object}},          // SheetChange
        };
        for (const auto& event : events) {
            SCOPED_TRACE(event.id);
            EXPECT_EQ(excel_standin::FireWorkbookEvent(*book, event.id, event.args), S_OK);
        }
    }
    EXPECT_TRUE(testing_host::HoldsNoMoreThan(kept));
    book.reset();
    world.Close(port);
    EXPECT_TRUE(testing_host::HoldsNothing());
}

#ifndef SHEETLNK_LEGACY
// Excel refuses to hide or to stop asking: the last session still tells it
// to quit, reports the refusal, and no longer counts.
TEST(SessionLifetime, AnExcelThatRefusesToHideOrToStopAskingIsStillQuit) {
    SessionWorld world;
    for (const wchar_t* refused : {L"Visible", L"DisplayAlerts"}) {
        SCOPED_TRACE(platform::WideToAnsi(refused));
        const int port = StartNew(world, "refusing.prt");
        const int quits = world.excel.Excel().quit_calls;
        hoststub::State().log.clear();
        world.excel.Log().FailCall(refused, 1, 0x800A03EC, L"Unable to set the property", L"Application");
        world.Close(port);
        world.excel.Log().ClearFailures();
        EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1) << "Quit was skipped";
        EXPECT_NE(hoststub::State().log.find("SHEETLNK: caught com error 800a03ec at .\\SPRDCreate:"), std::string::npos)
            << hoststub::State().log;
        EXPECT_TRUE(testing_host::HoldsNothing());
    }
    const int next = StartNew(world, "next.prt");
    const int quits = world.excel.Excel().quit_calls;
    world.Close(next);
    EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1) << "a refusing close left its session counted";
}
#endif

#ifdef SHEETLNK_LEGACY
// A confirmation runs while the host's confirmation of another session is
// up (that session's workbook closes meanwhile): each keeps its own handler,
// so a host error in the outer one after the inner one returned comes back
// to the outer one.
TEST(SessionLifetime, NestedConfirmationsEachKeepTheirOwnHostErrorHandler) {
    SessionWorld world;
    static int outer_port = 0;
    static excel_standin::WorkbookModel* inner_book = nullptr;
    outer_port = StartNew(world, "outer.prt");
    const int inner = StartNew(world, "inner.prt");
    auto outer_book = excel_standin::BookOf(world.Context(outer_port)->workbook.get());
    auto inner_model = excel_standin::BookOf(world.Context(inner)->workbook.get());
    inner_book = inner_model.get();
    hoststub::State().confirm_callback = [](int port) {
        if (port != outer_port) return 1;
        EXPECT_FALSE(excel_standin::FireBeforeClose(*inner_book).cancel);
        HOSTSTUB_raise_error(5);
        return 1;
    };
    hoststub::State().calls.clear();
    hoststub::State().log.clear();
    const auto outcome = excel_standin::FireBeforeClose(*outer_book);
    hoststub::State().confirm_callback = nullptr;
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_FALSE(outcome.cancel);
    EXPECT_EQ(hoststub::State().confirmation_responses[outer_port], 3);
    EXPECT_EQ(hoststub::State().confirmation_responses[inner], 1);
    EXPECT_EQ(hoststub::State().log, "Error getting confirmation response\n");
    // Each installation is removed with its own value.
    EXPECT_EQ(ArgsOf("ERROR_set_handler"), (std::vector<std::vector<std::string>>{{"1"}, {"2"}}));
    EXPECT_EQ(ArgsOf("ERROR_cancel_handler"), (std::vector<std::vector<std::string>>{{"2"}, {"1"}}));
    outer_book.reset();
    inner_model.reset();
    world.Close(outer_port);
    world.Close(inner);
    EXPECT_TRUE(testing_host::HoldsNothing());
}

// A C++ exception from the host's confirmation leaves no handler installed.
TEST(SessionLifetime, AConfirmationThatThrowsLeavesNoHostErrorHandlerInstalled) {
    SessionWorld world;
    const int port = StartNew(world, "throws.prt");
    auto book = excel_standin::BookOf(world.Context(port)->workbook.get());
    hoststub::State().confirm_callback = [](int) -> int { throw std::runtime_error("no answer"); };
    hoststub::State().calls.clear();
    const auto outcome = excel_standin::FireBeforeClose(*book);
    hoststub::State().confirm_callback = nullptr;
    EXPECT_FALSE(outcome.cancel);
    EXPECT_EQ(ArgsOf("ERROR_set_handler"), (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(ArgsOf("ERROR_cancel_handler"), (std::vector<std::vector<std::string>>{{"1"}}));
    book.reset();
    world.Close(port);
    EXPECT_TRUE(testing_host::HoldsNothing());
}
#endif

namespace {

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

// Excel closes the workbook during an Excel call of a content or menu entry,
// and the host's shutdown callback closes the session: the session goes only
// when the entry returns, and the entry, finding its session closed, fails
// with its failure value and one report.
TEST(SessionLifetime, AnEntryWhoseSessionEndsDuringItsExcelCallFailsOnceAndTheSessionGoesWhenItReturns) {
    using AskActiveCell = int (*)(XLContext*, int*, int*, int*);
    using AddMenu = int (*)(XLContext*, const char*);
    using AddMenuItem = int (*)(XLContext*, int, const char*, XL_menu_callback_t, int, int, int);
    struct Case {
        const char* name;
        const wchar_t* closed_during;
        std::function<int(SessionWorld&, XLContext*)> call;
    } cases[] = {
        {"active cell, closed while its row is read", L"Row",
         [](SessionWorld& world, XLContext* ctx) {
             int sheet = 0, row = 0, col = 0;
             return world.dll.Entry<AskActiveCell>(7, 2)(ctx, &sheet, &row, &col);
         }},
        {"menu item, closed while its index is read", L"Index",
         [](SessionWorld& world, XLContext* ctx) {
             const int menu = world.dll.Entry<AddMenu>(2, 3)(ctx, "Host");
             EXPECT_GT(menu, 0);
             world.excel.Log().OnNextCall(L"Index", [&world, ctx] {
                 EXPECT_TRUE(excel_standin::UserClosesObject(*excel_standin::BookOf(ctx->workbook.get())));
             });
             return world.dll.Entry<AddMenuItem>(2, 12)(ctx, menu, "Item", [](int, int) {}, 1, 2, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionWorld world;
        const int port = StartNew(world, "closed-in-entry.prt");
        XLContext* ctx = world.Context(port);
        const std::wstring working_copy = ctx->workingFile;
        g_shutdowns = 0;
        Closer::world = &world;
        Closer::session = ctx;
        world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, Closer::Close);
        if (std::wstring(c.closed_during) != L"Index") {
            world.excel.Log().OnNextCall(c.closed_during, [&] {
                EXPECT_TRUE(excel_standin::UserClosesObject(*excel_standin::BookOf(ctx->workbook.get())));
            });
        }
        const int quits = world.excel.Excel().quit_calls;
        hoststub::State().log.clear();
        testing_host::MessageBoxesSeen().clear();

        EXPECT_EQ(c.call(world, ctx), 0);
        world.Forget(port);

        const std::string& log = hoststub::State().log;
        EXPECT_EQ(CountOf(log, "SHEETLNK: caught com error 80004003 at "), 1u) << log;
        EXPECT_EQ(CountOf(log, "SHEETLNK: "), 1u) << log;
        EXPECT_EQ(testing_host::MessageBoxesSeen().size(), 1u);
        EXPECT_EQ(g_shutdowns, 1);
        EXPECT_FALSE(FileExists(working_copy)) << "the closed session was never deleted";
        EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1) << "the Excel the session started was not quit once";
        EXPECT_TRUE(testing_host::HoldsNothing());
    }
}

#ifdef SHEETLNK_LEGACY
// A host error in the end-of-loop callback jumps past the loop entry: the
// entry has let go of its session before that callback, so a later close
// still deletes the session and quits the Excel it started.
TEST(SessionLifetime, AHostErrorInTheEndOfLoopCallbackLeavesTheSessionFreeToGo) {
    SessionWorld world;
    const int port = StartNew(world, "exit-error.prt");
    XLContext* ctx = world.Context(port);
    const std::wstring working_copy = ctx->workingFile;
    hoststub::State().confirmation_responses[port] = 2;
    hoststub::State().exit_callback = [](int, int) { HOSTSTUB_raise_error(9); };
    const bool jumped = testing_host::HostErrorReachedTheHost([&] { RunLoop(world, ctx, [&] { ExitLoop(world); }); });
    hoststub::State().exit_callback = nullptr;
    hoststub::State().loop_body = nullptr;
    EXPECT_TRUE(jumped) << "the host error did not leave through the host's handler";
    const int quits = world.excel.Excel().quit_calls;
    world.Close(port);
    EXPECT_FALSE(FileExists(working_copy)) << "the session stayed held after the loop";
    EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1);
}
#endif

}  // namespace session_lifetime_test
