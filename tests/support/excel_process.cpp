#include "excel_process.h"

#include "host_world.h"
#include "standin/excel/registration.h"

namespace testing_host {

namespace {

// Wine's RPC service keeps the class objects that local servers registered,
// also after a server process died without revoking them (a terminated
// Excel, a crashed test): COM would then hand out the dead server's class
// object instead of starting a new server. Stopping the service drops them;
// COM starts it again on its next use. Runs only in tests that run alone.
bool StopClassRegistry() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, L"RpcSs", SERVICE_STOP | SERVICE_QUERY_STATUS);
    bool stopped = false;
    if (service) {
        SERVICE_STATUS status{};
        if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) QueryServiceStatus(service, &status);
        // A bound against a service that never stops, not a timing assumption.
        for (int i = 0; i < 500 && status.dwCurrentState != SERVICE_STOPPED; ++i) {
            Sleep(10);
            if (!QueryServiceStatus(service, &status)) break;
        }
        stopped = status.dwCurrentState == SERVICE_STOPPED;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return stopped;
}

}  // namespace

LocalServerRegistration::LocalServerRegistration() {
    ok_ = StopClassRegistry() && excel_standin::Register() == ERROR_SUCCESS &&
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
