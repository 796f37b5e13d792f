#include "variant.h"

namespace platform {

Variant::Variant(const Variant& other) : Variant(static_cast<const VARIANT&>(other)) {}

Variant::Variant(const VARIANT& other) {
    VariantInit(this);
    ThrowIfFailed(VariantCopy(this, const_cast<VARIANT*>(&other)));
}

Variant::Variant(Variant&& other) noexcept {
    *static_cast<VARIANT*>(this) = other;
    VariantInit(&other);
}

Variant& Variant::operator=(Variant other) noexcept {
    std::swap(*static_cast<VARIANT*>(this), *static_cast<VARIANT*>(&other));
    return *this;
}

Variant::Variant(double value) noexcept {
    VariantInit(this);
    vt = VT_R8;
    dblVal = value;
}

Variant::Variant(int value) noexcept : Variant(static_cast<long>(value)) {}

Variant::Variant(long value) noexcept {
    VariantInit(this);
    vt = VT_I4;
    lVal = value;
}

Variant::Variant(bool value) noexcept {
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(const wchar_t* text) : Variant(Bstr(text)) {}

Variant::Variant(Bstr text) noexcept {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = text.detach();
}

Variant::Variant(IDispatch* object) noexcept {
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = object;
    if (object) object->AddRef();
}

Variant Variant::Missing() noexcept {
    Variant v;
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

Variant Variant::Adopt(VARIANT& from) noexcept {
    Variant v;
    *static_cast<VARIANT*>(&v) = from;
    VariantInit(&from);
    return v;
}

Variant Variant::converted(VARTYPE to) const {
    Variant result;
    ThrowIfFailed(VariantChangeType(&result, const_cast<Variant*>(this), 0, to));
    return result;
}

double Variant::as_double() const { return vt == VT_R8 ? dblVal : converted(VT_R8).dblVal; }

long Variant::as_long() const { return vt == VT_I4 ? lVal : converted(VT_I4).lVal; }

bool Variant::as_bool() const { return (vt == VT_BOOL ? boolVal : converted(VT_BOOL).boolVal) != VARIANT_FALSE; }

Bstr Variant::as_bstr() const {
    if (vt == VT_BSTR) return Bstr(std::wstring_view(bstrVal ? bstrVal : L"", bstrVal ? SysStringLen(bstrVal) : 0));
    Variant text = converted(VT_BSTR);
    return Bstr::Adopt(std::exchange(text.bstrVal, nullptr));
}

IDispatch* Variant::dispatch() const {
    if (vt != VT_DISPATCH || !pdispVal) ThrowComError(E_NOINTERFACE);
    pdispVal->AddRef();
    return pdispVal;
}

}  // namespace platform
