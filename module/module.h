// The DLL's COM module object.
#pragma once
#include "platform/com_module.h"

extern platform::ComModule _Module;
