// A whole session with the stand-in Excel in a process of its own, started
// by COM from its LocalServer32 registration as Excel is: the workbook is
// embedded through the stand-in's in-process handler, every Excel call and
// every call back into the DLL's objects (client site, workbook events,
// menu events, worksheet functions) crosses the process boundary, and the
// Excel process ends by itself after the session closes. The demo host's
// session (a part written, saved, edited in the modal loop and opened again)
// runs against it as well.
//
// The DLL's code is linked into the test so that the test can take a menu
// callback slot of the session's pool, as the host's menu entries do.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "session/XLContext.h"
#include "hostapi/host_records.h"
#include "callbacks/XLMenuCallback.h"
#include "module/module.h"
#include "platform/dispatch_call.h"
#include "standin/excel/child_process.h"
#include "standin/host/host_state.h"
#include "support/excel_process.h"
#include "support/host_world.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

using testing_host::HostHeap;
using testing_host::LocalServerRegistration;
using testing_host::MessageBoxesSeen;
using testing_host::ProcessOfWindow;
using testing_host::WaitServing;

namespace {

// Bound on how long Excel may take to go after the last close: a bound
// against a server that never ends, not a timing assumption.
constexpr DWORD kExcelExitBoundMs = 5000;

struct Fired {
    std::int32_t data;
    std::int32_t tag;
    bool operator==(const Fired&) const = default;
};
std::vector<Fired> g_fired;
void RecordingCallback(std::int32_t data, std::int32_t tag) { g_fired.push_back({data, tag}); }

// The table the DLL's code registered for an interface at load.
template <class F>
F Slot(int itf, int slot) {
    for (const auto& r : hoststub::State().registrations)
        if (r.itf == itf) return reinterpret_cast<F>(r.table[slot]);
    ADD_FAILURE() << "no table for interface " << itf;
    return nullptr;
}

// A session against Excel in a process of its own, as the host starts it.
struct ProcessSession {
    int port = 0;
    XLContext* ctx = nullptr;
    DWORD excel_pid = 0;
    HANDLE excel_process = nullptr;
};

// The start's code when running the workbook's object (which has COM start
// Excel's server) failed.
constexpr int kStartFailedRunningTheObject = -1430011;

// The HRESULT of the last failed start in the host's log.
DWORD LastStartFailure() {
    const std::string& log = hoststub::State().log;
    const std::string said = "starting excel failed with code ";
    const std::size_t at = log.rfind(said);
    return at == std::string::npos ? 0 : static_cast<DWORD>(std::stoul(log.substr(at + said.size(), 8), nullptr, 16));
}

// Starts a session through slot 0.1. A start that failed because COM could
// not start Excel's server, which never ran, is made once more (and said);
// the last attempt's result is returned.
excel_standin::ChildStart StartSession(const std::string& part_file, bool create_new, ProcessSession* session) {
    const excel_standin::StartMark server_ran(excel_standin::kServerStartMark);
    return excel_standin::StartChild(L"excel_server.exe (by COM)", [&] {
        server_ran.Reset();
        const std::size_t boxes = MessageBoxesSeen().size();
        session->port = Slot<int (*)(XS_application_id_t, const char*, bool)>(0, 1)(1, part_file.c_str(), create_new);
        if (session->port > 0) return excel_standin::ChildStart{true, false, 0};
        const bool never_ran = session->port == kStartFailedRunningTheObject && !server_ran.ChildRan();
        // What the start that is made once more reported of its failure goes with it.
        if (never_ran) MessageBoxesSeen().erase(MessageBoxesSeen().begin() + boxes, MessageBoxesSeen().end());
        return excel_standin::ChildStart{false, never_ran, LastStartFailure()};
    });
}

// Starts a session (as above), failing the test when it does not start, or
// when Excel runs in this process.
void StartAcrossProcesses(const std::string& part_file, bool create_new, ProcessSession* session) {
    const excel_standin::ChildStart start = StartSession(part_file, create_new, session);
    ASSERT_TRUE(start.started) << "error " << std::hex << start.error << "\n" << hoststub::State().log;
    ASSERT_GT(session->port, 0) << hoststub::State().log;
    hoststub::State().filenames[session->port] = part_file;
    session->ctx = static_cast<XLContext*>(hoststub::State().ports[session->port].context);
    ASSERT_NE(session->ctx, nullptr);
    ASSERT_TRUE(session->ctx->application);
    // Excel runs in another process, which owns its main window.
    IDispatch* app = session->ctx->application.get();
    session->excel_pid = ProcessOfWindow(platform::Get(app, platform::IdOfName(app, L"Hwnd")).as_long());
    ASSERT_NE(session->excel_pid, 0u);
    ASSERT_NE(session->excel_pid, GetCurrentProcessId());
    session->excel_process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, session->excel_pid);
    ASSERT_NE(session->excel_process, nullptr);
}

