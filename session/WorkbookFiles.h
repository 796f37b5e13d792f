// Moving whole worksheets between the session's workbook and workbook files.
#pragma once
#include "platform/dispatch_call.h"

namespace xl::file {

// DISPIDs of the Excel members the workbook file entries call.
inline constexpr DISPID kSaveCopyAs = 0xaf;
inline constexpr DISPID kHasFormula = 0x10b;
inline constexpr DISPID kNames = 0x1ba;
inline constexpr DISPID kCopy = 0x227;
inline constexpr DISPID kMove = 0x27d;
inline constexpr DISPID kOpen = 0x2aa;
inline constexpr DISPID kChangeLink = 0x322;
inline constexpr DISPID kLinkSources = 0x328;
inline constexpr DISPID kRefersTo = 0x3aa;
inline constexpr DISPID kPasteSpecial = 0x788;

inline constexpr long kWorkbookNormal = -4143;        // xlWorkbookNormal
inline constexpr long kCSV = 6;                       // xlCSV
inline constexpr long kCurrentPlatformText = -4158;  // xlCurrentPlatformText
inline constexpr long kNoChange = 1;                  // xlNoChange
inline constexpr long kPasteAll = -4104;              // xlPasteAll
inline constexpr long kPasteOperationNone = -4142;   // xlPasteSpecialOperationNone
inline constexpr long kLinkTypeExcelLinks = 1;        // xlLinkTypeExcelLinks

}  // namespace xl::file

// Application.Workbooks.Open of a workbook file, every argument but the
// file name missing; the opened workbook.
platform::Dispatch XL__open_workbook_file(IDispatch* application, const platform::Variant& path);

class XLContext;

// XL_merge_workbook with the file's path as Excel gets it: the part merge
// hands over its temporary file's wide path, which no code page may spoil.
int XL__merge_workbook_file(XLContext* ctx, const platform::Variant& path, int row_offset, int col_offset);

// The FileFormat that Workbook.SaveAs gets for a host export format code.
long XL__export_file_format(int format_code);
