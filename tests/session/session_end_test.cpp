// Ending sessions, and what Excel tells a running session through its client
// site and its workbook events.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "session/XLContext.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

using testing_host::SessionWorld;

namespace {

using SaveToPart = int (*)(XLContext*);
using Quit = int (*)(XLContext*);
using IsOpen = int (*)(XLContext*);
using IsSessionOpen = bool (*)(XLContext*);
using SetShutdownCallback = void (*)(XLContext*, XL_shutdown_callback_t);

int g_shutdowns = 0;
void CountShutdown() { ++g_shutdowns; }

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Excel's "Worksheet Menu Bar", its controls taken away; null without one.
std::shared_ptr<excel_standin::CommandBarModel> EmptiedMenuBar(SessionWorld& world) {
    for (const auto& bar : world.excel.Excel().command_bars) {
        if (bar->name != L"Worksheet Menu Bar") continue;
        bar->controls.clear();
        return bar;
    }
    return nullptr;
}

// A control at the end of the bar, captioned with its tag.
std::shared_ptr<excel_standin::ControlModel> AddControl(excel_standin::CommandBarModel& bar, const wchar_t* tag,
                                                        bool built_in) {
    auto control = std::make_shared<excel_standin::ControlModel>();
    control->tag = tag;
    control->caption = tag;
    control->built_in = built_in;
    bar.controls.push_back(control);
    return control;
}

int StartNew(SessionWorld& world, const char* name) {
    const int port = world.Start(world.PartPath(name), true);
    EXPECT_GT(port, 0) << hoststub::State().log;
    return port;
}

// A part file saved from a new session whose A1 holds a1; its path.
std::string SavedPart(SessionWorld& world, const char* name, double a1) {
    const int port = StartNew(world, name);
    excel_standin::BookOf(world.Context(port)->workbook.get())->sheets[0]->Set(1, 1, excel_standin::CellValue::Number(a1));
    EXPECT_EQ(world.dll.Entry<SaveToPart>(0, 9)(world.Context(port)), 0);
    world.Close(port);
    return world.PartPath(name);
}

}  // namespace

TEST(SessionEnd, TheLastSessionThatStartedExcelQuitsIt) {
    SessionWorld world;
    const int first = StartNew(world, "a.prt");
    const int second = StartNew(world, "b.prt");
    world.excel.Log().Clear();
    world.Close(first);
#ifdef SHEETLNK_LEGACY
    // The legacy build keeps no count: every session that started Excel quits it.
    EXPECT_EQ(world.excel.Excel().quit_calls, 1);
    world.Close(second);
    EXPECT_EQ(world.excel.Excel().quit_calls, 2);
    EXPECT_EQ(world.excel.Log().Count(L"Visible"), 0u);
#else
    EXPECT_EQ(world.excel.Excel().quit_calls, 0) << "another session still lives";
    world.Close(second);
    EXPECT_EQ(world.excel.Excel().quit_calls, 1);
    const auto lines = world.excel.Log().Lines();
    const std::vector<std::wstring> tail(lines.end() - 3, lines.end());
    EXPECT_EQ(tail, (std::vector<std::wstring>{L"Application.Visible put(VT_BOOL false)",
                                               L"Application.DisplayAlerts put(VT_BOOL false)",
                                               L"Application.Quit call()"}));
#endif
}

TEST(SessionEnd, AnExcelThatWasAlreadyRunningIsNeverQuit) {
    SessionWorld world;
    world.excel.RegisterRunning();
    const int port = StartNew(world, "running.prt");
    EXPECT_FALSE(world.Context(port)->startedExcel);
    world.Close(port);
    EXPECT_EQ(world.excel.Excel().quit_calls, 0);
}

