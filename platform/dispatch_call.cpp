/*
 * Performs late-bound IDispatch calls and turns each failure into ComError. Invoke copies the
 * arguments into DISPPARAMS in reverse order, names the value DISPID_PROPERTYPUT for puts, and
 * passes a result slot only for gets and methods. A DISP_E_EXCEPTION is unpacked from EXCEPINFO,
 * whose strings the local ExcepInfo frees on every exit. IdOfName resolves one member name.
 */
#include "dispatch_call.h"

#include <memory>

namespace platform {
namespace {

// Clears the strings an EXCEPINFO holds once it has been read.
struct ExcepInfo : EXCEPINFO {
    ExcepInfo() : EXCEPINFO{} {}
    ~ExcepInfo() {
        SysFreeString(bstrSource);
        SysFreeString(bstrDescription);
        SysFreeString(bstrHelpFile);
    }
    ExcepInfo(const ExcepInfo&) = delete;
    ExcepInfo& operator=(const ExcepInfo&) = delete;
};

}  // namespace

Variant Invoke(IDispatch* object, DISPID member, WORD flags, const VARIANT* args, std::size_t count) {
    if (!object) ThrowComError(E_POINTER);
    // DISPPARAMS holds its arguments last to first.
    VARIANTARG reversed[16];
    std::unique_ptr<VARIANTARG[]> large;
    VARIANTARG* argv = reversed;
    // Up to 16 arguments use the stack array, more a heap array; with 20 arguments args[0] lands
    // in argv[19] and args[19] in argv[0].
    if (count > std::size(reversed)) {
        large = std::make_unique<VARIANTARG[]>(count);
        argv = large.get();
    }
    for (std::size_t i = 0; i < count; ++i) argv[count - 1 - i] = args[i];

    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{argv, nullptr, static_cast<UINT>(count), 0};
    // A property put needs the single named argument DISPID_PROPERTYPUT, marking argv[0], the
    // caller's last argument, as the value.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    Variant result;
    ExcepInfo info;
    UINT bad_arg = 0;
    const HRESULT hr = object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                      (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ? nullptr : &result,
                                      &info, &bad_arg);
    if (FAILED(hr)) {
        if (hr == DISP_E_EXCEPTION) {
            if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
            // After any deferred fill-in, scode is preferred, then a failing FACILITY_ITF HRESULT
            // built from wCode, then DISP_E_EXCEPTION itself.
            const HRESULT code = info.scode ? info.scode : (info.wCode ? MAKE_HRESULT(1, FACILITY_ITF, info.wCode) : hr);
            throw ComError(code, info.bstrDescription ? std::wstring(info.bstrDescription) : std::wstring());
        }
        throw ComError(hr);
    }
    return result;
}

DISPID IdOfName(IDispatch* object, const wchar_t* name) {
    if (!object) ThrowComError(E_POINTER);
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    ThrowIfFailed(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
    return id;
}

}  // namespace platform
