// Column widths and row heights in Excel's units, fitting them to the cells,
// the clipboard of Copy and PasteSpecial, recalculating a range, and the alert
// Excel asks before a sheet goes.
#pragma once
#include "dispatch_object.h"
#include "objects.h"

namespace excel_standin {

// ColumnWidth (characters) and RowHeight (points) of one column or row.
double ColumnWidthOf(const SheetModel& sheet, long col);
double RowHeightOf(const SheetModel& sheet, long row);
// Range.Width and Range.Height of the first area, in points.
platform::Variant RangeWidth(const RangeRef& range);
platform::Variant RangeHeight(const RangeRef& range);
// Range.AutoFit: the columns (or rows) of the range fitted to their cells;
// a range that is neither columns nor rows fails, as in Excel.
platform::Variant AutoFitRange(const RangeRef& range);
// Whole columns (or rows) were deleted: the sizes behind them move with their cells.
void ShiftLineSizes(SheetModel& sheet, const Rect& deleted, bool columns);
// Range.Copy(Destination): onto the clipboard, or straight to Destination.
platform::Variant CopyRange(const RangeRef& source, const Call& call);
// Range.PasteSpecial(Paste, Operation, SkipBlanks, Transpose) of the clipboard.
platform::Variant PasteSpecialRange(const RangeRef& destination, const Call& call);
// Range.Calculate: the formulas of the range are evaluated now and keep their values.
platform::Variant CalculateRange(const RangeRef& range);
// The confirmation Excel asks before it deletes a sheet while DisplayAlerts
// is True; true when the deletion goes on.
bool ConfirmSheetDeletion(ApplicationModel& app);

}  // namespace excel_standin
