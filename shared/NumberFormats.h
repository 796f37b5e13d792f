// Number formats (module SPRDUtil): the host names a format by a code and a
// count of decimal digits, Excel keeps a format text in its local conventions
// (Application.International).
#pragma once
#include <cstddef>
#include <cstdint>

#include "session/XLContext.h"
#include "platform/bstr.h"
#include "platform/win.h"

// The host's number-format codes. Any other code (0, 23, negative, 25 and
// above) stands for the General format.
enum XL_number_format_code : std::int32_t {
    XL_number_format_scientific = 1,      // ##0.00E+0
    XL_number_format_fixed = 2,           // 0.00
    XL_number_format_general = 3,
    XL_number_format_currency = 4,        // $#,##0.00, whatever the digits
    XL_number_format_thousands = 5,       // #,##0.00
    XL_number_format_general_h = 6,       // General, selected by the letter h
    XL_number_format_integer = 7,         // 0
    XL_number_format_dd_mmm_yy = 8,
    XL_number_format_dd_mmm = 9,
    XL_number_format_mmm_yy = 10,
    XL_number_format_short_date = 11,     // day, month and year in the local order
    XL_number_format_general_i = 12,      // General, selected by the letter i
    XL_number_format_hh_mm_ss = 13,
    XL_number_format_percent = 14,        // 0.00%
    XL_number_format_general_x = 15,      // General, selected by the letter x
    XL_number_format_yy_mm_dd = 16,
    XL_number_format_dd_mm_yy_dotted = 17,
    XL_number_format_hh_mm = 18,
    XL_number_format_fraction = 19,       // 0/0
    XL_number_format_currency_20 = 20,    // as the currency format
    XL_number_format_currency_21 = 21,    // as the currency format
    XL_number_format_yyyy_mm_dd = 22,
    XL_number_format_without_zero = 24,   // what a format text without a 0 parses as
};

// The block XL__build_number_format hands out: 100 bytes, 50 wide characters
// with the terminating NUL.
inline constexpr std::size_t kNumberFormatBlockBytes = 100;
inline constexpr std::size_t kNumberFormatBlockChars = kNumberFormatBlockBytes / sizeof(wchar_t);

// Composes the format text for a code and a digit count (0 to 15 zeros; a
// negative count gives 15) from the application's International settings.
// *out receives a new block from g_hostAlloc before anything is read, and holds
// a terminated text from then on; the caller frees it with g_hostFree. A text
// longer than the block is cut to fit. A COM error of a read propagates.
void XL__build_number_format_for(IDispatch* application, int code, int digits, wchar_t** out);

// Classifies a format text by the application's local General name, currency
// symbol and decimal separator: writes the code and the digit count.
void XL__parse_number_format_for(IDispatch* application, platform::Bstr text, int* code, int* digits);

// The same for a session: they take the session's application (its workbook's
// Application) and call the functions above.
void XL__build_number_format(XLContext* ctx, int code, int digits, wchar_t** out);
void XL__parse_number_format(XLContext* ctx, platform::Bstr text, int* code, int* digits);
