// Excel's main window: a top-level window of class "XLMAIN" owned by a
// process of its own (xlmain_window.exe beside the test), started on demand,
// so that the DLL can find it, and terminate the process when Excel does
// not go away after Quit.
#pragma once
#include "platform/win.h"

#include "excel_model.h"

namespace excel_standin {

// Starts the window process for the application; its Hwnd then answers the
// window. Raises std::runtime_error when the process cannot be started.
void StartMainWindow(ApplicationModel& app);
// Whether the window process of the application still runs.
bool MainWindowProcessRunning(const ApplicationModel& app);
// Ends the window process (if it still runs) and forgets it.
void StopMainWindow(ApplicationModel& app) noexcept;

}  // namespace excel_standin
