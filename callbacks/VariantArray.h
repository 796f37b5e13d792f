// The arrays the worksheet functions return: a SAFEARRAY of VARIANT, lower
// bounds 0, rows in the first dimension and columns in the second, so that
// Excel puts element (r, c) in row r and column c of the range.
#pragma once
#include "platform/bstr.h"
#include "platform/win.h"

class VariantArray {
public:
    VariantArray() noexcept = default;
    ~VariantArray();
    VariantArray(const VariantArray&) = delete;
    VariantArray& operator=(const VariantArray&) = delete;

    // rows x columns elements, or one dimension of rows elements when columns
    // is 0. E_OUTOFMEMORY when the array cannot be created (a negative or
    // oversized count included); otherwise the error of locking it for filling.
    HRESULT CreateVariantArray(long long rows, long long columns) noexcept;

    // Writers of element (r, c) of a created array; anything not written stays VT_EMPTY.
    void SetNumber(long r, long c, double value) noexcept;
    void SetText(long r, long c, platform::Bstr text) noexcept;
    void SetText(long r, long c, const char* ansi_text);

    // Unlocks the array and hands it to out, which is cleared first; on failure
    // the array is destroyed and out is left as it was.
    HRESULT FinishVariantArray(VARIANT* out) noexcept;

private:
    VARIANT& At(long r, long c) noexcept;

    SAFEARRAY* array_ = nullptr;
    VARIANT* data_ = nullptr;
    long rows_ = 0;
};
