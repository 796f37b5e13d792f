#include "excel_process.h"

#include "host_world.h"
#include "standin/excel/registration.h"

namespace testing_host {

LocalServerRegistration::LocalServerRegistration() {
    ok_ = excel_standin::Register() == ERROR_SUCCESS &&
          excel_standin::RegisterLocalServer(BesideExecutable(L"excel_server.exe"),
                                             BesideExecutable(L"excel_handler.dll")) == ERROR_SUCCESS;
}

LocalServerRegistration::~LocalServerRegistration() { excel_standin::UnregisterLocalServer(); }

DWORD ProcessOfWindow(long hwnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<INT_PTR>(hwnd)), &pid);
    return pid;
}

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

void TerminateStartedProcess(DWORD process_id, DWORD bound_ms) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process_id);
    if (!process) return;
    TerminateProcess(process, 0);
    WaitForSingleObject(process, bound_ms);
    CloseHandle(process);
}

}  // namespace testing_host