#ifndef SHEETLNK_LEGACY
TEST(SessionEnd, AStuckExcelProcessIsTerminated) {
    SessionWorld world;
    world.excel.StartMainWindow();
    ASSERT_TRUE(world.excel.MainWindowProcessRunning());
    world.excel.Excel().stuck = true;
    const int port = StartNew(world, "stuck.prt");
    const DWORD pid = world.excel.Excel().window_process_id;
    world.Close(port);
    EXPECT_EQ(world.excel.Excel().quit_calls, 1);
    EXPECT_NE(hoststub::State().log.find("SHEETLNK: terminating Excel process " + std::to_string(pid) + "\n"),
              std::string::npos)
        << hoststub::State().log;
    EXPECT_FALSE(world.excel.MainWindowProcessRunning());
    EXPECT_EQ(GetCurrentProcessId() == pid, false);
}

TEST(SessionEnd, AFailureWhileQuittingIsReportedAndTheCountStaysRight) {
    SessionWorld world;
    const int port = StartNew(world, "fails.prt");
    world.excel.Log().FailCall(L"Quit", 1, 0x800A01A8, L"Object required");
    world.Close(port);
    EXPECT_NE(hoststub::State().log.find("SHEETLNK: caught com error 800a01a8 at .\\SPRDCreate:"), std::string::npos);
    // The failed session no longer counts: the next one is the last and quits.
    const int next = StartNew(world, "next.prt");
    world.Close(next);
    EXPECT_EQ(world.excel.Log().Count(L"Quit"), 2u);
    EXPECT_EQ(world.excel.Excel().quit_calls, 1) << "the second Quit went through";
}
#endif

TEST(SessionEnd, QuitRemovesTheHostsControlsAndClosesASessionWhoseLoopNeverRan) {
    SessionWorld world;
    const int port = StartNew(world, "quit.prt");
    XLContext* ctx = world.Context(port);
    g_shutdowns = 0;
    world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, CountShutdown);
    const auto bar = EmptiedMenuBar(world);
    ASSERT_TRUE(bar);
    auto control = [&](const wchar_t* tag, bool built_in) { return AddControl(*bar, tag, built_in); };
    auto file = control(L"", true);
    auto added1 = control(L"TMZmenu1", false);
    auto added2 = control(L"TMZmenu2", false);
    auto relabelled = control(L"TMZedit", true);
    auto other = control(L"OTHER", false);

    EXPECT_EQ(world.dll.Entry<Quit>(0, 2)(ctx), 0);
#ifdef SHEETLNK_LEGACY
    EXPECT_EQ(bar->resets, 1) << "the legacy build resets the whole bar";
#else
    EXPECT_EQ(bar->controls, (std::vector<std::shared_ptr<excel_standin::ControlModel>>{file, relabelled, other}));
    EXPECT_EQ(relabelled->resets, 1);
    EXPECT_EQ(file->resets, 0);
#endif
    EXPECT_EQ(g_shutdowns, 1) << "the session was shut down";
    EXPECT_FALSE(ctx->workbook);
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

TEST(SessionEnd, QuitAfterTheLoopRanOnlyLeavesTheLoopAndCleansTheMenuBar) {
    SessionWorld world;
    const int port = StartNew(world, "looped.prt");
    XLContext* ctx = world.Context(port);
    g_shutdowns = 0;
    world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, CountShutdown);
    const auto bar = EmptiedMenuBar(world);
    ASSERT_TRUE(bar);
    auto control = [&](const wchar_t* tag, bool built_in) { return AddControl(*bar, tag, built_in); };
    auto file = control(L"", true);
    auto added = control(L"TMZmenu1", false);
    auto relabelled = control(L"TMZedit", true);
    hoststub::State().confirmation_responses[port] = 2;
    hoststub::State().loop_results.clear();
    world.excel.Log().Clear();

    // The session's own loop runs; the host quits from inside it.
    hoststub::State().loop_body = [&](EVT_loop_attributes_s&) {
        EXPECT_EQ(world.dll.Entry<Quit>(0, 2)(ctx), 0);
        EXPECT_TRUE(hoststub::State().loop_stack.back().ended) << "the session's loop was not told to end";
    };
    world.dll.Entry<void (*)(XLContext*)>(1, 7)(ctx);
    hoststub::State().loop_body = nullptr;

    EXPECT_EQ(hoststub::State().loop_results, std::vector<int>{1});
