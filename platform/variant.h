// Owning wrapper for VARIANT. It is a VARIANT, so it passes wherever one is read.
#pragma once
#include "win.h"

#include <string>
#include <utility>

#include "bstr.h"
#include "com_error.h"

namespace platform {

class Variant : public VARIANT {
public:
    Variant() noexcept { VariantInit(this); }
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    explicit Variant(const VARIANT& other);
    ~Variant() { clear(); }
    Variant& operator=(Variant other) noexcept;

    Variant(double value) noexcept;
    Variant(int value) noexcept;        // VT_I4
    Variant(long value) noexcept;       // VT_I4
    Variant(bool value) noexcept;       // VT_BOOL
    Variant(const wchar_t* text);       // VT_BSTR; NULL gives a null BSTR
    Variant(Bstr text) noexcept;        // VT_BSTR
    Variant(IDispatch* object) noexcept;  // VT_DISPATCH, shared

    // An omitted optional argument: VT_ERROR with DISP_E_PARAMNOTFOUND.
    static Variant Missing() noexcept;
    static Variant Adopt(VARIANT& from) noexcept;

    void clear() noexcept { VariantClear(this); }
    VARIANT* put() noexcept {
        clear();
        return this;
    }
    VARTYPE type() const noexcept { return vt; }
    bool is_missing() const noexcept { return vt == VT_ERROR && scode == DISP_E_PARAMNOTFOUND; }

    // Conversions through the OLE Automation rules; a failure raises ComError.
    Variant converted(VARTYPE to) const;
    double as_double() const;
    long as_long() const;
    bool as_bool() const;
    Bstr as_bstr() const;
    // The IDispatch held (VT_DISPATCH), AddRef'ed; raises E_NOINTERFACE otherwise.
    IDispatch* dispatch() const;
};

}  // namespace platform
