// Interface 7: the active cell, asked of the session workbook's window, and moving it.
#include "CellAccess.h"
#include "SPRDCell.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"

using platform::Dispatch;

namespace {

// Workbook.Windows(1).ActiveCell of the session's workbook, not the
// application's, which follows whichever workbook the user made active;
// E_POINTER when the window has none.
Dispatch ActiveCellOf(XLContext* ctx) { return XL__get_object(XL__session_window(ctx).get(), xl::kActiveCell); }

// Row, then the host column, each read from a fresh ActiveCell.
void WriteActiveRowAndColumn(XLContext* ctx, int* row, int* col) {
    *row = platform::Get(ActiveCellOf(ctx).get(), xl::kRow).as_long();
    *col = platform::Get(ActiveCellOf(ctx).get(), xl::kColumn).as_long() - 1;
}

}  // namespace

int XL_ask_active_cell(XLContext* ctx, int* sheet, int* row, int* col) {
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), 0) {
        const Dispatch active = XL__active_sheet(ctx);
        *sheet = platform::Get(active.get(), xl::kIndex).as_long();
        WriteActiveRowAndColumn(ctx, row, col);
        return 1;
    } XL_END_ENTRY;
}

void XL_ask_current_cell(XLContext* ctx, int* row, int* col) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDCell)) {
        WriteActiveRowAndColumn(ctx, row, col);
    } XL_END_ENTRY;
}

void XL_set_active_cell(XLContext* ctx, int row, int col, int scroll) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDCell)) {
        const Dispatch sheet = XL__active_sheet(ctx);
        const Dispatch cell = XL__sheet_cell(sheet.get(), row, col);
        platform::Call(cell.get(), xl::kSelect);
        platform::Call(cell.get(), xl::kActivate);
        if (scroll != 1) return;
        const Dispatch application = XL__get_object(sheet.get(), xl::kApplication);
        platform::Put(XL__get_object(application.get(), xl::kActiveWindow).get(), xl::kScrollRow, row);
        platform::Put(XL__get_object(application.get(), xl::kActiveWindow).get(), xl::kScrollColumn, col + 1);
    } XL_END_ENTRY;
}
