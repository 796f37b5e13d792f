#include "CellAccess.h"

#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"

using platform::Dispatch;

Dispatch XL__active_sheet(XLContext* ctx) { return XL__get_object(XL__session_workbook(ctx), xl::kActiveSheet); }

Dispatch XL__session_window(XLContext* ctx) { return XL__get_object(XL__session_workbook(ctx), xl::kWindows, 1); }

Dispatch XL__numbered_sheet(XLContext* ctx, int sheet) {
    const Dispatch sheets = XL__get_object(XL__session_workbook(ctx), xl::kSheets);
    return XL__get_object(sheets.get(), xl::kItem, sheet);
}

Dispatch XL__sheet_cell(IDispatch* sheet, int row, int col) {
    const Dispatch cells = XL__get_object(sheet, xl::kCells);
    return XL__get_object(cells.get(), xl::kItem, row, col + 1);
}

void XL__put_sheet_cell(IDispatch* sheet, int row, int col, const platform::Variant& value) {
    const Dispatch cells = XL__get_object(sheet, xl::kCells);
    platform::Put(cells.get(), xl::kItem, row, col + 1, value);
}