#ifdef SHEETLNK_LEGACY
    EXPECT_EQ(bar->resets, 1) << "the legacy build resets the whole bar";
#else
    EXPECT_EQ(bar->controls, (std::vector<std::shared_ptr<excel_standin::ControlModel>>{file, relabelled}));
    EXPECT_EQ(relabelled->resets, 1);
#endif
    EXPECT_EQ(g_shutdowns, 0) << "quitting after the loop ran shut the session down";
    EXPECT_TRUE(ctx->workbook) << "the session stays open";
    EXPECT_EQ(world.excel.Log().Count(L"Close", L"IOleObject"), 0u);
}

TEST(SessionEvents, BeforeCloseAsksTheHostAndCancelsOnlyWhenItRefuses) {
    SessionWorld world;
    const int port = StartNew(world, "events.prt");
    XLContext* ctx = world.Context(port);
    auto book = excel_standin::BookOf(ctx->workbook.get());
    static int answer = 0;
    hoststub::State().confirm_callback = [](int) { return answer; };

    answer = 2;
    EXPECT_TRUE(excel_standin::FireBeforeClose(*book).cancel);
    EXPECT_EQ(world.dll.Entry<IsOpen>(0, 5)(ctx), 1);
    EXPECT_TRUE(world.dll.Entry<IsSessionOpen>(0, 14)(ctx));

    answer = 1;
    const auto outcome = excel_standin::FireBeforeClose(*book);
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_FALSE(outcome.cancel);
    EXPECT_EQ(hoststub::State().confirmation_responses[port], 1);
#ifdef SHEETLNK_LEGACY
    EXPECT_EQ(world.dll.Entry<IsOpen>(0, 5)(ctx), 1) << "the legacy build answers from the workbook";
#else
    EXPECT_EQ(world.dll.Entry<IsOpen>(0, 5)(ctx), 0);
    EXPECT_FALSE(world.dll.Entry<IsSessionOpen>(0, 14)(ctx));
#endif
}


TEST(SessionEvents, AHostErrorWhileConfirmingStoresResponseThree) {
    SessionWorld world;
    const int port = StartNew(world, "error.prt");
    auto book = excel_standin::BookOf(world.Context(port)->workbook.get());
#ifdef SHEETLNK_LEGACY
    hoststub::State().confirm_callback = [](int) {
        HOSTSTUB_raise_error(5);
        return 1;
    };
#else
    hoststub::State().confirm_callback = [](int) -> int { throw std::runtime_error("no answer"); };
#endif
    const auto outcome = excel_standin::FireBeforeClose(*book);
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_FALSE(outcome.cancel);
    EXPECT_EQ(hoststub::State().confirmation_responses[port], 3);
    EXPECT_NE(hoststub::State().log.find("Error getting confirmation response\n"), std::string::npos);
#ifndef SHEETLNK_LEGACY
    const auto names = hoststub::State().CallNames();
    const auto locate = std::find(names.begin(), names.end(), "TMZ::Error::Exception::Locate");
    ASSERT_NE(locate, names.end());
    EXPECT_EQ(hoststub::State().calls[locate - names.begin()].args[1], ".\\WorkbookEventSink");
    EXPECT_EQ(hoststub::State().CountOf("TMZ::Error::Exception::Report"), 1);
#endif
}

TEST(SessionEvents, ActivationHandsTheFunctionsToTheAddinAndDeactivationWithdrawsThem) {
    SessionWorld world;
    const int port = StartNew(world, "activate.prt");
    auto book = excel_standin::BookOf(world.Context(port)->workbook.get());
    ASSERT_EQ(excel_standin::FireDeactivate(*book), S_OK);
    EXPECT_FALSE(world.excel.Addin().function_interface);
    ASSERT_EQ(excel_standin::FireActivate(*book), S_OK);
    EXPECT_TRUE(world.excel.Addin().function_interface);
    EXPECT_EQ(excel_standin::FireSheetBeforeDoubleClick(*book, book->sheets[0], {1, 1, 1, 1}).hr, S_OK);
}

