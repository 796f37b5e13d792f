// The layout of a part's spreadsheet storage: a compound file whose
// sub-storage "Sheet" holds the workbook as an embedded OLE object. The
// session keeps its workbook there, and the conversion entries write it.
#pragma once
#include "platform/win.h"

inline constexpr DWORD XL_storage_create_mode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;  // 0x1012
inline constexpr DWORD XL_storage_open_mode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;                  // 0x12
inline constexpr wchar_t XL_sheet_storage_name[] = L"Sheet";
