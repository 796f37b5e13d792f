// Where the files the DLL writes or opens lie: beside a given file, and the
// add-in workbook.
#pragma once
#include <string>

// The session-start code of a missing add-in (negated for the host).
inline constexpr int XL_start_addin_missing = 1430003;

// The folder of a file's path, for a file to be written beside it: the path
// is resolved first (a relative name, "\\part.prt" and "C:part.prt" name the
// folders the file system finds them in); a root keeps its separator.
std::wstring XL__folder_of(const std::wstring& path);

// A new, empty file with a unique "qvx" name in the folder (GetTempFileNameW).
// Empty when it cannot be made, also when the folder is longer than the
// MAX_PATH - 14 characters Windows takes (last error ERROR_FILENAME_EXCED_RANGE):
// the folder is measured here, as not every platform refuses it.
std::wstring XL__create_unique_file(const std::wstring& folder);

// 0 with the add-in's full path (beside the DLL, else in the folder named by
// KWIX_ROOT_DIR), or 1430003 with the last path tried.
int XL__find_addin_path(std::wstring& path);
