// The stand-in Excel's state in the test process: the call log, the running
// application, private instances, and what the add-in was given.
#pragma once
#include "platform/win.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "call_log.h"
#include "excel_model.h"

namespace excel_standin {

// The add-in "qv.xla" as the stand-in plays it.
struct AddinState {
    platform::ComPtr<IDispatch> event_sink;          // from "QVSetEventSink"
    platform::ComPtr<IDispatch> function_interface;  // from "QVSetFunctionInterface"
    int event_sink_sets = 0;                         // runs of "QVSetEventSink"
    int function_interface_sets = 0;                 // runs of "QVSetFunctionInterface"
    std::vector<std::wstring> import_xs_paths;       // arguments of "IMPORT_XS"
    // What "IMPORT_XS" leaves in the workbook it imports into (the active
    // one). By default it reads the host's XS test file (see workbook_files.h).
    std::function<void(WorkbookModel& book, const std::wstring& path)> import_xs;
    std::vector<std::wstring> macros_run;            // every macro name given to Run, in order
};

struct StandinState {
    CallLog log;
    // The running Excel: embedded workbooks (CLSID_Worksheet) live here.
    std::shared_ptr<ApplicationModel> application = std::make_shared<ApplicationModel>();
    // Instances made by CoCreateInstance("Excel.Application"), in order.
    std::vector<std::shared_ptr<ApplicationModel>> private_instances;
    AddinState addin;
    // Let go of every object of the test's code that the stand-in holds.
    void ReleaseClientObjects() noexcept;
};

StandinState& World();

}  // namespace excel_standin
