#include "AddinRegistration.h"

#include <cwchar>

#include "hostapi/hostsys.h"
#include "module/module.h"
#include "platform/bstr.h"
#include "platform/typelib.h"

namespace {

bool g_excelSetupDone = false;

// Closes a registry key when it goes.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() {
        if (key_) RegCloseKey(key_);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY get() const { return key_; }
    HKEY* put() { return &key_; }

private:
    HKEY key_ = nullptr;
};

// Reads a string value into a buffer of `capacity` characters. The current build
// accepts only string types, terminated within the buffer; the legacy build
// takes whatever bytes the value holds.
bool ReadString(HKEY key, const wchar_t* name, wchar_t* buffer, DWORD capacity) {
    DWORD type = 0;
    DWORD bytes = capacity * sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS)
        return false;
    const DWORD chars = bytes / sizeof(wchar_t);
#ifdef SHEETLNK_LEGACY
    buffer[chars < capacity ? chars : capacity - 1] = L'\0';
    return true;
#else
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return false;
    if (chars == 0 || buffer[chars - 1] != L'\0') return false;
    return true;
#endif
}

// Whether a value of that name exists at all, whatever its type or length.
bool ValueExists(HKEY key, const wchar_t* name) {
    return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// The text from the last backslash on, or nullptr when there is none.
const wchar_t* FromLastBackslash(const wchar_t* text) { return std::wcsrchr(text, L'\\'); }

// Chooses Excel's options key from the text after the last dot of CurVer.
// Returns 0, or the code that ends the registration.
int OptionsKeyFor(const wchar_t* version_suffix, std::wstring& key_path) {
    static const struct {
        const wchar_t* suffix;
        const char* log;
        const wchar_t* key;
    } known[] = {
        {L".8", "Excel 8.0 is installed on this machine\n", L"Software\\Microsoft\\Office\\8.0\\Excel\\Microsoft Excel"},
        {L".9", "Excel 9.0 is installed on this machine\n", L"Software\\Microsoft\\Office\\9.0\\Excel\\Options"},
        {L".10", "Excel 10.0 is installed on this machine\n", L"Software\\Microsoft\\Office\\10.0\\Excel\\Options"},
#ifndef SHEETLNK_LEGACY
        {L".11", "Excel 11.0 is installed on this machine\n", L"Software\\Microsoft\\Office\\11.0\\Excel\\Options"},
#endif
    };
    for (const auto& row : known) {
        if (std::wcscmp(version_suffix, row.suffix) == 0) {
            ERROR_lprintf(row.log);
            key_path = row.key;
            return 0;
        }
    }
#ifdef SHEETLNK_LEGACY
    return XL_start_unknown_excel_version;
#else
    wchar_t path[256];
    std::swprintf(path, std::size(path), L"Software\\Microsoft\\Office\\%ls.0\\Excel\\Options", version_suffix + 1);
    const std::string version = platform::WideToAnsi(std::wstring(version_suffix + 1) + L".0");
    ERROR_lprintf("Excel %s is installed on this machine\n", version.c_str());
    key_path = path;
    return 0;
#endif
}

}  // namespace

bool XL__excel_setup_done() { return g_excelSetupDone; }

int XL__register_addin() {
    if (g_excelSetupDone) return 0;
    if (FAILED(CoInitialize(nullptr))) return XL_start_com_failed;

    wchar_t module_path[MAX_PATH] = {};
    if (GetModuleFileNameW(_Module.Instance(), module_path, MAX_PATH) != 0)
        platform::RegisterTypeLibraryOf(module_path, nullptr);

    std::wstring addin_path;
    if (const int code = XL__find_addin_path(addin_path); code != 0) return code;
    const std::wstring command = L"/f \"" + addin_path + L"\"";

    wchar_t version[128] = {};
    {
        RegKey curver;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Excel.Application\\CurVer", 0, KEY_READ, curver.put()) != ERROR_SUCCESS) {
            ERROR_lprintf("Could not open Excel.Application\n");
            return XL_start_excel_not_registered;
        }
        if (!ReadString(curver.get(), nullptr, version, std::size(version))) return XL_start_options_key_failed;
    }
    const wchar_t* dot = std::wcsrchr(version, L'.');
    if (!dot) return XL_start_options_key_failed;

    std::wstring key_path;
    if (const int code = OptionsKeyFor(dot, key_path); code != 0) return code;

    RegKey options;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, options.put(), nullptr) != ERROR_SUCCESS)
        return XL_start_options_key_failed;

    const wchar_t* command_file = FromLastBackslash(command.c_str());
    for (int n = 0;; ++n) {
        wchar_t name[32];
        if (n == 0)
            std::wcscpy(name, L"OPEN");
        else
            std::swprintf(name, std::size(name), L"OPEN%d", n);
        wchar_t value[256] = {};
        bool write = false;
        if (!ValueExists(options.get(), name)) {
            write = true;
        } else if (!ReadString(options.get(), name, value, std::size(value))) {
            // Another add-in's entry that is no string or longer than the
            // buffer: taken, never overwritten.
            continue;
        } else if (_wcsicmp(value, command.c_str()) == 0) {
            break;
        } else if (const wchar_t* value_file = FromLastBackslash(value);
                   value_file && command_file && _wcsicmp(value_file, command_file) == 0) {
            write = true;
        }
        if (write) {
            const DWORD bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
            if (RegSetValueExW(options.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), bytes) !=
                ERROR_SUCCESS)
                return XL_start_open_value_failed;
            break;
        }
    }
    g_excelSetupDone = true;
    return 0;
}
