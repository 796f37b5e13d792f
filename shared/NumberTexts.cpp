#include "NumberTexts.h"

#include <algorithm>

#include "ExcelObjects.h"

bool XL__text_groups_digits(std::wstring_view text) {
    wchar_t separator[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) != 0 && separator[0] != L'\0' &&
        text.find(separator) != std::wstring_view::npos)
        return true;
    // Characters that group digits in one locale or another.
    constexpr std::wstring_view kGrouping = L" \u00A0\u202F'";
    const auto is_digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    const auto first_digit = std::find_if(text.begin(), text.end(), is_digit);
    const auto past_last_digit = std::find_if(text.rbegin(), text.rend(), is_digit).base();
    return first_digit < past_last_digit &&
           std::find_first_of(first_digit, past_last_digit, kGrouping.begin(), kGrouping.end()) != past_last_digit;
}

bool XL__value_to_number(const VARIANT& value, double* number) {
    if (value.vt == VT_BSTR && value.bstrVal &&
        XL__text_groups_digits(std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal))))
        return false;
    platform::Variant converted;
    if (XL__change_type(converted, value, VT_R8) != S_OK) return false;
    *number = converted.dblVal;
    return true;
}
