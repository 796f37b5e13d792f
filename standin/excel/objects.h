// Factories of the stand-in's automation objects. Each object kind lives in
// its own file; they meet only through these functions.
#pragma once
#include "platform/win.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/com_ptr.h"
#include "call_log.h"
#include "excel_model.h"

namespace excel_standin {

using platform::ComPtr;
using AppPtr = std::shared_ptr<ApplicationModel>;
using BookPtr = std::shared_ptr<WorkbookModel>;
using SheetPtr = std::shared_ptr<SheetModel>;

// What a Range object stands for. Rows and Columns give ranges whose Count
// and Item go by rows or by columns.
enum class RangeMode { Cells, Rows, Columns };
struct RangeRef {
    AppPtr app;
    BookPtr book;
    SheetPtr sheet;
    std::vector<Rect> areas;  // at least one
    RangeMode mode = RangeMode::Cells;
};

// The application's object; the same object while one lives.
ComPtr<IDispatch> ApplicationObject(const AppPtr& app);
ComPtr<IDispatch> WorkbooksObject(const AppPtr& app);
// The workbook's object, with its OLE side; the same object while one lives.
ComPtr<IDispatch> WorkbookObject(const AppPtr& app, const BookPtr& book);
// Sheets (every sheet) or Worksheets (worksheets only) of a workbook.
ComPtr<IDispatch> SheetsObject(const AppPtr& app, const BookPtr& book, bool worksheets_only);
// A worksheet or a chart sheet.
ComPtr<IDispatch> SheetObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet);
ComPtr<IDispatch> ChartSheetObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet);
ComPtr<IDispatch> RangeObject(RangeRef range);
// The range behind one of our Range objects.
std::optional<RangeRef> RangeOf(IDispatch* object);
ComPtr<IDispatch> AreasObject(const RangeRef& range);
ComPtr<IDispatch> FontObject(const RangeRef& range);
ComPtr<IDispatch> InteriorObject(const RangeRef& range);
ComPtr<IDispatch> BordersObject(const RangeRef& range);
ComPtr<IDispatch> CommentObject(const RangeRef& cell);
ComPtr<IDispatch> NamesObject(const AppPtr& app, const BookPtr& book);
ComPtr<IDispatch> WindowsObject(const AppPtr& app, const BookPtr& book);  // book null: all windows
ComPtr<IDispatch> WindowObject(const AppPtr& app, const BookPtr& book);
ComPtr<IDispatch> AddInsObject(const AppPtr& app);
ComPtr<IDispatch> CommandBarsObject(const AppPtr& app);
ComPtr<IDispatch> CommandBarObject(const AppPtr& app, const std::shared_ptr<CommandBarModel>& bar);

// The workbook whose window is active, or null.
BookPtr ActiveBook(const ApplicationModel& app);
// The active cell of the book's active sheet; Nothing unless that is a worksheet.
platform::Variant ActiveCellOfBook(const AppPtr& app, const BookPtr& book);
// The selection on the book's active sheet: a range on a worksheet, the sheet
// itself on a chart sheet, Nothing without a sheet.
platform::Variant SelectionOfBook(const AppPtr& app, const BookPtr& book);
// Activation, as Workbook.Activate does it.
void ActivateBook(ApplicationModel& app, const BookPtr& book);

}  // namespace excel_standin

#include "dispatch_object.h"

namespace excel_standin {

// Range(Cell1[, Cell2]) on a sheet: Cell1 an address, a defined name or a
// Range object; Cell2 an address or a Range object. A reference to another
// sheet is taken when `any_sheet` (Application.Range), refused otherwise.
RangeRef ResolveRange(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet, const Call& call,
                      bool any_sheet, const wchar_t* owner);
// Application.Run: the add-in's macros.
platform::Variant RunMacro(const AppPtr& app, const Call& call);
// Application.Quit.
void QuitApplication(ApplicationModel& app);

}  // namespace excel_standin
