// Reading a series formula, =SERIES(name,x values,values,plot order), by its
// arguments: quoted sheet names, quoted texts, literal arrays and unions in
// parentheses may hold "," and "!" of their own.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The arguments between the formula's outer parentheses, split at the commas
// that stand outside quotes, parentheses and braces; none when the formula
// has no complete argument list.
std::vector<std::wstring_view> XL__series_formula_arguments(std::wstring_view formula);

// The range text of a reference argument without its sheet: Sheet1!$B$2:$B$10
// gives $B$2:$B$10, a union (Sheet1!$B$2:$B$4,Sheet1!$B$6:$B$9) gives
// $B$2:$B$4,$B$6:$B$9. An argument that is no reference (empty, a literal
// array, a quoted text) gives the empty text.
std::wstring XL__series_argument_range_text(std::wstring_view argument);
