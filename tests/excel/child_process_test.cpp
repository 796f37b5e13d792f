// The start of a child process: only an attempt that failed before the
// child's code ran is made once more (and said); a second such failure, and
// a failure after the child ran, stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/excel/child_process.h"

using excel_standin::ChildStart;

TEST(ChildProcessStart, OnlyAStartThatNeverRanIsMadeOnceMore) {
    const struct {
        const char* name;
        std::vector<ChildStart> attempts;
        int made;
        bool started;
        DWORD error;
        bool said;
    } cases[] = {
        {"started at once", {{true, false, 0}}, 1, true, 0, false},
        {"never ran, then started", {{false, true, 1450}, {true, false, 0}}, 2, true, 0, true},
        {"never ran twice", {{false, true, 1450}, {false, true, 5}}, 2, false, 5, true},
        {"failed after it ran", {{false, false, 2}, {true, false, 0}}, 1, false, 2, false},
        {"never ran, then failed after it ran", {{false, true, 1450}, {false, false, 3}}, 2, false, 3, true},
    };
    for (const auto& c : cases) {
        int made = 0;
        testing::internal::CaptureStderr();
        const ChildStart result = excel_standin::StartChild(L"child.exe", [&] { return c.attempts.at(made++); });
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(made, c.made) << c.name;
        EXPECT_EQ(result.started, c.started) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        const std::string line = "child.exe could not be started (error 1450, 0x000005AA); starting it once more\n";
        EXPECT_EQ(said, c.said ? line : "") << c.name;
    }
}

// A program run to its end: refused once, it is started once more; refused
// twice, the run fails with the error code.
TEST(ChildProcessStart, ARunRefusedOnceIsMadeAgainAndTwiceFailsWithTheCode) {
    for (const int refusals : {1, 2}) {
        int attempts = 0;
        excel_standin::SetProcessCreatorForTesting([&](std::wstring& command, PROCESS_INFORMATION* info) {
            if (++attempts <= refusals) {
                SetLastError(ERROR_NO_SYSTEM_RESOURCES);
                return FALSE;
            }
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, info);
        });
        DWORD exit_code = 0, error = 0;
        testing::internal::CaptureStderr();
        const bool ran = excel_standin::RunChildProcess(L"cmd.exe", L"cmd.exe /c exit 7", 30000, &exit_code, &error);
        const std::string said = testing::internal::GetCapturedStderr();
        excel_standin::SetProcessCreatorForTesting(nullptr);
        EXPECT_EQ(attempts, 2) << refusals;
        EXPECT_EQ(said, "cmd.exe could not be started (error 1450, 0x000005AA); starting it once more\n") << refusals;
        if (refusals == 1) {
            EXPECT_TRUE(ran);
            EXPECT_EQ(exit_code, 7u);
        } else {
            EXPECT_FALSE(ran);
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES));
        }
    }
}
