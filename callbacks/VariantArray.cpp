#include "VariantArray.h"

#include <limits>

namespace {
// Largest element count the array may hold: its bytes must fit a 32-bit size.
constexpr long long kMaxElements = std::numeric_limits<LONG>::max() / static_cast<long long>(sizeof(VARIANT));
}  // namespace

VariantArray::~VariantArray() {
    if (!array_) return;
    if (data_) SafeArrayUnlock(array_);
    SafeArrayDestroy(array_);
}

HRESULT VariantArray::CreateVariantArray(long long rows, long long columns) noexcept {
    return Create(rows, columns, columns > 0 ? 2 : 1);
}

HRESULT VariantArray::CreateVariantTable(long long rows, long long columns) noexcept {
    return Create(rows, columns, 2);
}

HRESULT VariantArray::Create(long long rows, long long columns, UINT dimensions) noexcept {
    if (array_ || rows < 0 || columns < 0) return E_OUTOFMEMORY;
    if (columns > 0 ? rows > kMaxElements / columns : rows > kMaxElements) return E_OUTOFMEMORY;
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 0}, {static_cast<ULONG>(columns), 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, dimensions, bounds);
    if (!array) return E_OUTOFMEMORY;
    const HRESULT hr = SafeArrayLock(array);
    if (FAILED(hr)) {
        SafeArrayDestroy(array);
        return hr;
    }
    array_ = array;
    data_ = static_cast<VARIANT*>(array->pvData);
    rows_ = static_cast<long>(rows);
    columns_ = dimensions == 2 ? static_cast<long>(columns) : 1;
    return S_OK;
}

VARIANT* VariantArray::At(long r, long c) noexcept {
    if (!data_ || r < 0 || c < 0 || r >= rows_ || c >= columns_) return nullptr;
    return &data_[r + static_cast<long long>(c) * rows_];
}

void VariantArray::SetNumber(long r, long c, double value) noexcept {
    VARIANT* element = At(r, c);
    if (!element) return;
    VariantClear(element);
    element->vt = VT_R8;
    element->dblVal = value;
}

void VariantArray::SetText(long r, long c, platform::Bstr text) noexcept {
    VARIANT* element = At(r, c);
    if (!element) return;  // the text goes with its owner
    VariantClear(element);
    element->vt = VT_BSTR;
    element->bstrVal = text.detach();
}

void VariantArray::SetText(long r, long c, const char* ansi_text) {
    SetText(r, c, platform::Bstr::FromAnsi(ansi_text));
}

HRESULT VariantArray::FinishVariantArray(VARIANT* out) noexcept {
    if (!array_) return E_UNEXPECTED;
    SAFEARRAY* array = array_;
    array_ = nullptr;
    data_ = nullptr;
    const HRESULT hr = SafeArrayUnlock(array);
    if (FAILED(hr)) {
        SafeArrayDestroy(array);
        return hr;
    }
    VariantClear(out);
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
    return S_OK;
}
