/*
 * Implements the BSTR owner's allocation and the conversions between wide text and the ANSI code
 * page that the host exchanges. Every allocation goes through Allocate, which raises
 * std::bad_alloc on an oversized length or a failed SysAllocStringLen, so a constructor either
 * yields a full copy or throws. FromAnsi and ToAnsi pass through AnsiToWide and WideToAnsi.
 */
#include "bstr.h"

#include <climits>
#include <new>

namespace platform {
namespace {

BSTR Allocate(const wchar_t* text, std::size_t length) {
    // A length whose byte size would exceed UINT_MAX is refused before the cast to UINT could wrap
    // it.
    if (length > UINT_MAX / sizeof(wchar_t)) throw std::bad_alloc();
    BSTR b = SysAllocStringLen(text, static_cast<UINT>(length));
    if (!b) throw std::bad_alloc();
    return b;
}

}  // namespace

Bstr::Bstr(const wchar_t* text) : b_(text ? Allocate(text, wcslen(text)) : nullptr) {}

Bstr::Bstr(std::wstring_view text) : b_(Allocate(text.data(), text.size())) {}

Bstr::Bstr(const Bstr& other) : b_(other.b_ ? Allocate(other.b_, other.length()) : nullptr) {}

Bstr Bstr::FromAnsi(const char* text) {
    if (!text) return Bstr();
    return Bstr(std::wstring_view(AnsiToWide(text)));
}

std::string Bstr::ToAnsi() const { return WideToAnsi(view()); }

std::string WideToAnsi(std::wstring_view text) {
    if (text.empty()) return {};
    const int wide = static_cast<int>(text.size());
    const int needed = WideCharToMultiByte(CP_ACP, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string result(needed > 0 ? static_cast<std::size_t>(needed) : 0, '\0');
    if (needed > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), wide, result.data(), needed, nullptr, nullptr);
    return result;
}

std::wstring AnsiToWide(const char* text) {
    if (!text || !*text) return {};
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // With -1 as length the count includes the terminator, so 1 means empty text; the resize below
    // drops that terminator.
    if (needed <= 1) return {};
    std::wstring result(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), needed);
    result.resize(static_cast<std::size_t>(needed) - 1);
    return result;
}

}  // namespace platform
