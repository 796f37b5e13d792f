// The exception that every failed COM or Excel call raises inside the DLL.
#pragma once
#include "win.h"

#include <exception>
#include <string>

namespace platform {

class ComError : public std::exception {
public:
    explicit ComError(HRESULT hr, std::wstring description = {}) noexcept;

    HRESULT Error() const noexcept { return hr_; }
    // Excel's description of the failure; empty for errors raised by our own checks.
    const std::wstring& Description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_; }

private:
    HRESULT hr_;
    std::wstring description_;
    char what_[40];
};

// Raises a ComError without description (an explicit check of our own).
[[noreturn]] void ThrowComError(HRESULT hr);

inline void ThrowIfFailed(HRESULT hr) {
    if (FAILED(hr)) ThrowComError(hr);
}

}  // namespace platform
