// Calls a method of one of the DLL's objects the way the add-in's late-bound
// VBA does: GetIDsOfNames for the name, then Invoke with the arguments.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/variant.h"

namespace testing_host {

struct DispatchResult {
    HRESULT hr = E_FAIL;         // what Invoke returned
    HRESULT method_hr = E_FAIL;  // the method's own result (EXCEPINFO's scode on DISP_E_EXCEPTION)
    platform::Variant value;     // the method's value
};

// Arguments in their natural order (the first parameter first).
inline DispatchResult CallByName(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args = {}) {
    DispatchResult result;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    result.hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(result.hr)) {
        ADD_FAILURE() << "GetIDsOfNames failed for a method of the type library";
        return result;
    }
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO info{};
    UINT bad_arg = 0;
    result.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result.value.put(), &info,
                               &bad_arg);
    result.method_hr = result.hr == DISP_E_EXCEPTION ? info.scode : result.hr;
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return result;
}

// VARIANT arguments that the caller keeps alive (no ownership).
inline VARIANT I4(long value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
inline VARIANT Int(int value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_INT;
    v.intVal = value;
    return v;
}
inline VARIANT R8(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}
inline VARIANT Str(const platform::Bstr& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.get();
    return v;
}
inline VARIANT ByRef(VARIANT* target) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
}

}  // namespace testing_host
