// Helpers of the session start.
#pragma once
#include "platform/dispatch_call.h"

// Protects again, for the user interface only, every worksheet whose contents
// are protected, with Excel's alerts off meanwhile.
void XL__reprotect_sheets(const platform::Dispatch& workbook);

// Re-protects the sheets as above and points the workbook's links to a
// "qv.xla" in some folder at the add-in's bare name. A COM error ends the
// repair with a line in the host's log; the caller goes on. With
// each_link_guarded, a failing link change is logged on its own and the
// other links are still changed.
void XL__repair_workbook_links(const platform::Dispatch& workbook, bool each_link_guarded);

class XLContext;

// What XL_quit does for a session: leaves the modal loop when asked to,
// removes the host's menu-bar controls and closes a session whose loop never
// ran. A failed start asks it not to leave the loop, which is not its own.
// Catches everything.
void XL__quit_session(XLContext* ctx, bool exit_loop) noexcept;
