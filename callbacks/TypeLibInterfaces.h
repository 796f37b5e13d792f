// The interfaces of the DLL's type library, as widl declares them. COM
// interfaces have no virtual destructor by design (objects go through
// Release), so that warning is off for these declarations only.
#pragma once
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#include "sheetlnk_idl.h"
#pragma GCC diagnostic pop
