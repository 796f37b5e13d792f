// Helpers of the session start.
#pragma once
#include "platform/dispatch_call.h"

// Protects again, for the user interface only, every worksheet whose contents
// are protected, with Excel's alerts off meanwhile.
void XL__reprotect_sheets(const platform::Dispatch& workbook);
