// Child processes of the test world (Excel's main window, Excel in a process
// of its own, system tools that a test runs). Wine can refuse a process or
// end it at its start, before any of the program's code ran: such a start
// is made once more, and said on standard error with its error code; a
// second such failure, and any failure after the child's code ran, stands.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace excel_standin {

// What one attempt to start a child gave.
struct ChildStart {
    bool started = false;
    // The attempt failed before any of the child's own code ran.
    bool never_ran = false;
    // The attempt's error code (GetLastError, an exit code or an HRESULT).
    DWORD error = 0;
};

// Makes the attempt; an attempt that failed before the child's code ran is
// said ("<what> could not be started (error <code>); starting it once more")
// and made once more. Returns the last attempt's result.
ChildStart StartChild(const std::wstring& what, const std::function<ChildStart()>& attempt);

// CreateProcessW (no inheritance, default environment and folder), or what a
// test put in its place with SetProcessCreatorForTesting.
BOOL CreateChildProcess(std::wstring& command, PROCESS_INFORMATION* info);
using ProcessCreator = std::function<BOOL(std::wstring& command, PROCESS_INFORMATION* info)>;
// Replaces CreateProcessW for the child starts of this process; an empty
// function puts it back.
void SetProcessCreatorForTesting(ProcessCreator creator);

// Starts a program and waits up to bound_ms for it to end, with the retry
// above for a start refused before the program ran; the program's exit code
// goes to *exit_code. False when it was not started or did not end in time
// (*error then says why: GetLastError, or WAIT_TIMEOUT).
bool RunChildProcess(const std::wstring& what, std::wstring command, DWORD bound_ms, DWORD* exit_code, DWORD* error);

// A sign that a child's code ran, for a child that someone else starts (COM
// starts Excel's local server): a named event that the parent holds and the
// child sets first thing. The name is one per prefix, so only tests that run
// alone use it.
class StartMark {
public:
    explicit StartMark(const wchar_t* name) : event_(CreateEventW(nullptr, TRUE, FALSE, name)) {}
    ~StartMark() {
        if (event_) CloseHandle(event_);
    }
    StartMark(const StartMark&) = delete;
    StartMark& operator=(const StartMark&) = delete;
    // Forgets earlier starts; before each attempt.
    void Reset() const {
        if (event_) ResetEvent(event_);
    }
    // Whether a child set the mark since the last Reset. Without the event
    // nothing can be told, and the child counts as having run.
    bool ChildRan() const { return !event_ || WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }

private:
    HANDLE event_;
};
// In the child: sets the mark of that name when a parent holds it.
void SetStartMark(const wchar_t* name);

// The mark excel_server.exe sets as it starts.
inline constexpr wchar_t kServerStartMark[] = L"sheetlnk-standin-excel-server-started";

}  // namespace excel_standin
