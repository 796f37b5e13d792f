#include "MenuMacroName.h"

#include <cwchar>

platform::Bstr XL__menu_macro_name(std::int32_t number) {
    wchar_t name[64];
    std::swprintf(name, 64, L"QVMenuCallback%d", static_cast<int>(number));
    return platform::Bstr(name);
}
