#include "FileLocations.h"

#include "hostapi/hostsys.h"
#include "module/module.h"
#include "platform/bstr.h"
#include "platform/win.h"

namespace {

constexpr wchar_t kAddinName[] = L"qv.xla";

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::wstring XL__folder_of(const std::wstring& given) {
    // Resolved first, as the file system will resolve it: "C:part.prt" lies in
    // drive C's current folder, which need not be the process's.
    std::wstring path = given;
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(given.c_str(), MAX_PATH, full.data(), nullptr);
    if (length >= MAX_PATH) {
        full.assign(length, L'\0');
        length = GetFullPathNameW(given.c_str(), length, full.data(), nullptr);
    }
    if (length > 0 && length < full.size()) path = full.substr(0, length);
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    // A file in a root folder ("C:\\part.prt", "\\part.prt"): the root itself,
    // separator kept; "C:" alone would name the drive's current directory.
    const bool root = slash == 0 || (slash == 2 && path[1] == L':');
    return path.substr(0, root ? slash + 1 : slash);
}

std::wstring XL__create_unique_file(const std::wstring& folder) {
    // The folder, a separator and "qvxXXXX.tmp" fill the buffer to its end.
    constexpr std::size_t kLongestFolder = MAX_PATH - 14;
    if (folder.size() > kLongestFolder) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return {};
    }
    wchar_t path[MAX_PATH] = {};
    if (GetTempFileNameW(folder.c_str(), L"qvx", 0, path) == 0) return {};
    return path;
}

int XL__find_addin_path(std::wstring& path) {
    wchar_t module_path[MAX_PATH] = {};
    GetModuleFileNameW(_Module.Instance(), module_path, MAX_PATH);
    std::wstring folder(module_path);
    folder.resize(folder.find_last_of(L'\\') == std::wstring::npos ? 0 : folder.find_last_of(L'\\'));

    path = folder + L"\\" + kAddinName;
    if (FileExists(path)) return 0;

    const char* root = ENV_translate_variable("KWIX_ROOT_DIR");
    path = platform::AnsiToWide(root ? root : "") + L"\\" + kAddinName;
    if (FileExists(path)) return 0;
    return XL_start_addin_missing;
}
