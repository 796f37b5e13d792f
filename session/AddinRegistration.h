// Finding the add-in workbook and making Excel open it whenever it starts.
#pragma once
#include <string>

// Session-start codes of the registration (negated for the host).
inline constexpr int XL_start_excel_not_registered = 1430002;
inline constexpr int XL_start_addin_missing = 1430003;
inline constexpr int XL_start_com_failed = 1430008;
inline constexpr int XL_start_options_key_failed = 1430009;
inline constexpr int XL_start_open_value_failed = 1430010;
inline constexpr int XL_start_unknown_excel_version = 1430015;

// 0 with the add-in's full path, or 1430003 with the last path tried.
int XL__find_addin_path(std::wstring& path);

// Once per process: initialises COM, registers the type library and enters
// the add-in in Excel's OPEN values. 0 or a session-start code.
int XL__register_addin();

// Whether the registration has succeeded in this process.
bool XL__excel_setup_done();
