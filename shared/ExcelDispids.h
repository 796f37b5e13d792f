// DISPIDs of the Excel object-model members the DLL calls by late binding.
#pragma once
#include "platform/win.h"

namespace xl {

inline constexpr DISPID kValue = 0x6;
inline constexpr DISPID kHasLegend = 0x35;
inline constexpr DISPID kHasTitle = 0x36;
inline constexpr DISPID kName = 0x6e;
inline constexpr DISPID kClear = 0x6f;
inline constexpr DISPID kDelete = 0x75;
inline constexpr DISPID kCount = 0x76;
inline constexpr DISPID kText = 0x8a;
inline constexpr DISPID kCaption = 0x8b;
inline constexpr DISPID kFont = 0x92;
inline constexpr DISPID kSelection = 0x93;
inline constexpr DISPID kApplication = 0x94;
inline constexpr DISPID kItem = 0xaa;
inline constexpr DISPID kAdd = 0xb5;
inline constexpr DISPID kNumberFormat = 0xc1;
inline constexpr DISPID kRange = 0xc5;
inline constexpr DISPID kSelect = 0xeb;
inline constexpr DISPID kAddress = 0xec;
inline constexpr DISPID kCells = 0xee;
inline constexpr DISPID kColumn = 0xf0;
inline constexpr DISPID kColumns = 0xf1;
inline constexpr DISPID kRow = 0x101;
inline constexpr DISPID kRows = 0x102;
inline constexpr DISPID kRun = 0x103;
inline constexpr DISPID kFormula = 0x105;
inline constexpr DISPID kClose = 0x115;
inline constexpr DISPID kSaveAs = 0x11c;
inline constexpr DISPID kProtectContents = 0x124;
inline constexpr DISPID kQuit = 0x12e;
inline constexpr DISPID kActivate = 0x130;
inline constexpr DISPID kActiveCell = 0x131;
inline constexpr DISPID kActiveSheet = 0x133;
inline constexpr DISPID kCalculateBeforeSave = 0x13b;
inline constexpr DISPID kCalculation = 0x13c;
inline constexpr DISPID kDisplayAlerts = 0x157;
inline constexpr DISPID kWorksheet = 0x15c;
inline constexpr DISPID kInternational = 0x16a;
inline constexpr DISPID kFind = 0x18e;
inline constexpr DISPID kUsedRange = 0x19c;
inline constexpr DISPID kIndex = 0x1e6;
inline constexpr DISPID kSheets = 0x1e5;
inline constexpr DISPID kWorksheets = 0x1ee;
inline constexpr DISPID kAreas = 0x238;
inline constexpr DISPID kWorkbooks = 0x23c;
inline constexpr DISPID kActiveWindow = 0x2f7;

// xlCalculationManual
inline constexpr long kCalculationManual = -4135;

// Display, loop and cells.
inline constexpr DISPID kSize = 0x68;
inline constexpr DISPID kWidth = 0x7a;
inline constexpr DISPID kHeight = 0x7b;
inline constexpr DISPID kProtect = 0x11a;
inline constexpr DISPID kUnprotect = 0x11d;
inline constexpr DISPID kInteractive = 0x169;
inline constexpr DISPID kStatusBar = 0x182;
inline constexpr DISPID kWindowState = 0x18c;
inline constexpr DISPID kWindows = 0x1ae;
inline constexpr DISPID kScrollColumn = 0x28e;
inline constexpr DISPID kScrollRow = 0x28f;

inline constexpr long kCalculationAutomatic = -4105;  // xlCalculationAutomatic
inline constexpr long kMinimized = -4140;             // xlMinimized
inline constexpr long kNormal = -4143;                // xlNormal
inline constexpr long kA1 = 1;                        // xlA1
inline constexpr long kNext = 1;                      // xlNext

// Ranges, worksheets, workbooks and defined names.
inline constexpr DISPID kBold = 0x60;
inline constexpr DISPID kItalic = 0x65;
inline constexpr DISPID kLineStyle = 0x77;
inline constexpr DISPID kAutoFit = 0xed;
inline constexpr DISPID kColumnWidth = 0xf2;
inline constexpr DISPID kLocked = 0x10d;
inline constexpr DISPID kRowHeight = 0x110;
inline constexpr DISPID kCalculate = 0x117;
inline constexpr DISPID kNames = 0x1ba;
inline constexpr DISPID kBorders = 0x1b3;
inline constexpr DISPID kCopy = 0x227;
inline constexpr DISPID kPasteSpecial = 0x788;
inline constexpr DISPID kNumberFormatLocal = 0x449;
inline constexpr DISPID kRefersToRange = 0x488;

inline constexpr long kLineStyleNone = -4142;        // xlLineStyleNone
inline constexpr long kPasteAll = -4104;             // xlPasteAll
inline constexpr long kPasteOperationNone = -4142;   // xlPasteSpecialOperationNone

}  // namespace xl
