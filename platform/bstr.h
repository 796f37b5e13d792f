// Owning wrapper for BSTR.
#pragma once
#include "win.h"

#include <string>
#include <string_view>
#include <utility>

namespace platform {

class Bstr {
public:
    Bstr() noexcept = default;
    explicit Bstr(const wchar_t* text);
    explicit Bstr(std::wstring_view text);
    Bstr(const Bstr& other);
    Bstr(Bstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
    ~Bstr() { reset(); }
    Bstr& operator=(Bstr other) noexcept {
        std::swap(b_, other.b_);
        return *this;
    }

    // Narrow host text in the ANSI code page; NULL becomes a null BSTR.
    static Bstr FromAnsi(const char* text);
    static Bstr Adopt(BSTR b) noexcept {
        Bstr result;
        result.b_ = b;
        return result;
    }

    void reset() noexcept {
        if (b_) SysFreeString(std::exchange(b_, nullptr));
    }
    BSTR detach() noexcept { return std::exchange(b_, nullptr); }
    BSTR get() const noexcept { return b_; }
    BSTR* put() noexcept {
        reset();
        return &b_;
    }
    unsigned length() const noexcept { return b_ ? SysStringLen(b_) : 0; }
    bool empty() const noexcept { return length() == 0; }
    std::wstring_view view() const noexcept { return {b_ ? b_ : L"", length()}; }

    // The text in the ANSI code page (what the host exchanges).
    std::string ToAnsi() const;

private:
    BSTR b_ = nullptr;
};

// Wide text to the ANSI code page.
std::string WideToAnsi(std::wstring_view text);
// ANSI code page text to wide text; NULL gives an empty string.
std::wstring AnsiToWide(const char* text);

}  // namespace platform
