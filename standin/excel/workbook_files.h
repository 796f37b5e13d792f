// What the stand-in Excel does with workbook files and whole sheets beyond a
// single object: the clipboard of Range.Copy and Range.PasteSpecial,
// Worksheets.Move between workbooks, and SaveAs in the file formats Excel
// writes (its own workbook format for the Excel formats, comma-separated and
// tab-separated text of the active sheet for xlCSV and the text formats).
#pragma once
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "dispatch_object.h"
#include "objects.h"

namespace excel_standin {

// The clipboard: one for every Excel of the process, as the desktop has one.
struct ClipboardContent {
    Rect source;  // where the cells were copied from
    std::map<std::pair<long, long>, Cell> cells;  // by offset from the source's top-left
};
std::optional<ClipboardContent>& Clipboard();

// Range.Copy(Destination): to the clipboard, or straight into Destination.
platform::Variant CopyRange(const RangeRef& range, Call& call);
// Range.PasteSpecial(Paste, Operation, SkipBlanks, Transpose): the clipboard
// with its top-left cell on the range's.
platform::Variant PasteSpecial(const RangeRef& range, Call& call);
// A formula's relative references moved by rows and columns, as Excel adjusts
// a copied formula; a reference moved off the sheet becomes #REF!.
std::wstring ShiftFormula(const std::wstring& formula, long rows, long columns);

// Sheets.Move(Before, After) of the collection's sheets; into another
// workbook when Before or After is a sheet of it, into a new workbook when
// neither is given. A workbook left without sheets closes.
platform::Variant MoveSheets(const AppPtr& app, const BookPtr& book, const std::vector<SheetPtr>& sheets, Call& call);

// Workbook.SaveAs and SaveCopyAs: writes the file in the format given (VT
// missing: Excel's own workbook format); false when the file cannot be written.
// An unknown format raises as Excel does.
bool WriteInFormat(const std::wstring& path, const WorkbookModel& book, const VARIANT* file_format);

// The host's XS test file, as the add-in's "IMPORT_XS" reads it into a
// workbook: a first line "XS", then one line per cell, "row<TAB>column<TAB>value"
// (1-based; a value that reads as a number is a number, one starting with
// "=" a formula, anything else text). A missing file raises Excel's "File not
// found" (800A0035), another file "Invalid file format".
void ImportXsFile(WorkbookModel& book, const std::wstring& path);

}  // namespace excel_standin
