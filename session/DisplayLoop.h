// The host's spreadsheet loop as the sessions run it.
#pragma once

class XLContext;

// Shows the session's workbook (context: the session's XLContext).
void XL__spreadsheet_loop_callback(void* context);

// Leaves the spreadsheet loop on a session's behalf (XLExitLoop): when the
// innermost spreadsheet loop is the session's own, or when no session runs
// one. A loop that another session runs is never ended here.
void XL__exit_loop_for(const XLContext* ctx);