TEST(ClientSite, SavesIntoTheWorkingCopyAndLeavesTheCalculationSettingsAsTheyWere) {
    SessionWorld world;
    const int port = StartNew(world, "save.prt");
    XLContext* ctx = world.Context(port);
    world.excel.Excel().calculate_before_save = false;
    world.excel.Excel().calculation = -4105;
    world.excel.Log().Clear();
    EXPECT_EQ(ctx->clientSite->SaveObject(), S_OK);
    EXPECT_EQ(world.excel.Log().Count(L"Save", L"IPersistStorage"), 1u);
    EXPECT_EQ(world.excel.Log().Count(L"SaveCompleted", L"IPersistStorage"), 1u);
    EXPECT_FALSE(world.excel.Excel().calculate_before_save);
    EXPECT_EQ(world.excel.Excel().calculation, -4105);

    world.excel.Log().FailCall(L"Save", 1, STG_E_MEDIUMFULL, {}, L"IPersistStorage", false);
    EXPECT_TRUE(FAILED(ctx->clientSite->SaveObject()));
    EXPECT_FALSE(world.excel.Excel().calculate_before_save);
    EXPECT_EQ(world.excel.Excel().calculation, -4105);
}

// The object saved is left waiting for SaveCompleted unless it gets it: a
// setting that fails to go back fails the save, yet the object is completed
// (so it takes the next save), and the other setting goes back too.
TEST(ClientSite, ASettingThatFailsToGoBackStillCompletesTheSave) {
    SessionWorld world;
    const int port = StartNew(world, "restore.prt");
    XLContext* ctx = world.Context(port);
    // Each setting is read, changed and put back: its third call fails.
    for (const wchar_t* setting : {L"CalculateBeforeSave", L"Calculation"}) {
        SCOPED_TRACE(platform::WideToAnsi(setting));
        world.excel.Excel().calculate_before_save = false;
        world.excel.Excel().calculation = -4105;
        world.excel.Log().Clear();
        world.excel.Log().FailCall(setting, 3, 0x800A03EC, L"Unable to set the property", L"Application");
        EXPECT_EQ(ctx->clientSite->SaveObject(), static_cast<HRESULT>(0x800A03EC));
        EXPECT_EQ(world.excel.Log().Count(L"SaveCompleted", L"IPersistStorage"), 1u);
        if (std::wstring(setting) == L"Calculation") {
            EXPECT_FALSE(world.excel.Excel().calculate_before_save);
        } else {
            EXPECT_EQ(world.excel.Excel().calculation, -4105);
        }
        world.excel.Log().ClearFailures();
        EXPECT_EQ(ctx->clientSite->SaveObject(), S_OK) << "the object takes the next save";
    }
}

TEST(ClientSite, HidingTheWindowEndsTheSpreadsheetLoop) {
    SessionWorld world;
    const int port = StartNew(world, "hide.prt");
    auto book = excel_standin::BookOf(world.Context(port)->workbook.get());
    world.dll.Entry<void (*)(XLContext*)>(1, 8)(world.Context(port));  // the window shows
    hoststub::State().loop_stack.push_back({7, false, 0});
    hoststub::State().loop_results.push_back(-1);
    ASSERT_TRUE(excel_standin::UserHidesWindow(*book));
    EXPECT_EQ(hoststub::State().loop_results.back(), 1);
}

