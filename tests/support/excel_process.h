// Excel in a process of its own: the stand-in registered as a local server
// (LocalServer32 and its in-process handler), and the waits on its process.
// Shared by the out-of-process test and the out-of-process benchmark.
#pragma once
#include <windows.h>

namespace testing_host {

// The stand-in registered as a local server for as long as this lives, from
// a clean registry of running class objects: no class object of a server
// that died before (which COM would hand out in place of a new server).
class LocalServerRegistration {
public:
    LocalServerRegistration();
    ~LocalServerRegistration();
    LocalServerRegistration(const LocalServerRegistration&) = delete;
    LocalServerRegistration& operator=(const LocalServerRegistration&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// The process that owns a window (Application.Hwnd); 0 when none.
DWORD ProcessOfWindow(long hwnd);

// Waits up to bound_ms for a process to end while serving the calls that
// come into this apartment meanwhile (Excel lets go of the session's objects
// as it ends), as the host's message loop does. True when it ended.
bool WaitServing(HANDLE process, DWORD bound_ms);

// Ends a process that this process started (through COM) and that did not
// end by itself: only the given id, never by name or window class.
void TerminateStartedProcess(DWORD process_id, DWORD bound_ms);

}  // namespace testing_host
