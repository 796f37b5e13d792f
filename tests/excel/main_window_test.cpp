// Excel's main window: an "XLMAIN" window in a process of its own, whose
// handle Application.Hwnd answers; Quit closes it unless Excel is stuck,
// and the process can then be terminated from outside.
#include <gtest/gtest.h>

#include "platform/dispatch_call.h"
#include "standin/excel/excel_standin.h"

using excel_standin::Server;
using platform::Dispatch;

TEST(StandinMainWindow, HwndAnswersTheXlmainWindowOfAnotherProcessAndQuitClosesIt) {
    Server excel;
    excel.StartMainWindow();
    Dispatch app = excel.Application();
    const HWND hwnd = reinterpret_cast<HWND>(static_cast<INT_PTR>(
        platform::Get(app.get(), platform::IdOfName(app.get(), L"hwnd")).as_long()));
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(FindWindowW(L"XLMAIN", nullptr), hwnd);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    EXPECT_NE(pid, GetCurrentProcessId());
    EXPECT_EQ(pid, excel.Excel().window_process_id);

    platform::Call(app.get(), 0x12e);  // Quit
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(excel.MainWindowProcessRunning());
    EXPECT_EQ(excel.Excel().quit_calls, 1);
}

TEST(StandinMainWindow, AStuckExcelKeepsItsWindowUntilItsProcessIsTerminated) {
    Server excel;
    excel.StartMainWindow();
    excel.Excel().stuck = true;
    Dispatch app = excel.Application();
    platform::Call(app.get(), 0x12e);
    const HWND hwnd = FindWindowW(L"XLMAIN", nullptr);
    ASSERT_TRUE(IsWindow(hwnd));
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    ASSERT_EQ(pid, excel.Excel().window_process_id);

    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(TerminateProcess(process, 0));
    EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
    CloseHandle(process);
    EXPECT_FALSE(excel.MainWindowProcessRunning());
    EXPECT_FALSE(IsWindow(hwnd));
}
