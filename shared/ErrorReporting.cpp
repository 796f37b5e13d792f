#include "ErrorReporting.h"

#include <cwchar>

#include "hostapi/hostsys.h"

namespace {

constexpr wchar_t kCaption[] = L"Excel automation error";

// Excel's "method failed" errors: frequent and expected, so only logged.
bool OnlyLogged(HRESULT hr) {
    return static_cast<unsigned long>(hr) == 0x800A03ECul || static_cast<unsigned long>(hr) == 0x800405ECul;
}

}  // namespace

int XL__report_com_error(const char* file, int line, const platform::ComError& error) {
    const HRESULT hr = error.Error();
    if (!OnlyLogged(hr)) {
        wchar_t code_text[256];
        const wchar_t* text = error.Description().c_str();
        if (error.Description().empty()) {
            std::swprintf(code_text, std::size(code_text), L"COM error code %08x", static_cast<unsigned>(hr));
            text = code_text;
        }
        MessageBoxW(nullptr, text, kCaption, MB_ICONWARNING | MB_OK);
    }
    ERROR_lprintf("SHEETLNK: caught com error %08x at %s:%d\n", static_cast<unsigned>(hr), file, line);
    return 0;
}

int XL__report_unexpected_exception(const char* file, int line) {
    MessageBoxW(nullptr, L"Unexpected exception", kCaption, MB_ICONWARNING | MB_OK);
    ERROR_lprintf("SHEETLNK: unexpected C++ exception caught at %s:%d\n", file, line);
    return 0;
}
