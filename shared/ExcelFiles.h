// Excel's members for workbook files (open, save, copy, links, names), and
// opening a workbook file.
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
