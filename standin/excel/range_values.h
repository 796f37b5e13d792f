// Reading and writing cells the way Range does: what a put of a VARIANT
// makes of a cell, and what Value, Value2 and Formula hand out.
#pragma once
#include "platform/win.h"

#include <string>

#include "platform/variant.h"
#include "objects.h"

namespace excel_standin {

// Value: numbers formatted as dates come out as VT_DATE, as currency VT_CY.
platform::Variant CellValueVariant(const RangeRef& range, long row, long col, bool raw /* Value2 */);
// Formula: the formula, or the constant as text ("" for an empty cell).
std::wstring CellFormulaText(const RangeRef& range, long row, long col);
// A put of Value or Formula into one cell. Texts are parsed as Excel parses
// what is typed: "=..." a formula (refused when it does not parse), numbers,
// TRUE/FALSE, error texts; a cell formatted "@" keeps the text. VT_DATE and
// VT_CY also give the cell a date or currency format when it has General.
void PutCell(const RangeRef& range, long row, long col, const VARIANT& value);
// Raises Excel's failure when a locked cell of a protected sheet would change.
void CheckWritable(const RangeRef& range, const Rect& area);
// Raises Excel's failure (with `message`) when the area holds part of an
// array formula: a cell of an array that reaches outside the area. Arrays
// that lie wholly inside the area may be replaced.
void CheckWholeArrays(const RangeRef& range, const Rect& area, const wchar_t* message);

}  // namespace excel_standin
