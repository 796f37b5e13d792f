// Helpers of the session start.
#pragma once
#include "platform/dispatch_call.h"

// Protects again, for the user interface only, every worksheet whose contents
// are protected, with Excel's alerts off meanwhile.
void XL__reprotect_sheets(const platform::Dispatch& workbook);

class XLContext;

// What XL_quit does for a session: leaves the modal loop when asked to,
// removes the host's menu-bar controls and closes a session whose loop never
// ran. A failed start asks it not to leave the loop, which is not its own.
// Catches everything.
void XL__quit_session(XLContext* ctx, bool exit_loop) noexcept;
