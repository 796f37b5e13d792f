// The text a cell shows (Range.Text), made from its value and number format.
//
// Kept simple on purpose:
// - General: integers up to 11 digits as they are; other numbers with up to
//   10 significant digits, trailing zeros dropped; scientific (1.23457E+11)
//   beyond 1e11 or below 1e-9.
// - Numeric formats (first section; a second section for negatives): digit
//   placeholders 0 and #, a decimal point, a thousands comma, %, E+ (##0 gives
//   engineering exponents), 0/0 fractions (denominator up to 9), and literal
//   text around them ($, quoted text, \x). "@" shows the value as General.
// - Date formats: d dd ddd dddd m mm mmm mmmm yy yyyy h hh mm (minutes after
//   h) ss AM/PM, with any separators.
// - Texts show as they are, booleans as TRUE/FALSE, errors as #N/A and so on.
// No column-width effects (no ####).
#pragma once
#include <string>
#include <string_view>

#include "cell_value.h"

namespace excel_standin {

std::wstring DisplayText(const CellValue& value, std::wstring_view number_format);
std::wstring GeneralNumberText(double value);
bool IsDateFormat(std::wstring_view number_format);
bool IsCurrencyFormat(std::wstring_view number_format);

}  // namespace excel_standin
