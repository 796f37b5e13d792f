#include "main_window.h"

#include <map>
#include <stdexcept>
#include <string>

#include "child_process.h"
#include "objects.h"

namespace excel_standin {
namespace {

// How long to wait for the helper to come up or to go away; a bound against
// a broken helper, not a timing assumption.
constexpr DWORD kHelperWaitMs = 20000;

struct WindowProcess {
    HANDLE process = nullptr;
};

std::map<const ApplicationModel*, WindowProcess>& Processes() {
    static std::map<const ApplicationModel*, WindowProcess> processes;
    return processes;
}

std::wstring HelperPath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
    return folder + L"xlmain_window.exe";
}

}  // namespace

void StartMainWindow(ApplicationModel& app) {
    StopMainWindow(app);
    // Two events per attempt: "started" is the helper's first act, "ready"
    // follows once its window exists. A helper that ended without starting
    // never ran any of its code.
    PROCESS_INFORMATION info{};
    std::string failure;
    int attempt_number = 0;
    const ChildStart start = StartChild(L"xlmain_window.exe", [&]() -> ChildStart {
        ++attempt_number;
        wchar_t ready_name[80], started_name[80];
        swprintf(ready_name, 80, L"xlmain-ready-%lu-%p-%d", GetCurrentProcessId(), static_cast<void*>(&app),
                 attempt_number);
        swprintf(started_name, 80, L"xlmain-started-%lu-%p-%d", GetCurrentProcessId(), static_cast<void*>(&app),
                 attempt_number);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, ready_name);
        HANDLE started = CreateEventW(nullptr, TRUE, FALSE, started_name);
        if (!ready || !started) {
            const DWORD error = GetLastError();
            if (ready) CloseHandle(ready);
            if (started) CloseHandle(started);
            failure = "CreateEvent failed (error " + std::to_string(error) + ")";
            return {false, false, error};
        }
        std::wstring command = L"\"" + HelperPath() + L"\" " + ready_name + L" " + started_name;
        info = {};
        if (!CreateChildProcess(command, &info)) {
            const DWORD error = GetLastError();
            CloseHandle(ready);
            CloseHandle(started);
            failure = "xlmain_window.exe could not be started (error " + std::to_string(error) + ")";
            return {false, true, error};
        }
        CloseHandle(info.hThread);
        HANDLE waits[2] = {ready, info.hProcess};
        const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, kHelperWaitMs);
        const bool ran = WaitForSingleObject(started, 0) == WAIT_OBJECT_0;
        CloseHandle(ready);
        CloseHandle(started);
        if (woke == WAIT_OBJECT_0) return {true, false, 0};
        DWORD exit_code = 0;
        const bool ended = woke == WAIT_OBJECT_0 + 1 && GetExitCodeProcess(info.hProcess, &exit_code);
        if (!ended) TerminateProcess(info.hProcess, 1);
        CloseHandle(info.hProcess);
        info.hProcess = nullptr;
        if (ended && !ran) {
            failure = "xlmain_window.exe ended before it ran (exit code " + std::to_string(exit_code) + ")";
            return {false, true, exit_code};
        }
        failure = "xlmain_window.exe did not create its window";
        return {false, false, ended ? exit_code : WAIT_TIMEOUT};
    });
    if (!start.started) throw std::runtime_error(failure);
    // The helper's own top-level XLMAIN window.
    HWND found = nullptr;
    struct Search {
        DWORD pid;
        HWND* out;
    } search{info.dwProcessId, &found};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            wchar_t cls[16] = {};
            GetClassNameW(hwnd, cls, 16);
            if (pid == s->pid && std::wstring(cls) == L"XLMAIN") {
                *s->out = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (!found) {
        TerminateProcess(info.hProcess, 1);
        CloseHandle(info.hProcess);
        throw std::runtime_error("the XLMAIN window was not found");
    }
    Processes()[&app] = {info.hProcess};
    app.hwnd = static_cast<long>(reinterpret_cast<INT_PTR>(found));
    app.window_process_id = info.dwProcessId;
}

bool MainWindowProcessRunning(const ApplicationModel& app) {
    const auto it = Processes().find(&app);
    return it != Processes().end() && WaitForSingleObject(it->second.process, 0) == WAIT_TIMEOUT;
}

void StopMainWindow(ApplicationModel& app) noexcept {
    const auto it = Processes().find(&app);
    if (it == Processes().end()) return;
    if (WaitForSingleObject(it->second.process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(it->second.process, 0);
        WaitForSingleObject(it->second.process, kHelperWaitMs);
    }
    CloseHandle(it->second.process);
    Processes().erase(it);
}

void QuitApplication(ApplicationModel& app) {
    ++app.quit_calls;
    app.quit = true;
    for (auto& book : app.workbooks) book->closed = true;
    app.active_workbook = nullptr;
    if (app.stuck) return;
    const auto it = Processes().find(&app);
    if (it == Processes().end()) {
        // Excel in a process of its own (excel_server.exe) owns its window.
        HWND own = reinterpret_cast<HWND>(static_cast<INT_PTR>(app.hwnd));
        DWORD pid = 0;
        if (own && IsWindow(own) && GetWindowThreadProcessId(own, &pid) && pid == GetCurrentProcessId())
            DestroyWindow(own);
        return;
    }
    // Excel goes away: its window closes and its process ends before Quit returns.
    PostMessageW(reinterpret_cast<HWND>(static_cast<INT_PTR>(app.hwnd)), WM_CLOSE, 0, 0);
    WaitForSingleObject(it->second.process, kHelperWaitMs);
}

}  // namespace excel_standin
