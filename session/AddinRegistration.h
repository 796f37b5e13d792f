// Finding the add-in workbook and making Excel open it whenever it starts.
#pragma once
#include <string>

#include "shared/FileLocations.h"

// Session-start codes of the registration (negated for the host).
inline constexpr int XL_start_excel_not_registered = 1430002;
inline constexpr int XL_start_com_failed = 1430008;
inline constexpr int XL_start_options_key_failed = 1430009;
inline constexpr int XL_start_open_value_failed = 1430010;
inline constexpr int XL_start_unknown_excel_version = 1430015;

// Once per process: initialises COM, registers the type library and enters
// the add-in in Excel's OPEN values. 0 or a session-start code.
int XL__register_addin();

// Whether the registration has succeeded in this process.
bool XL__excel_setup_done();
