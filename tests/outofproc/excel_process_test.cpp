// A whole session with the stand-in Excel in a process of its own, started
// by COM from its LocalServer32 registration as Excel is: the workbook is
// embedded through the stand-in's in-process handler, every Excel call and
// every call back into the DLL's objects (client site, workbook events,
// menu events, worksheet functions) crosses the process boundary, and the
// Excel process ends by itself after the session closes.
//
// The DLL's code is linked into the test so that the test can take a menu
// callback slot of the session's pool, as the host's menu entries do.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/XLContext.h"
#include "hostapi/host_records.h"
#include "callbacks/XLMenuCallback.h"
#include "module/module.h"
#include "platform/dispatch_call.h"
#include "standin/excel/registration.h"
#include "standin/host/host_state.h"
#include "support/host_world.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

using testing_host::BesideExecutable;
using testing_host::HostHeap;
using testing_host::MessageBoxesSeen;

namespace {

// Bound on how long Excel may take to go after the last close: a bound
// against a server that never ends, not a timing assumption.
constexpr DWORD kExcelExitBoundMs = 15000;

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

// The stand-in registered as a local server for as long as the test runs.
class LocalServerRegistration {
public:
    LocalServerRegistration() {
        ok_ = excel_standin::Register() == ERROR_SUCCESS &&
              excel_standin::RegisterLocalServer(BesideExecutable(L"excel_server.exe"),
                                                 BesideExecutable(L"excel_handler.dll")) == ERROR_SUCCESS;
    }
    ~LocalServerRegistration() { excel_standin::UnregisterLocalServer(); }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Waits for a process to end while serving the calls that come into this
// apartment meanwhile (Excel lets go of the session's objects as it ends),
// as the host's message loop does.
bool WaitServing(HANDLE process, DWORD bound_ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= bound_ms) return false;
        const DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, bound_ms - elapsed, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) return true;
        if (woke != WAIT_OBJECT_0 + 1) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

DWORD ProcessOfWindow(long hwnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<INT_PTR>(hwnd)), &pid);
    return pid;
}

// One session against Excel in its own process; with expect_exit, also that
// Excel then ends by itself.
void RunSessionAcrossProcesses(bool expect_exit) {
    LocalServerRegistration registration;
    ASSERT_TRUE(registration.ok());
    testing_host::EnsureAddinBesideDll();
    MessageBoxesSeen().clear();
    g_fired.clear();
    Slot<void (*)(void* (*)(std::size_t), void (*)(void*))>(0, 0)(HostHeap::Alloc, HostHeap::Free);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t part[MAX_PATH];
    GetTempFileNameW(temp, L"oop", 0, part);
    DeleteFileW(part);
    const std::string part_file = platform::WideToAnsi(part);

    const int port = Slot<int (*)(XS_application_id_t, const char*, bool)>(0, 1)(1, part_file.c_str(), true);
    ASSERT_GT(port, 0) << hoststub::State().log;
    auto* ctx = static_cast<XLContext*>(hoststub::State().ports[port].context);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(ctx->application);

    // Excel runs in another process, which owns its main window.
    const long hwnd = platform::Get(ctx->application.get(), platform::IdOfName(ctx->application.get(), L"Hwnd")).as_long();
    const DWORD excel_pid = ProcessOfWindow(hwnd);
    ASSERT_NE(excel_pid, 0u);
    ASSERT_NE(excel_pid, GetCurrentProcessId());
    HANDLE excel_process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, excel_pid);
    ASSERT_NE(excel_process, nullptr);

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

    Slot<void (*)(XLContext*)>(0, 3)(ctx);

    const bool ended = WaitServing(excel_process, kExcelExitBoundMs);
    if (expect_exit) {
        // Excel goes by itself: nothing of the session keeps it, and the
        // DLL did not have to terminate it.
        EXPECT_TRUE(ended);
        DWORD exit_code = STILL_ACTIVE;
        GetExitCodeProcess(excel_process, &exit_code);
        EXPECT_EQ(exit_code, 0u);
        // Excel let go of every object of the DLL's (site, sinks, callbacks).
        EXPECT_EQ(_Module.LockCount(), 0);
    } else if (!ended) {
        // The test started this Excel (through COM): it ends it, and only it.
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, excel_pid);
        if (process) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, kExcelExitBoundMs);
            CloseHandle(process);
        }
    }
    CloseHandle(excel_process);
    EXPECT_EQ(hoststub::State().log.find("terminating Excel process"), std::string::npos) << hoststub::State().log;
    EXPECT_TRUE(MessageBoxesSeen().empty());
    EXPECT_EQ(XL__live_session_count(), 0);
    DeleteFileW(part);
}

TEST(ExcelInItsOwnProcess, SessionCellsMenuClickAndWorksheetFunctionAcrossTheProcessBoundary) {
    RunSessionAcrossProcesses(false);
}

// Open: after the last close, Excel's workbook object still has references
// from the test process (the OLE handler's side, see the stand-in's
// object_handler.cpp), so the Excel process does not end by itself.
TEST(ExcelInItsOwnProcess, DISABLED_ExcelEndsByItselfAfterTheLastClose) { RunSessionAcrossProcesses(true); }

}  // namespace