TEST(ClientSite, ClosingTheObjectShutsDownASessionWhoseLoopNeverRan) {
    SessionWorld world;
    const int port = StartNew(world, "close.prt");
    XLContext* ctx = world.Context(port);
    g_shutdowns = 0;
    world.dll.Entry<SetShutdownCallback>(0, 4)(ctx, CountShutdown);
    auto book = excel_standin::BookOf(ctx->workbook.get());
    ctx->loopStarted = true;
    ASSERT_TRUE(excel_standin::UserClosesObject(*book));
    EXPECT_EQ(g_shutdowns, 0) << "after the loop began, the loop's end deals with the session";
    ctx->loopStarted = false;
    excel_standin::UserClosesObject(*book);
    EXPECT_EQ(g_shutdowns, 1) << "OnClose shuts the session down exactly once";
}

// A save over a part file that is there replaces it with a new storage: the
// workbook is saved into that storage as into a new one (fSameAsLoad FALSE),
// then goes on with its own storage in the working copy.
TEST(PartStorage, ASaveOverAnExistingPartReplacesItWithTheWorkbookAsItIsNow) {
    SessionWorld world;
    const std::string part = SavedPart(world, "replaced.prt", 1);
    const std::string before = FileBytes(part);
    ASSERT_FALSE(before.empty());
    {
        const int port = world.Start(part, false);
        ASSERT_GT(port, 0);
        excel_standin::BookOf(world.Context(port)->workbook.get())->sheets[0]->Set(1, 1, excel_standin::CellValue::Number(2));
        world.excel.Log().Clear();
        EXPECT_EQ(world.dll.Entry<SaveToPart>(0, 9)(world.Context(port)), 0);
        EXPECT_EQ(world.excel.Log().Lines(), (std::vector<std::wstring>{
                                                 L"IPersistStorage.Save ole(VT_UNKNOWN object, VT_I4 0)",
                                                 L"IPersistStorage.SaveCompleted ole(VT_UNKNOWN null)",
                                             }));
        world.Close(port);
    }
    EXPECT_NE(FileBytes(part), before);
    const int port = world.Start(part, false);
    ASSERT_GT(port, 0);
    EXPECT_EQ(excel_standin::BookOf(world.Context(port)->workbook.get())->sheets[0]->At(1, 1).value.number, 2.0);
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

TEST(PartStorage, AFailedSaveLeavesThePartByteForByteUnchanged) {
    SessionWorld world;
    const std::string part = SavedPart(world, "kept.prt", 1);
    const std::string before = FileBytes(part);
    ASSERT_FALSE(before.empty());
    const int port = world.Start(part, false);
    ASSERT_GT(port, 0);
    excel_standin::BookOf(world.Context(port)->workbook.get())->sheets[0]->Set(2, 2, excel_standin::CellValue::Number(7));
    world.excel.Log().FailCall(L"Save", 1, STG_E_MEDIUMFULL, {}, L"IPersistStorage", false);
    EXPECT_EQ(world.dll.Entry<SaveToPart>(0, 9)(world.Context(port)), 1);
    EXPECT_EQ(FileBytes(part), before);

    hoststub::State().filenames[port] = "";
    EXPECT_EQ(world.dll.Entry<SaveToPart>(0, 9)(world.Context(port)), 1) << "no part file name";
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

namespace {

using CloseSession = void (*)(XLContext*);

// Runs a session's spreadsheet loop; the host's loop runs body.
void RunLoop(SessionWorld& world, XLContext* ctx, std::function<void()> body) {
    hoststub::State().loop_body = [body = std::move(body)](EVT_loop_attributes_s&) { body(); };
    world.dll.Entry<void (*)(XLContext*)>(1, 7)(ctx);
    hoststub::State().loop_body = nullptr;
}

}  // namespace

#ifndef SHEETLNK_LEGACY
// The Excel that one session launched is used by a session started while it
// lived (which found it running): whichever ends last quits it, once, also
// when the first one's end waited for its loop to return.
TEST(SessionEnd, TheLastSessionToEndQuitsTheExcelAnEarlierSessionLaunched) {
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "the first session closed inside its loop" : "the first session closed at once");
        SessionWorld world;
        const int first = StartNew(world, "first.prt");
        ASSERT_TRUE(world.Context(first)->startedExcel);
        world.excel.RegisterRunning();  // Excel is now seen running
        int second = 0;
        if (deferred) {
            XLContext* ctx = world.Context(first);
            hoststub::State().confirmation_responses[first] = 2;
            RunLoop(world, ctx, [&] {
                // A menu callback of the first session closes it and starts another.
                world.dll.Entry<CloseSession>(0, 3)(ctx);
                world.Forget(first);
                second = StartNew(world, "second.prt");
            });
        } else {
            second = StartNew(world, "second.prt");
            world.Close(first);
        }
        ASSERT_GT(second, 0);
        EXPECT_FALSE(world.Context(second)->startedExcel);
        EXPECT_EQ(world.excel.Excel().quit_calls, 0) << "Excel was quit while a session still used it";
        world.Close(second);
        EXPECT_EQ(world.excel.Excel().quit_calls, 1) << "the Excel the sessions launched was not quit once";
    }
}