// Closes the session through slot 0.3; Excel then goes by itself: nothing
// of the session keeps it, and the DLL did not have to terminate it.
// locks_kept: the module's locks that outlive this session (objects of an
// earlier session that a dead Excel never let go of).
void CloseAndSeeExcelEnd(ProcessSession& session, long locks_kept = 0) {
    Slot<void (*)(XLContext*)>(0, 3)(session.ctx);
    const bool ended = WaitServing(session.excel_process, kExcelExitBoundMs);
    EXPECT_TRUE(ended);
    if (ended) {
        DWORD exit_code = STILL_ACTIVE;
        GetExitCodeProcess(session.excel_process, &exit_code);
        EXPECT_EQ(exit_code, 0u);
        // Excel let go of every object of the DLL's (site, sinks, callbacks).
        EXPECT_EQ(_Module.LockCount(), locks_kept);
    } else {
        // The test started this Excel (through COM): it ends it, and only it.
        testing_host::TerminateStartedProcess(session.excel_pid, kExcelExitBoundMs);
    }
    CloseHandle(session.excel_process);
    session.excel_process = nullptr;
    EXPECT_EQ(hoststub::State().log.find("terminating Excel process"), std::string::npos) << hoststub::State().log;
    EXPECT_EQ(XL__live_session_count(), 0);
}

// The host's side of a test: the local server registered, the add-in in
// place, the host's allocator handed over, and a part file of its own.
class ExcelInItsOwnProcess : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(registration_.ok());
        testing_host::EnsureAddinBesideDll();
        MessageBoxesSeen().clear();
        g_fired.clear();
        Slot<void (*)(void* (*)(std::size_t), void (*)(void*))>(0, 0)(HostHeap::Alloc, HostHeap::Free);
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        GetTempFileNameW(temp, L"oop", 0, part_);
        DeleteFileW(part_);
        part_file_ = platform::WideToAnsi(part_);
    }
    void TearDown() override {
        EXPECT_TRUE(MessageBoxesSeen().empty());
        DeleteFileW(part_);
    }

    LocalServerRegistration registration_;
    wchar_t part_[MAX_PATH] = {};
    std::string part_file_;
};

// A cell's type code and, for a number or a text, its value as text.
std::string CellAt(XLContext* ctx, int row, int col) {
    double number = 0;
    char* text = nullptr;
    const int type = Slot<int (*)(XLContext*, int, int, double*, char**)>(7, 8)(ctx, row, col, &number, &text);
    std::string shown = std::to_string(type);
    if (type == 1) shown += " " + std::to_string(number);
    if (text) shown += std::string(" \"") + text + "\"";
    HostHeap::Free(text);
    return shown;
}

TEST_F(ExcelInItsOwnProcess, SessionCellsMenuClickAndWorksheetFunctionThenExcelEndsByItself) {
    ProcessSession session;
    ASSERT_NO_FATAL_FAILURE(StartAcrossProcesses(part_file_, true, &session));
    XLContext* ctx = session.ctx;

    // The typical cell request, and the value read back.
    EXPECT_EQ(Slot<int (*)(XLContext*, int, int, double)>(7, 5)(ctx, 3, 1, 2.5), 1);
    double number = 0;
    EXPECT_EQ(Slot<XL_cell_type (*)(XLContext*, int, int, double*)>(7, 11)(ctx, 3, 1, &number), 1);
    EXPECT_EQ(number, 2.5);

    // A menu click: the add-in's macro for the slot calls ButtonClicked on
    // the DLL's menu-event object, which the session handed to Excel.
    XLMenuCallback* slot = ctx->menuPool->Allocate(RecordingCallback, 30, 40);
    ASSERT_NE(slot, nullptr);
    const DISPID run = platform::IdOfName(ctx->application.get(), L"Run");
    platform::Call(ctx->application.get(), run, platform::Variant(slot->GetMacroName()));
    EXPECT_EQ(g_fired, (std::vector<Fired>{{30, 40}}));

    // A worksheet function of the add-in, evaluated by the DLL's
    // worksheet-function object and the host's evaluator.
    hoststub::State().expression_text = "p1*2";
    const platform::Variant expression =
        platform::Call(ctx->application.get(), run, platform::Variant(L"qv.xla!GetExpression"), platform::Variant(L"p1"));
    EXPECT_EQ(expression.as_bstr().ToAnsi(), "p1*2");
    EXPECT_EQ(hoststub::State().CountOf("SPRD_rfn_qvexpr"), 1);

    CloseAndSeeExcelEnd(session);
}

