#include "dispatch_object.h"

#include <cmath>
#include <cwchar>
#include <new>

#include "call_log.h"
#include "platform/dispatch_call.h"
#include "standin_world.h"

namespace excel_standin {
namespace {

// Asked of an IDispatch to learn whether it is one of the stand-in's objects.
// {6d1f6a4e-8a36-4c55-9d8e-2b9d4e0c5a11}
constexpr IID kStandinObjectIid = {0x6d1f6a4e, 0x8a36, 0x4c55, {0x9d, 0x8e, 0x2b, 0x9d, 0x4e, 0x0c, 0x5a, 0x11}};

void FillException(EXCEPINFO* excep, HRESULT hr, const std::wstring& description) {
    if (!excep) return;
    *excep = EXCEPINFO{};
    excep->scode = hr;
    excep->bstrSource = SysAllocString(L"Microsoft Excel");
    excep->bstrDescription = SysAllocStringLen(description.data(), static_cast<UINT>(description.size()));
}

std::wstring UnknownMemberName(DISPID id) {
    wchar_t buffer[24];
    std::swprintf(buffer, std::size(buffer), L"#%lx", static_cast<unsigned long>(id));
    return buffer;
}

VARIANT Converted(const VARIANT& value, VARTYPE to, UINT bad_arg) {
    VARIANT out;
    VariantInit(&out);
    if (FAILED(VariantChangeType(&out, const_cast<VARIANT*>(&Deref(value)), 0, to))) {
        RaiseHresult(DISP_E_TYPEMISMATCH, bad_arg);
    }
    return out;
}

}  // namespace

void RaiseExcelError(std::wstring description, HRESULT hr) { throw InvokeFailure(hr, std::move(description), true); }

void RaiseHresult(HRESULT hr, UINT bad_arg) { throw InvokeFailure(hr, {}, false, bad_arg); }

const VARIANT& Deref(const VARIANT& value) noexcept {
    if (value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal) return *value.pvarVal;
    return value;
}

bool IsMissing(const VARIANT& value) noexcept {
    const VARIANT& v = Deref(value);
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

long ToLong(const VARIANT& value, UINT bad_arg) {
    const VARIANT& v = Deref(value);
    if (v.vt == VT_I4) return v.lVal;
    return Converted(v, VT_I4, bad_arg).lVal;
}

double ToDouble(const VARIANT& value, UINT bad_arg) {
    const VARIANT& v = Deref(value);
    if (v.vt == VT_R8) return v.dblVal;
    return Converted(v, VT_R8, bad_arg).dblVal;
}

bool ToBool(const VARIANT& value, UINT bad_arg) {
    const VARIANT& v = Deref(value);
    if (v.vt == VT_BOOL) return v.boolVal != VARIANT_FALSE;
    return Converted(v, VT_BOOL, bad_arg).boolVal != VARIANT_FALSE;
}

std::wstring ToText(const VARIANT& value, UINT bad_arg) {
    const VARIANT& v = Deref(value);
    if (v.vt == VT_BSTR) return std::wstring(v.bstrVal ? v.bstrVal : L"", v.bstrVal ? SysStringLen(v.bstrVal) : 0);
    if (v.vt == (VT_BYREF | VT_BSTR)) {
        const BSTR b = v.pbstrVal ? *v.pbstrVal : nullptr;
        return std::wstring(b ? b : L"", b ? SysStringLen(b) : 0);
    }
    VARIANT text = Converted(v, VT_BSTR, bad_arg);
    std::wstring result(text.bstrVal ? text.bstrVal : L"", text.bstrVal ? SysStringLen(text.bstrVal) : 0);
    VariantClear(&text);
    return result;
}

Call::Call(WORD flags, const DISPPARAMS& params) noexcept
    : flags_(flags), params_(params), positional_(params.cArgs - params.cNamedArgs) {}

bool Call::has(std::size_t i) const noexcept { return i < positional_ && !IsMissing(params_.rgvarg[IndexOf(i)]); }

const VARIANT& Call::at(std::size_t i) const {
    if (!has(i)) RaiseHresult(DISP_E_PARAMNOTFOUND, i < positional_ ? IndexOf(i) : 0);
    return Deref(params_.rgvarg[IndexOf(i)]);
}

long Call::Long(std::size_t i) const { return ToLong(at(i), IndexOf(i)); }
double Call::Double(std::size_t i) const { return ToDouble(at(i), IndexOf(i)); }
bool Call::Bool(std::size_t i) const { return ToBool(at(i), IndexOf(i)); }
std::wstring Call::Text(std::size_t i) const { return ToText(at(i), IndexOf(i)); }

platform::ComPtr<IDispatch> Call::Object(std::size_t i) const {
    const VARIANT& v = at(i);
    switch (v.vt) {
        case VT_DISPATCH: return platform::ComPtr<IDispatch>(v.pdispVal);
        case VT_BYREF | VT_DISPATCH: return platform::ComPtr<IDispatch>(v.ppdispVal ? *v.ppdispVal : nullptr);
        case VT_UNKNOWN: {
            platform::ComPtr<IDispatch> object;
            if (v.punkVal) v.punkVal->QueryInterface(IID_IDispatch, object.put_void());
            if (v.punkVal && !object) RaiseHresult(DISP_E_TYPEMISMATCH, IndexOf(i));
            return object;
        }
        default: RaiseHresult(DISP_E_TYPEMISMATCH, IndexOf(i));
    }
}

const VARIANT& Call::value() const {
    if (!is_put() || params_.cArgs == 0) RaiseHresult(DISP_E_PARAMNOTFOUND);
    return Deref(params_.rgvarg[0]);
}
long Call::ValueLong() const { return ToLong(value(), 0); }
double Call::ValueDouble() const { return ToDouble(value(), 0); }
bool Call::ValueBool() const { return ToBool(value(), 0); }
std::wstring Call::ValueText() const { return ToText(value(), 0); }

platform::ComModule& StandinModule() noexcept {
    static platform::ComModule module;
    return module;
}

namespace {

std::vector<const DispatchObject*>& Live() {
    static std::vector<const DispatchObject*> live;
    return live;
}

}  // namespace

DispatchObject::DispatchObject(const wchar_t* kind) noexcept : RefCounted(StandinModule()), kind_(kind) {
    try {
        Live().push_back(this);
    } catch (...) {
        // Accounting only: an object missing from it is still a working object.
    }
}

DispatchObject::~DispatchObject() {
    auto& live = Live();
    for (auto it = live.begin(); it != live.end(); ++it) {
        if (*it == this) {
            live.erase(it);
            break;
        }
    }
}

std::vector<const DispatchObject*> LiveDispatchObjects() { return Live(); }

DispatchObject* DispatchObject::From(IDispatch* object) noexcept {
    if (!object) return nullptr;
    void* found = nullptr;
    if (FAILED(object->QueryInterface(kStandinObjectIid, &found)) || !found) return nullptr;
    auto* ours = static_cast<DispatchObject*>(found);
    ours->Release();  // the caller holds its own reference to the object
    return ours;
}

HRESULT DispatchObject::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
        *out = static_cast<IDispatch*>(this);
    } else if (IsEqualIID(iid, kStandinObjectIid)) {
        *out = this;
    } else {
        *out = QueryMore(iid);
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT DispatchObject::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT DispatchObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    try {
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        if (count == 0) return S_OK;
        const std::wstring asked = names[0] ? names[0] : L"";
        LoggedCall entry;
        entry.object = kind_;
        entry.member = asked;
        entry.kind = CallKind::Lookup;
        HRESULT hr = DISP_E_UNKNOWNNAME;
        CallLog::Failure injected;
        if (World().log.TakeFailure(kind_, asked, &injected, true)) {
            entry.result = injected.hr;
            World().log.Record(std::move(entry));
            return injected.hr;
        }
        for (std::size_t m = 0; m < MemberCount(); ++m) {
            const MemberInfo info = MemberAt(m);
            if (SameName(info.name, asked)) {
                ids[0] = info.id;
                entry.dispid = info.id;
                hr = count == 1 ? S_OK : DISP_E_UNKNOWNNAME;  // no named parameters
                break;
            }
        }
        entry.result = hr;
        World().log.Record(std::move(entry));
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT DispatchObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excep, UINT* arg_err) {
    static const DISPPARAMS kNoParams{};
    const DISPPARAMS& p = params ? *params : kNoParams;
    std::size_t log_index = static_cast<std::size_t>(-1);
    CallLog* log = nullptr;
    auto finish = [&](HRESULT hr) {
        if (log) log->SetResult(log_index, hr);
        return hr;
    };
    try {
        log = &World().log;
        const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        std::size_t index = MemberCount();
        for (std::size_t m = 0; m < MemberCount(); ++m) {
            if (MemberAt(m).id == id) {
                index = m;
                break;
            }
        }
        const bool known = index < MemberCount();
        const MemberInfo info = known ? MemberAt(index) : MemberInfo{L"", id, 0, 0};

        LoggedCall entry;
        entry.object = kind_;
        entry.member = known ? std::wstring(info.name) : UnknownMemberName(id);
        entry.kind = put ? CallKind::Put : (flags & DISPATCH_PROPERTYGET) ? CallKind::Get : CallKind::Method;
        entry.flags = flags;
        entry.dispid = id;
        const UINT positional = p.cArgs >= p.cNamedArgs ? p.cArgs - p.cNamedArgs : 0;
        for (UINT i = 0; i < positional; ++i) entry.args.push_back(DescribeArg(p.rgvarg[p.cArgs - 1 - i]));
        if (put && p.cArgs > 0) entry.args.push_back(DescribeArg(p.rgvarg[0]));
        log_index = log->Record(std::move(entry));

        if (!known) return finish(DISP_E_MEMBERNOTFOUND);
        const unsigned wanted = put ? kPut : (kGet | kMethod);
        if ((info.access & wanted) == 0) return finish(DISP_E_MEMBERNOTFOUND);
        if (put) {
            if (p.cNamedArgs != 1 || !p.rgdispidNamedArgs || p.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
                return finish(p.cNamedArgs == 0 ? DISP_E_PARAMNOTOPTIONAL : DISP_E_NONAMEDARGS);
            }
        } else if (p.cNamedArgs != 0) {
            return finish(DISP_E_NONAMEDARGS);
        }
        if (positional > info.max_args) return finish(DISP_E_BADPARAMCOUNT);

        CallLog::Failure injected;
        if (log->TakeFailure(kind_, info.name, &injected)) {
            if (injected.nothing) {
                if (result && !put) {
                    VariantInit(result);
                    result->vt = VT_DISPATCH;
                    result->pdispVal = nullptr;
                }
                log->SetResultType(log_index, VT_DISPATCH);
                return finish(S_OK);
            }
            if (!injected.as_exception) return finish(injected.hr);
            FillException(excep, injected.hr, injected.description);
            return finish(DISP_E_EXCEPTION);
        }

        platform::Variant answer;
        const bool answered = log->TakeAnswer(kind_, info.name, &answer);
        Call call(flags, p);
        platform::Variant value = RunMember(index, call);
        if (answered) value = std::move(answer);
        log->SetResultType(log_index, value.vt);
        if (result && !put) {
            *result = value;
            VariantInit(&value);
        }
        return finish(S_OK);
    } catch (const InvokeFailure& failure) {
        if (failure.as_exception()) {
            FillException(excep, failure.hr(), failure.description());
            return finish(DISP_E_EXCEPTION);
        }
        if (arg_err) *arg_err = failure.bad_arg();
        return finish(failure.hr());
    } catch (const platform::ComError& error) {
        FillException(excep, error.Error(), error.Description());
        return finish(DISP_E_EXCEPTION);
    } catch (const std::bad_alloc&) {
        return finish(E_OUTOFMEMORY);
    } catch (...) {
        return finish(E_UNEXPECTED);
    }
}

platform::Variant InnerGet(IDispatch* object, DISPID member, const std::vector<VARIANT>& args) {
    CallLog::QuietScope quiet(World().log);
    return platform::Invoke(object, member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args.data(), args.size());
}

platform::Variant ObjectVariant(const platform::ComPtr<IDispatch>& object) noexcept {
    platform::Variant v(object.get());
    return v;
}

platform::Variant TextVariant(const std::wstring& text) {
    return platform::Variant(platform::Bstr(std::wstring_view(text)));
}

platform::Variant ErrorVariant(SCODE code) noexcept {
    platform::Variant v;
    v.vt = VT_ERROR;
    v.scode = code;
    return v;
}

platform::Variant DateVariant(double date) noexcept {
    platform::Variant v;
    v.vt = VT_DATE;
    v.date = date;
    return v;
}

platform::Variant CurrencyVariant(double amount) noexcept {
    platform::Variant v;
    v.vt = VT_CY;
    v.cyVal.int64 = static_cast<LONGLONG>(std::llround(amount * 10000.0));
    return v;
}

}  // namespace excel_standin
