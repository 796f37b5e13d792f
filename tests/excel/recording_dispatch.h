// A client-side IDispatch for tests of the stand-in Excel: it answers one
// method name by GetIDsOfNames, records every Invoke with its arguments, and
// can set a by-reference Cancel flag. Used as event sink and as the add-in's
// menu-event object.
#pragma once
#include <ole2.h>

#include <string>
#include <vector>

namespace excel_test {

struct SeenInvoke {
    DISPID id = 0;
    WORD flags = 0;
    std::vector<VARTYPE> types;  // in the order Invoke received them (last argument first)
    std::vector<long> longs;     // VT_I4 values, same order
};

class RecordingDispatch final : public IDispatch {
public:
    explicit RecordingDispatch(const wchar_t* method = L"ButtonClicked", DISPID method_id = 1)
        : method_(method), method_id_(method_id) {}
    virtual ~RecordingDispatch() = default;

    std::vector<SeenInvoke> invokes;
    std::vector<std::wstring> names_asked;
    bool set_cancel = false;  // sets any VT_BYREF|VT_BOOL argument to VARIANT_TRUE
    HRESULT answer = S_OK;    // what Invoke returns
    ULONG refs() const { return refs_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    // The test owns the object (on its stack); the count is only watched.
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        names_asked.emplace_back(names[0]);
        if (count != 1 || _wcsicmp(names[0], method_.c_str()) != 0) return DISP_E_UNKNOWNNAME;
        ids[0] = method_id_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        SeenInvoke seen;
        seen.id = id;
        seen.flags = flags;
        for (UINT i = 0; i < params->cArgs; ++i) {
            VARIANT& arg = params->rgvarg[i];
            seen.types.push_back(arg.vt);
            seen.longs.push_back(arg.vt == VT_I4 ? arg.lVal : 0);
            if (set_cancel && arg.vt == (VT_BYREF | VT_BOOL)) *arg.pboolVal = VARIANT_TRUE;
        }
        invokes.push_back(seen);
        return answer;
    }

private:
    std::wstring method_;
    DISPID method_id_;
    ULONG refs_ = 0;
};

}  // namespace excel_test
