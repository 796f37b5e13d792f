// Excel's main window: an "XLMAIN" window in a process of its own, whose
// handle Application.Hwnd answers; Quit closes it unless Excel is stuck,
// and the process can then be terminated from outside.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/dispatch_call.h"
#include "standin/excel/child_process.h"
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

// Wine refusing the helper's process: the start is made once more and said
// with the error code; refused twice, the window's start fails with the code.
class MainWindowStartRefused : public testing::Test {
protected:
    void TearDown() override { excel_standin::SetProcessCreatorForTesting(nullptr); }

    // Refuses the first `refusals` starts with ERROR_NOT_ENOUGH_MEMORY.
    void RefuseFirst(int refusals) {
        excel_standin::SetProcessCreatorForTesting([this, refusals](std::wstring& command, PROCESS_INFORMATION* info) {
            ++attempts_;
            if (attempts_ <= refusals) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return FALSE;
            }
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, info);
        });
    }

    int attempts_ = 0;
};

TEST_F(MainWindowStartRefused, OnceIsStartedAgainAndSaidWithTheErrorCode) {
    Server excel;
    RefuseFirst(1);
    testing::internal::CaptureStderr();
    excel.StartMainWindow();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(attempts_, 2);
    EXPECT_NE(said.find("xlmain_window.exe could not be started (error 8, 0x00000008); starting it once more"),
              std::string::npos)
        << said;
    EXPECT_TRUE(excel.MainWindowProcessRunning());
    EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(static_cast<INT_PTR>(excel.Excel().hwnd))));
}

TEST_F(MainWindowStartRefused, TwiceFailsWithTheErrorCode) {
    Server excel;
    RefuseFirst(2);
    testing::internal::CaptureStderr();
    std::string failure;
    try {
        excel.StartMainWindow();
    } catch (const std::runtime_error& e) {
        failure = e.what();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failure, "xlmain_window.exe could not be started (error 8)");
    EXPECT_EQ(attempts_, 2);
    EXPECT_NE(said.find("starting it once more"), std::string::npos) << said;
    EXPECT_FALSE(excel.MainWindowProcessRunning());
    EXPECT_EQ(excel.Excel().hwnd, 0);
}

// A process that Wine ends at its start, before the helper's code ran (here
// a program that only exits with 5), is started once more as well.
TEST_F(MainWindowStartRefused, AProcessThatEndedBeforeTheHelperRanIsStartedAgain) {
    Server excel;
    excel_standin::SetProcessCreatorForTesting([this](std::wstring& command, PROCESS_INFORMATION* info) {
        std::wstring line = ++attempts_ == 1 ? std::wstring(L"cmd.exe /c exit 5") : command;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, info);
    });
    testing::internal::CaptureStderr();
    excel.StartMainWindow();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(attempts_, 2);
    EXPECT_NE(said.find("xlmain_window.exe could not be started (error 5, 0x00000005); starting it once more"),
              std::string::npos)
        << said;
    EXPECT_TRUE(excel.MainWindowProcessRunning());
}
