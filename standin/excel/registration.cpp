#include "registration.h"

#include <string>

#include "ole_embedding.h"

namespace excel_standin {
namespace {

std::wstring GuidText(const GUID& guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// Whether the key's default value already reads value: test processes share
// the prefix, so a registration that is in place is only read, never written
// again while other processes read it.
bool HasDefault(const std::wstring& key, const std::wstring& value) {
    wchar_t text[128] = {};
    DWORD bytes = sizeof text - sizeof(wchar_t);
    DWORD type = 0;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    const LONG result = RegQueryValueExW(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
    RegCloseKey(handle);
    return result == ERROR_SUCCESS && type == REG_SZ && value == text;
}

LONG SetDefault(const std::wstring& key, const std::wstring& value) {
    if (HasDefault(key, value)) return ERROR_SUCCESS;
    HKEY handle = nullptr;
    LONG result = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr);
    if (result != ERROR_SUCCESS) return result;
    result = RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    return result;
}

struct Entry {
    std::wstring key;
    std::wstring value;
};

std::vector<Entry> Entries() {
    const std::wstring application = GuidText(CLSID_ExcelApplication);
    const std::wstring sheet = GuidText(CLSID_ExcelWorksheet);
    return {
        {L"Excel.Application", L"Microsoft Excel Application"},
        {L"Excel.Application\\CLSID", application},
        {L"Excel.Application.11", L"Microsoft Excel Application"},
        {L"Excel.Application.11\\CLSID", application},
        {L"Excel.Sheet", L"Microsoft Excel Worksheet"},
        {L"Excel.Sheet\\CLSID", sheet},
        {L"Excel.Sheet\\CurVer", L"Excel.Sheet.8"},
        {L"Excel.Sheet.8", L"Microsoft Excel Worksheet"},
        {L"Excel.Sheet.8\\CLSID", sheet},
        {L"CLSID\\" + application, L"Microsoft Excel Application"},
        {L"CLSID\\" + application + L"\\ProgID", L"Excel.Application.11"},
        {L"CLSID\\" + application + L"\\VersionIndependentProgID", L"Excel.Application"},
        {L"CLSID\\" + sheet, L"Microsoft Excel Worksheet"},
        {L"CLSID\\" + sheet + L"\\ProgID", L"Excel.Sheet.8"},
        {L"CLSID\\" + sheet + L"\\VersionIndependentProgID", L"Excel.Sheet"},
    };
}

}  // namespace

LONG Register(const wchar_t* cur_ver) {
    for (const Entry& entry : Entries()) {
        const LONG result = SetDefault(entry.key, entry.value);
        if (result != ERROR_SUCCESS) return result;
    }
    return SetCurVer(cur_ver);
}

LONG SetCurVer(const wchar_t* cur_ver) {
    if (!cur_ver) {
        const LONG result = RegDeleteKeyW(HKEY_CLASSES_ROOT, L"Excel.Application\\CurVer");
        return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
    }
    return SetDefault(L"Excel.Application\\CurVer", cur_ver);
}

LONG Unregister() {
    const std::wstring application = GuidText(CLSID_ExcelApplication);
    const std::wstring sheet = GuidText(CLSID_ExcelWorksheet);
    for (const std::wstring& key : {std::wstring(L"Excel.Application"), std::wstring(L"Excel.Application.11"),
                                    std::wstring(L"Excel.Sheet"), std::wstring(L"Excel.Sheet.8"),
                                    L"CLSID\\" + application, L"CLSID\\" + sheet}) {
        const LONG result = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return result;
    }
    return ERROR_SUCCESS;
}

LONG RegisterLocalServer(const std::wstring& server_exe, const std::wstring& handler_dll) {
    const std::wstring application = L"CLSID\\" + GuidText(CLSID_ExcelApplication);
    const std::wstring sheet = L"CLSID\\" + GuidText(CLSID_ExcelWorksheet);
    const std::wstring command = L"\"" + server_exe + L"\"";
    for (const Entry& entry : {Entry{application + L"\\LocalServer32", command}, Entry{sheet + L"\\LocalServer32", command},
                               Entry{sheet + L"\\InprocHandler32", handler_dll}}) {
        const LONG result = SetDefault(entry.key, entry.value);
        if (result != ERROR_SUCCESS) return result;
    }
    return ERROR_SUCCESS;
}

LONG UnregisterLocalServer() {
    const std::wstring application = L"CLSID\\" + GuidText(CLSID_ExcelApplication);
    const std::wstring sheet = L"CLSID\\" + GuidText(CLSID_ExcelWorksheet);
    for (const std::wstring& key :
         {application + L"\\LocalServer32", sheet + L"\\LocalServer32", sheet + L"\\InprocHandler32"}) {
        const LONG result = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) return result;
    }
    return ERROR_SUCCESS;
}

}  // namespace excel_standin
