// The part's spreadsheet storage: a compound file whose sub-storage "Sheet"
// holds the workbook as an embedded OLE object.
#pragma once
#include <string>

#include "XLContext.h"
#include "platform/win.h"

inline constexpr DWORD XL_storage_create_mode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;  // 0x1012
inline constexpr DWORD XL_storage_open_mode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;                  // 0x12
inline constexpr wchar_t XL_sheet_storage_name[] = L"Sheet";

// A new, empty, uniquely named file in the user's temporary folder (prefix
// "qvx"); empty when none could be made.
std::wstring XL__create_working_file();

// Interface 0, slot 9: writes the session's workbook as a new part file at the
// host's path for the session. 0 on success, 1 on any failure, in which case
// the part file is left as it was.
int XL_save_to_part(XLContext* ctx);

// The folder of a file's path, for a file to be written beside it: the path
// is resolved first (a relative name, "\\part.prt" and "C:part.prt" name the
// folders the file system finds them in); a root keeps its separator.
std::wstring XL__folder_of(const std::wstring& path);
