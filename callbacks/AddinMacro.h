// Runs a macro of the host's add-in through Excel's Application.Run.
#pragma once
#include "platform/dispatch_call.h"

// Application.Run(macro, argument) with Arg2 to Arg30 missing. The macro's
// name is narrow ANSI text; the result is cleared unread. A failure raises ComError.
void XL__run_addin_macro(IDispatch* application, const char* macro, const VARIANT& argument);
