// The callback that the host's spreadsheet loop is given.
#pragma once

// Shows the session's workbook (context: the session's XLContext).
void XL__spreadsheet_loop_callback(void* context);
