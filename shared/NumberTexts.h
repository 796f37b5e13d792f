// Values that Excel gives as numbers to the host, texts among them: a text
// counts as a number only when it says that number.
#pragma once
#include <string_view>

#include "platform/win.h"

// Whether a text groups its digits: it holds the user's group separator, or a
// space (ordinary, no-break, narrow no-break) or an apostrophe between two
// digits. The conversion to a number skips the user's separator, and with it
// an ordinary space where that separator is a no-break space, so such a text
// would become a number it does not say: 1,5 as 15 in English, 1.5 as 15 in
// German, the telephone number 06 12 34 56 78 as 612345678 in French.
bool XL__text_groups_digits(std::wstring_view text);

// The value as a double (VariantChangeType with flags 0; only S_OK counts).
// A text that groups its digits is no number. False leaves number alone.
bool XL__value_to_number(const VARIANT& value, double* number);
