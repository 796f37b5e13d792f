#include "SheetArguments.h"

#include <cmath>

#include "shared/ExcelObjects.h"

platform::Variant XL__flag(bool value) {
    platform::Variant flag;
    flag.vt = VT_I2;
    flag.iVal = value ? -1 : 0;
    return flag;
}

long XL__ole_integer(const platform::Variant& value) {
    platform::Variant converted;
    platform::ThrowIfFailed(XL__change_type(converted, value, VT_I4));
    return converted.lVal;
}

std::optional<int> XL__truncate(double value) {
    const double whole = std::trunc(value);
    if (!std::isfinite(whole) || whole < -2147483648.0 || whole > 2147483647.0) return std::nullopt;
    return static_cast<int>(whole);
}
