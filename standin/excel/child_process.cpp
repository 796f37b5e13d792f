#include "child_process.h"

#include <cstdio>
#include <utility>

namespace excel_standin {
namespace {

ProcessCreator& Creator() {
    static ProcessCreator creator;
    return creator;
}

}  // namespace

ChildStart StartChild(const std::wstring& what, const std::function<ChildStart()>& attempt) {
    ChildStart result = attempt();
    if (result.started || !result.never_ran) return result;
    std::fwprintf(stderr, L"%ls could not be started (error %lu, 0x%08lX); starting it once more\n", what.c_str(),
                  result.error, result.error);
    std::fflush(stderr);
    return attempt();
}

BOOL CreateChildProcess(std::wstring& command, PROCESS_INFORMATION* info) {
    if (Creator()) return Creator()(command, info);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, info);
}

void SetProcessCreatorForTesting(ProcessCreator creator) { Creator() = std::move(creator); }

bool RunChildProcess(const std::wstring& what, std::wstring command, DWORD bound_ms, DWORD* exit_code,
                     DWORD* error) {
    // Only a refused CreateProcessW counts as never ran here: a program that
    // is not ours gives no sign of having started.
    PROCESS_INFORMATION info{};
    const ChildStart start = StartChild(what, [&] {
        std::wstring line = command;
        if (CreateChildProcess(line, &info)) return ChildStart{true, false, 0};
        return ChildStart{false, true, GetLastError()};
    });
    if (!start.started) {
        *error = start.error;
        return false;
    }
    CloseHandle(info.hThread);
    const bool ended = WaitForSingleObject(info.hProcess, bound_ms) == WAIT_OBJECT_0;
    if (ended) {
        GetExitCodeProcess(info.hProcess, exit_code);
    } else {
        *error = WAIT_TIMEOUT;
    }
    CloseHandle(info.hProcess);
    return ended;
}

void SetStartMark(const wchar_t* name) {
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    if (!event) return;
    SetEvent(event);
    CloseHandle(event);
}

}  // namespace excel_standin
