// A session's lifetime against what can go wrong around it: Excel calling
// after the session is gone, host callbacks that throw, starts that fail
// half-way. Nothing here changes what other test processes share.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "bridge/XLContext.h"
#include "platform/bstr.h"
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
