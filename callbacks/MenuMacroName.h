// Names of the add-in's menu macros: "QVMenuCallback" and the slot number.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/bstr.h"

platform::Bstr XL__menu_macro_name(std::int32_t number);

// Whether name is exactly the macro name of one of the pool's slots (0 to 199,
// no leading zeros): the mark of a menu item that carries a host callback.
bool XL__is_menu_macro_name(std::wstring_view name) noexcept;
