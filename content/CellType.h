// What a cell query of interface 7 found (XL_cell_type).
#pragma once
#include "hostapi/host_records.h"

inline constexpr XL_cell_type XL_cell_empty = 0;
inline constexpr XL_cell_type XL_cell_number = 1;
inline constexpr XL_cell_type XL_cell_string = 2;
// Another kind of value, no comment, or a failure of the entry.
inline constexpr XL_cell_type XL_cell_other = 3;
inline constexpr XL_cell_type XL_cell_formula = 4;
// The displayed text of a constant that is not a number.
inline constexpr XL_cell_type XL_cell_text = 5;