// A start that fails while another session lives leaves that session's
// Excel running; the live session still quits it when it ends.
TEST(SessionEnd, AFailedStartWhileAnotherSessionLivesLeavesItsExcelRunning) {
    SessionWorld world;
    const int live = StartNew(world, "live.prt");
    for (const bool seen_running : {false, true}) {
        SCOPED_TRACE(seen_running ? "Excel seen running" : "Excel not seen running");
        if (seen_running) world.excel.RegisterRunning();
        world.excel.Log().FailCall(L"Run", 1, E_FAIL, L"failed", L"Application", true, -1);
        EXPECT_LT(world.Start(world.PartPath("failing.prt"), true), 0);
        world.excel.Log().ClearFailures();
        EXPECT_EQ(world.excel.Excel().quit_calls, 0) << "the failed start quit the live session's Excel";
    }
    testing_host::MessageBoxesSeen().clear();
    world.Close(live);
    EXPECT_EQ(world.excel.Excel().quit_calls, 1);
}

// A workbook of the user's own open in the Excel the session launched keeps
// Excel running for the user: not hidden, alerts left on, not quit. Add-ins
// and a hidden macro workbook with nothing unsaved are not the user's work.
TEST(SessionEnd, AnExcelHoldingTheUsersWorkIsLeftToTheUser) {
    struct Case {
        const char* name;
        bool window_visible;
        bool saved;
        bool addin;
        bool left_to_user;
    } cases[] = {
        {"a workbook in a window", true, true, false, true},
        {"a hidden workbook with unsaved changes", false, false, false, true},
        {"a hidden macro workbook, saved", false, true, false, false},
        {"an add-in", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionWorld world;
        const int port = StartNew(world, "users.prt");
        auto book = world.excel.Excel().AddWorkbook(1);
        book->name = c.addin ? L"tools.xla" : L"Users.xls";
        book->is_addin = c.addin;
        book->window->visible = c.window_visible;
        book->saved = c.saved;
        world.excel.Excel().display_alerts = true;
        world.excel.Excel().visible = true;
        world.excel.Excel().user_control = false;
        world.excel.Log().Clear();
        world.Close(port);
        if (c.left_to_user) {
            EXPECT_EQ(world.excel.Excel().quit_calls, 0);
            EXPECT_FALSE(book->closed) << "the user's workbook was closed";
            EXPECT_TRUE(world.excel.Excel().visible);
            EXPECT_TRUE(world.excel.Excel().display_alerts);
            EXPECT_TRUE(world.excel.Excel().user_control);
            EXPECT_EQ(world.excel.Log().Count(L"Quit"), 0u);
        } else {
            EXPECT_EQ(world.excel.Excel().quit_calls, 1);
        }
        EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
        // The duty to quit went with the session: the next session, which
        // launches no Excel, leaves it as it is.
        world.excel.RegisterRunning();
        const int next = StartNew(world, "next.prt");
        const int quits = world.excel.Excel().quit_calls;
        world.Close(next);
        EXPECT_EQ(world.excel.Excel().quit_calls, quits);
    }
}

// Excel refuses to close the part's object but still answers: the part's
// workbook, still open, is the session's own, not the user's work, and the
// last session quits Excel; a workbook of the user's beside it still keeps
// Excel for the user.
TEST(SessionEnd, APartWorkbookExcelDidNotCloseIsNotTakenForTheUsers) {
    for (const bool users_book : {false, true}) {
        SCOPED_TRACE(users_book ? "a workbook of the user's beside it" : "the part's workbook alone");
        SessionWorld world;
        const int port = StartNew(world, "refused.prt");
        auto part = excel_standin::BookOf(world.Context(port)->workbook.get());
        ASSERT_TRUE(part);
#ifndef SHEETLNK_LEGACY
        // Shown by the start, as a workbook of the user's would be.
        ASSERT_TRUE(part->window && part->window->visible);
#endif
        if (users_book) {
            auto book = world.excel.Excel().AddWorkbook(1);
            book->name = L"Users.xls";
            book->window->visible = true;
        }
        world.excel.Excel().user_control = false;
        world.excel.Log().FailCall(L"Close", 1, E_FAIL, {}, L"IOleObject", false);
        world.Close(port);
        ASSERT_EQ(world.excel.Log().Count(L"Close", L"IOleObject"), 1u);
        EXPECT_EQ(world.excel.Log().Of(L"Close", L"IOleObject").front().result, E_FAIL);
#ifdef SHEETLNK_LEGACY
        EXPECT_EQ(world.excel.Excel().quit_calls, 1);
#else
        EXPECT_EQ(world.excel.Excel().quit_calls, users_book ? 0 : 1);
        EXPECT_EQ(world.excel.Excel().user_control, users_book);
#endif
        EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
    }
}

// Excel's main window is waited for after Quit, a second at most, before a
// process whose window is still there is terminated.
TEST(SessionEnd, AStuckExcelIsTerminatedOnlyAfterWaitingForItsWindow) {
    SessionWorld world;
    world.excel.StartMainWindow();
    ASSERT_TRUE(world.excel.MainWindowProcessRunning());
    world.excel.Excel().stuck = true;
    const int port = StartNew(world, "waited.prt");
    const ULONGLONG before = GetTickCount64();
    world.Close(port);
    const ULONGLONG waited = GetTickCount64() - before;
    EXPECT_FALSE(world.excel.MainWindowProcessRunning());
    // The tick count moves in steps of up to 16 ms.
    EXPECT_GE(waited, 1000u - 16u) << "the process was terminated without waiting for its window";
}
#endif

// A session closed inside its own loop, after Excel saved the workbook into
// it: the loop's end copies that last save to the part.
TEST(PartStorage, ASessionClosedInsideItsLoopCopiesExcelsLastSaveToThePart) {
    SessionWorld world;
    const std::string part = world.PartPath("closed-saved.prt");
    const int port = StartNew(world, "closed-saved.prt");
    XLContext* ctx = world.Context(port);
    hoststub::State().filenames[port] = part;
    hoststub::State().confirmation_responses[port] = 1;
    RunLoop(world, ctx, [&] {
        auto book = excel_standin::BookOf(ctx->workbook.get());
        book->sheets[0]->Set(1, 1, excel_standin::CellValue::Number(42));
        EXPECT_EQ(ctx->clientSite->SaveObject(), S_OK);
        world.dll.Entry<CloseSession>(0, 3)(ctx);
        world.Forget(port);
    });
    const int reopened = world.Start(part, false);
    ASSERT_GT(reopened, 0) << hoststub::State().log;
    EXPECT_EQ(excel_standin::BookOf(world.Context(reopened)->workbook.get())->sheets[0]->At(1, 1).value.number, 42.0);
    world.Close(reopened);
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}