// The demo host's session: each start of a session starts an Excel process
// of its own, and each ends by itself after the close.
TEST_F(ExcelInItsOwnProcess, DemoSessionWriteSaveEditInTheLoopAndOpenAgain) {
    // A new part: numbers and a text written, read back, saved into the part.
    ProcessSession first;
    ASSERT_NO_FATAL_FAILURE(StartAcrossProcesses(part_file_, true, &first));
    EXPECT_EQ(Slot<int (*)(XLContext*, int, int, double)>(7, 5)(first.ctx, 1, 0, 42.5), 1);
    EXPECT_EQ(Slot<int (*)(XLContext*, int, int, const char*)>(7, 4)(first.ctx, 2, 0, "bracket"), 1);
    EXPECT_EQ(CellAt(first.ctx, 1, 0), "1 42.500000");
    EXPECT_EQ(CellAt(first.ctx, 2, 0), "2 \"bracket\"");
    EXPECT_EQ(Slot<int (*)(XLContext*)>(0, 9)(first.ctx), 0);
    CloseAndSeeExcelEnd(first);

    // The stored part again, edited in the modal loop: the user closes the
    // workbook in Excel, which saves it into the session's working copy and
    // hides its window, which ends the loop; the host keeps the edits.
    ProcessSession second;
    ASSERT_NO_FATAL_FAILURE(StartAcrossProcesses(part_file_, false, &second));
    EXPECT_NE(second.excel_pid, first.excel_pid);
    EXPECT_EQ(CellAt(second.ctx, 2, 0), "2 \"bracket\"");
    XLContext* ctx = second.ctx;
    HRESULT user_close = E_FAIL;
    hoststub::State().loop_body = [ctx, &user_close](EVT_loop_attributes_s&) {
        Slot<int (*)(XLContext*, int, int, const char*)>(7, 4)(ctx, 3, 0, "edited in the loop");
        const auto object = ctx->workbook.query<IOleObject>();
        if (object) user_close = object->Close(OLECLOSE_SAVEIFDIRTY);
    };
    hoststub::State().confirmation_responses[second.port] = 1;
    Slot<void (*)(XLContext*)>(1, 7)(ctx);
    hoststub::State().loop_body = nullptr;
    EXPECT_EQ(user_close, S_OK);
    Slot<int (*)(XLContext*)>(0, 2)(ctx);
    CloseAndSeeExcelEnd(second);

    // The part once more: the workbook came back with the loop's edit.
    ProcessSession third;
    ASSERT_NO_FATAL_FAILURE(StartAcrossProcesses(part_file_, false, &third));
    EXPECT_EQ(CellAt(third.ctx, 1, 0), "1 42.500000");
    EXPECT_EQ(CellAt(third.ctx, 3, 0), "2 \"edited in the loop\"");
    CloseAndSeeExcelEnd(third);
}

// An Excel process that died (here the test ends it) leaves its class
// object registered with Wine's RPC service; the next test's registration
// starts clean, so COM starts a new Excel instead of handing out the dead
// one's class object.
TEST_F(ExcelInItsOwnProcess, AfterAnExcelProcessDiedTheNextRegistrationStartsANewOne) {
    ProcessSession dead;
    ASSERT_NO_FATAL_FAILURE(StartAcrossProcesses(part_file_, true, &dead));
    testing_host::TerminateStartedProcess(dead.excel_pid, kExcelExitBoundMs);
    CloseHandle(dead.excel_process);
    // The session goes with its Excel: what the close could not reach is
    // reported, and what the dead Excel held of the DLL's objects stays held.
    Slot<void (*)(XLContext*)>(0, 3)(dead.ctx);
    MessageBoxesSeen().clear();
    const long held_by_the_dead = _Module.LockCount();

    LocalServerRegistration again;
    ASSERT_TRUE(again.ok());
    ProcessSession next;
    ASSERT_NO_FATAL_FAILURE(StartAcrossProcesses(part_file_, true, &next));
    EXPECT_NE(next.excel_pid, dead.excel_pid);
    CloseAndSeeExcelEnd(next, held_by_the_dead);
}

}  // namespace

namespace {

// COM cannot start Excel's server (its LocalServer32 names a program that
// is not there): the session start is made once more, said with the error
// code; the second failure stands, with the code, and no session is left.
TEST_F(ExcelInItsOwnProcess, AServerThatCOMCannotStartIsStartedOnceMoreThenFailsWithTheCode) {
    ASSERT_EQ(excel_standin::RegisterLocalServer(testing_host::BesideExecutable(L"no_such_excel_server.exe"),
                                                 testing_host::BesideExecutable(L"excel_handler.dll")),
              ERROR_SUCCESS);
    ProcessSession session;
    testing::internal::CaptureStderr();
    const excel_standin::ChildStart start = StartSession(part_file_, true, &session);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(start.started);
    EXPECT_TRUE(start.never_ran);
    EXPECT_NE(start.error, 0u);
    EXPECT_EQ(session.port, kStartFailedRunningTheObject);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", start.error);
    EXPECT_NE(said.find(std::string("excel_server.exe (by COM) could not be started (error ") +
                        std::to_string(start.error) + ", " + code + "); starting it once more"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("once more", said.find("once more") + 1), std::string::npos) << "made only once more";
    EXPECT_EQ(XL__live_session_count(), 0);
    MessageBoxesSeen().clear();
}

}  // namespace
