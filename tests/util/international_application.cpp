#include "international_application.h"

namespace testing_util {
namespace {

constexpr DISPID kInternational = 0x16a;

InternationalSettings Settings(const wchar_t* dec, const wchar_t* thou, const wchar_t* dsep, const wchar_t* tsep,
                               const wchar_t* year, const wchar_t* month, const wchar_t* day, const wchar_t* hour,
                               const wchar_t* minute, const wchar_t* second, const wchar_t* currency,
                               const wchar_t* general, platform::Variant order) {
    InternationalSettings s;
    s[3] = dec;
    s[4] = thou;
    s[17] = dsep;
    s[18] = tsep;
    s[19] = year;
    s[20] = month;
    s[21] = day;
    s[22] = hour;
    s[23] = minute;
    s[24] = second;
    s[25] = currency;
    s[26] = general;
    s[32] = std::move(order);
    return s;
}

}  // namespace

InternationalSettings EnglishUnitedStates() {
    return Settings(L".", L",", L"/", L":", L"y", L"m", L"d", L"h", L"m", L"s", L"$", L"General", 0);
}

InternationalSettings GermanGermany() {
    return Settings(L",", L".", L".", L":", L"J", L"M", L"T", L"h", L"m", L"s", L"\u20ac", L"Standard", 1);
}

InternationalSettings Japanese() {
    // The date order comes as a double here, to be taken as an integer.
    return Settings(L".", L",", L"/", L":", L"y", L"m", L"d", L"h", L"m", L"s", L"\u00a5", L"G/\u6a19\u6e96", 2.0);
}

HRESULT InternationalApplication::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        AddRef();
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT InternationalApplication::GetTypeInfoCount(UINT* count) {
    *count = 0;
    return S_OK;
}

HRESULT InternationalApplication::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT InternationalApplication::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return DISP_E_UNKNOWNNAME;
}

HRESULT InternationalApplication::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                         VARIANT* result, EXCEPINFO* info, UINT*) {
    if (member != kInternational) return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
    if (params->cArgs != 1 || params->cNamedArgs != 0) return DISP_E_BADPARAMCOUNT;
    // Excel takes the index as a Long.
    if (params->rgvarg[0].vt != VT_I4) return DISP_E_TYPEMISMATCH;
    const int index = params->rgvarg[0].lVal;
    reads_.push_back(index);
    if (index == failing_index_) {
        if (info) {
            *info = EXCEPINFO{};
            info->scode = failure_;
            info->bstrDescription = SysAllocString(L"International failed");
        }
        return DISP_E_EXCEPTION;
    }
    const auto found = settings_.find(index);
    if (found == settings_.end()) return DISP_E_BADINDEX;
    return VariantCopy(result, &found->second);
}

}  // namespace testing_util
