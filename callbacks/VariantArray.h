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
    // rows x columns elements in two dimensions, also when columns is 0.
    HRESULT CreateVariantTable(long long rows, long long columns) noexcept;

    // Writers of element (r, c) of a created array; anything not written stays
    // VT_EMPTY. An index outside the array (an extent of zero, say) writes nothing.
    void SetNumber(long r, long c, double value) noexcept;
    void SetText(long r, long c, platform::Bstr text) noexcept;
    void SetText(long r, long c, const char* ansi_text);

    // Unlocks the array and hands it to out, which is cleared first; on failure
    // the array is destroyed and out is left as it was.
    HRESULT FinishVariantArray(VARIANT* out) noexcept;

private:
    HRESULT Create(long long rows, long long columns, UINT dimensions) noexcept;
    // The element at (r, c), or nullptr when the index lies outside the array.
    VARIANT* At(long r, long c) noexcept;

    SAFEARRAY* array_ = nullptr;
    VARIANT* data_ = nullptr;
    long rows_ = 0;
    long columns_ = 0;  // 1 for a one-dimensional array
};
