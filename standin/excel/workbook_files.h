// What the stand-in Excel does with workbook files and whole sheets beyond a
// single object: Worksheets.Move and Copy between workbooks, and SaveAs in the file formats Excel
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

// Sheets.Move(Before, After) of the collection's sheets, or Sheets.Copy with
// copy: into another workbook when Before or After is a sheet of it, into a
// new workbook when neither is given. A workbook left without sheets closes;
// a move that would leave it only hidden sheets is refused.
platform::Variant MoveSheets(const AppPtr& app, const BookPtr& book, const std::vector<SheetPtr>& sheets, Call& call,
                             bool copy = false);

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
