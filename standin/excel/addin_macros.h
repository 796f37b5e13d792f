// The add-in "qv.xla" as the stand-in plays it: the macros Application.Run
// reaches, and the menu macros a control's OnAction names.
#pragma once
#include "platform/win.h"

#include <string>
#include <vector>

#include "platform/variant.h"
#include "excel_model.h"

namespace excel_standin {

// Runs a macro by name with its arguments. "QVSetEventSink" and
// "QVSetFunctionInterface" keep the object given (release it for a null or
// empty argument), "IMPORT_XS" records its path and fills the active
// workbook, "QVMenuCallback<n>" calls ButtonClicked(n) by name on the kept
// event sink. Any other name, or any macro while the add-in is not loaded,
// raises Excel's "The macro '...' cannot be found." (0x800A03EC).
platform::Variant RunAddinMacro(ApplicationModel& app, const std::wstring& name, const std::vector<VARIANT>& args);

// The macro part of a name such as 'qv.xla'!QVMenuCallback3.
std::wstring MacroName(const std::wstring& qualified);

}  // namespace excel_standin
