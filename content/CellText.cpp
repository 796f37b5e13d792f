#include "CellText.h"

#include <cwchar>
#include <string>
#include <utility>

#include "shared/ExcelObjects.h"
#include "shared/HostMemory.h"

char* XL__bstr_to_host_string(const platform::Bstr* text) {
    if (!text || !text->get()) return XL__copy_string(nullptr);
    const std::string narrow = platform::WideToAnsi(std::wstring_view(text->get(), std::wcslen(text->get())));
    return XL__copy_string(narrow.c_str());
}

platform::Bstr XL__value_to_bstr(const platform::Variant& value) {
    if (value.vt == VT_BSTR) {
        if (!value.bstrVal) return {};
        return platform::Bstr(std::wstring_view(value.bstrVal, std::wcslen(value.bstrVal)));
    }
    platform::Variant text;
    platform::ThrowIfFailed(XL__change_type(text, value, VT_BSTR));
    return platform::Bstr::Adopt(std::exchange(text.bstrVal, nullptr));
}
