// How the sheet entries pass booleans and sizes to Excel and read sizes back.
#pragma once
#include <optional>

#include "platform/variant.h"

// A boolean as a 16-bit integer: -1 for True, 0 for False.
platform::Variant XL__flag(bool value);

// A value read from Excel as a 32-bit integer by the OLE Automation conversion
// (nearest integer, halves to even); a failed conversion raises its COM error.
long XL__ole_integer(const platform::Variant& value);

// trunc(value): toward zero, as a 32-bit integer; nothing for a NaN, an
// infinity or a value beyond the 32-bit range, which no size may become.
std::optional<int> XL__truncate(double value);
