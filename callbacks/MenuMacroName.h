// Names of the add-in's menu macros: "QVMenuCallback" and the slot number.
#pragma once
#include <cstdint>

#include "platform/bstr.h"

platform::Bstr XL__menu_macro_name(std::int32_t number);
