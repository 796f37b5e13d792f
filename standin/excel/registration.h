// The stand-in's registration in the Wine prefix, under HKEY_CLASSES_ROOT:
// the ProgIDs "Excel.Application" and "Excel.Sheet" with their class ids,
// the version keys, and Excel.Application\CurVer. No server path is
// registered unless asked for: by default the class objects are served by
// the test process itself (excel_standin::Server).
#pragma once
#include "platform/win.h"

#include <string>

namespace excel_standin {

// {00024500-0000-0000-C000-000000000046}
inline constexpr CLSID CLSID_ExcelApplication = {0x00024500, 0x0000, 0x0000,
                                                 {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The CurVer of the Excel version the flavour's host runs with.
#ifdef SHEETLNK_LEGACY
inline constexpr wchar_t kFlavourCurVer[] = L"Excel.Application.10";
#else
inline constexpr wchar_t kFlavourCurVer[] = L"Excel.Application.11";
#endif

// Writes the keys; cur_ver is the default value of Excel.Application\CurVer.
// Keys that already hold their value are only read, so that processes that
// share the prefix can all register at once. Returns the first failing
// registry result, or ERROR_SUCCESS.
LONG Register(const wchar_t* cur_ver = kFlavourCurVer);
// Sets Excel.Application\CurVer's default value; null deletes the CurVer key.
LONG SetCurVer(const wchar_t* cur_ver);
// Removes every key Register writes.
LONG Unregister();

// Excel in a process of its own, as Excel registers itself: both classes
// served by the executable under LocalServer32, "Excel.Sheet" with the
// in-process handler beside it (InprocHandler32). Undone by
// UnregisterLocalServer (Unregister removes it too).
LONG RegisterLocalServer(const std::wstring& server_exe, const std::wstring& handler_dll);
LONG UnregisterLocalServer();

}  // namespace excel_standin
