// An Excel Application that answers only International (0x16a), by index, from
// a table of settings, and records which indexes were read.
#pragma once
#include <windows.h>

#include <map>
#include <vector>

#include "platform/variant.h"

namespace testing_util {

using InternationalSettings = std::map<int, platform::Variant>;

// The settings of English (United States), German (Germany) and Japanese.
InternationalSettings EnglishUnitedStates();
InternationalSettings GermanGermany();
InternationalSettings Japanese();

// COM objects are destroyed through Release, never through an interface pointer.
class InternationalApplication final : public IDispatch {
public:
    explicit InternationalApplication(InternationalSettings settings) : settings_(std::move(settings)) {}
    virtual ~InternationalApplication() = default;
    InternationalApplication(const InternationalApplication&) = delete;
    InternationalApplication& operator=(const InternationalApplication&) = delete;

    // The setting of an index, replaced or added.
    void Set(int index, platform::Variant value) { settings_[index] = std::move(value); }
    // The read of this index fails with this HRESULT and a description.
    void FailAt(int index, HRESULT hr) {
        failing_index_ = index;
        failure_ = hr;
    }
    // The indexes read, in order.
    const std::vector<int>& Reads() const { return reads_; }
    void ClearReads() { reads_.clear(); }
    // References held besides the test's own.
    ULONG ExtraReferences() const { return refs_ - 1; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* info, UINT* bad_arg) override;

private:
    InternationalSettings settings_;
    std::vector<int> reads_;
    int failing_index_ = -1;
    HRESULT failure_ = S_OK;
    ULONG refs_ = 1;  // the test's own: the object lives on the test's stack
};

}  // namespace testing_util
