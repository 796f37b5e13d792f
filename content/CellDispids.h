// DISPIDs of the Excel members that only the cell formula, comment and
// format entries call.
#pragma once
#include "platform/win.h"

namespace xl::cells {

// Range: formulas and arrays.
inline constexpr DISPID kHasArray = 0x10a;
inline constexpr DISPID kHasFormula = 0x10b;
inline constexpr DISPID kCurrentArray = 0x1f5;
inline constexpr DISPID kFormulaArray = 0x24a;

// Range: comments.
inline constexpr DISPID kComment = 0x38e;
inline constexpr DISPID kAddComment = 0x56d;

// Range: formats.
inline constexpr DISPID kInterior = 0x81;
inline constexpr DISPID kOrientation = 0x86;
inline constexpr DISPID kHorizontalAlignment = 0x88;
inline constexpr DISPID kVerticalAlignment = 0x89;
inline constexpr DISPID kLocked = 0x10d;
inline constexpr DISPID kWrapText = 0x114;
inline constexpr DISPID kBorders = 0x1b3;

// Font, Interior and Border.
inline constexpr DISPID kPattern = 0x5f;
inline constexpr DISPID kBold = 0x60;
inline constexpr DISPID kColorIndex = 0x61;
inline constexpr DISPID kItalic = 0x65;
inline constexpr DISPID kStrikethrough = 0x69;
inline constexpr DISPID kUnderline = 0x6a;
inline constexpr DISPID kLineStyle = 0x77;

// Application.
inline constexpr DISPID kStandardFont = 0x39c;
inline constexpr DISPID kStandardFontSize = 0x39d;

}  // namespace xl::cells
