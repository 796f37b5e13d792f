#include "MenuMacroName.h"

#include <cwchar>

namespace {

constexpr std::wstring_view kPrefix = L"QVMenuCallback";
constexpr int kSlotCount = 200;

}  // namespace

platform::Bstr XL__menu_macro_name(std::int32_t number) {
    wchar_t name[64];
    std::swprintf(name, 64, L"QVMenuCallback%d", static_cast<int>(number));
    return platform::Bstr(name);
}

bool XL__is_menu_macro_name(std::wstring_view name) noexcept {
    if (name.substr(0, kPrefix.size()) != kPrefix) return false;
    const std::wstring_view digits = name.substr(kPrefix.size());
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits.front() == L'0')) return false;
    int number = 0;
    for (const wchar_t c : digits) {
        if (c < L'0' || c > L'9') return false;
        number = number * 10 + (c - L'0');
    }
    return number < kSlotCount;
}
