// How every entry of interface 7 reaches its cell: rows as Excel numbers them,
// host columns 0-based (Excel column = col + 1).
#pragma once
#include "session/XLContext.h"
#include "platform/dispatch_call.h"

// The workbook's active sheet, whatever kind of sheet it is.
platform::Dispatch XL__active_sheet(XLContext* ctx);
// The session workbook's own first window, Workbook.Windows(1): its active cell
// and selection stay the session's while the user works in another workbook.
platform::Dispatch XL__session_window(XLContext* ctx);
// Sheet number `sheet` (1-based) of the workbook's Sheets.
platform::Dispatch XL__numbered_sheet(XLContext* ctx, int sheet);
// The cell object: sheet.Cells.Item(row, col + 1).
platform::Dispatch XL__sheet_cell(IDispatch* sheet, int row, int col);
// Sets a cell's value without fetching the cell: sheet.Cells.Item(row, col + 1) = value.
void XL__put_sheet_cell(IDispatch* sheet, int row, int col, const platform::Variant& value);
