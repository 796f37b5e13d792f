// The stand-in's IDispatch objects: a member table per object kind (name,
// DISPID, access, handler), names answered without regard to case, Invoke by
// DISPID with Excel's argument conventions, every call logged, and failures
// raised the way Excel raises them (DISP_E_EXCEPTION with EXCEPINFO).
#pragma once
#include "platform/win.h"

#include <cstddef>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/variant.h"

namespace excel_standin {

// Excel's generic automation failure ("Application-defined or object-defined error").
inline constexpr HRESULT kExcelError = static_cast<HRESULT>(0x800A03EC);

// A failure raised by a member. With as_exception Invoke answers
// DISP_E_EXCEPTION and fills EXCEPINFO (scode, source, description); without
// it, Invoke returns the HRESULT itself (and the argument index for
// DISP_E_TYPEMISMATCH and DISP_E_PARAMNOTFOUND).
class InvokeFailure : public std::exception {
public:
    InvokeFailure(HRESULT hr, std::wstring description, bool as_exception, UINT bad_arg = 0)
        : hr_(hr), description_(std::move(description)), as_exception_(as_exception), bad_arg_(bad_arg) {}
    HRESULT hr() const noexcept { return hr_; }
    const std::wstring& description() const noexcept { return description_; }
    bool as_exception() const noexcept { return as_exception_; }
    UINT bad_arg() const noexcept { return bad_arg_; }
    const char* what() const noexcept override { return "stand-in Excel failure"; }

private:
    HRESULT hr_;
    std::wstring description_;
    bool as_exception_;
    UINT bad_arg_;
};

// Raises like Excel: DISP_E_EXCEPTION carrying hr and the description.
[[noreturn]] void RaiseExcelError(std::wstring description = L"Application-defined or object-defined error",
                                  HRESULT hr = kExcelError);
// Answers Invoke with a plain HRESULT.
[[noreturn]] void RaiseHresult(HRESULT hr, UINT bad_arg = 0);

// The arguments of one Invoke, in their natural order. An argument that is
// absent or VT_ERROR/DISP_E_PARAMNOTFOUND is missing; by-reference values are
// followed.
class Call {
public:
    Call(WORD flags, const DISPPARAMS& params) noexcept;

    bool is_put() const noexcept { return (flags_ & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }
    std::size_t count() const noexcept { return positional_; }
    bool has(std::size_t i) const noexcept;
    // The argument; a missing one raises DISP_E_PARAMNOTFOUND.
    const VARIANT& at(std::size_t i) const;

    long Long(std::size_t i) const;
    long Long(std::size_t i, long fallback) const { return has(i) ? Long(i) : fallback; }
    double Double(std::size_t i) const;
    bool Bool(std::size_t i) const;
    bool Bool(std::size_t i, bool fallback) const { return has(i) ? Bool(i) : fallback; }
    std::wstring Text(std::size_t i) const;
    std::wstring Text(std::size_t i, std::wstring fallback) const { return has(i) ? Text(i) : fallback; }
    // VT_DISPATCH or VT_UNKNOWN (queried for IDispatch); null when the argument is null.
    platform::ComPtr<IDispatch> Object(std::size_t i) const;

    // The value of a property put (the DISPID_PROPERTYPUT argument).
    const VARIANT& value() const;
    long ValueLong() const;
    double ValueDouble() const;
    bool ValueBool() const;
    std::wstring ValueText() const;

private:
    UINT IndexOf(std::size_t i) const noexcept { return static_cast<UINT>(params_.cArgs - 1 - i); }
    WORD flags_;
    const DISPPARAMS& params_;
    std::size_t positional_;
};

// Conversions of a VARIANT (by reference followed) under OLE Automation's
// rules; a failure raises DISP_E_TYPEMISMATCH for argument bad_arg.
const VARIANT& Deref(const VARIANT& value) noexcept;
long ToLong(const VARIANT& value, UINT bad_arg = 0);
double ToDouble(const VARIANT& value, UINT bad_arg = 0);
bool ToBool(const VARIANT& value, UINT bad_arg = 0);
std::wstring ToText(const VARIANT& value, UINT bad_arg = 0);
bool IsMissing(const VARIANT& value) noexcept;

enum Access : unsigned { kGet = 1, kPut = 2, kMethod = 4, kProperty = kGet | kPut };

template <class T>
struct Member {
    const wchar_t* name;
    DISPID id;
    unsigned access;
    unsigned max_args;  // positional arguments, without the value of a put
    platform::Variant (T::*handler)(Call&);
};

// The live COM objects of the stand-in hold a lock on this module.
platform::ComModule& StandinModule() noexcept;

class DispatchObject : protected platform::RefCounted, public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return refs_ = AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = ReleaseImpl();
        if (left != 0) refs_ = left;  // at 0 the object is gone
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excep, UINT* arg_err) override;

    const wchar_t* kind() const noexcept { return kind_; }
    // The references others hold on the object (the stand-in keeps none on
    // its own objects).
    ULONG references() const noexcept { return refs_; }
    // The stand-in object behind an IDispatch, or null when it is not one of ours.
    static DispatchObject* From(IDispatch* object) noexcept;

protected:
    explicit DispatchObject(const wchar_t* kind) noexcept;
    ~DispatchObject() override;

    struct MemberInfo {
        const wchar_t* name;
        DISPID id;
        unsigned access;
        unsigned max_args;
    };
    virtual std::size_t MemberCount() const noexcept = 0;
    virtual MemberInfo MemberAt(std::size_t index) const noexcept = 0;
    virtual platform::Variant RunMember(std::size_t index, Call& call) = 0;
    // Further interfaces of the same COM object; the pointer is not AddRef'ed.
    virtual void* QueryMore(REFIID) noexcept { return nullptr; }

private:
    const wchar_t* kind_;
    ULONG refs_ = 0;
};

// Every live automation object of the stand-in, oldest first.
std::vector<const DispatchObject*> LiveDispatchObjects();

// The member table of T is T::Members(), a span of Member<T>.
template <class T>
class Automation : public DispatchObject {
protected:
    using DispatchObject::DispatchObject;
    std::size_t MemberCount() const noexcept override { return T::Members().size(); }
    MemberInfo MemberAt(std::size_t index) const noexcept override {
        const Member<T>& m = T::Members()[index];
        return {m.name, m.id, m.access, m.max_args};
    }
    platform::Variant RunMember(std::size_t index, Call& call) override {
        return (static_cast<T*>(this)->*(T::Members()[index].handler))(call);
    }
};

// A property get on one of the stand-in's own objects, made by the stand-in
// itself: neither logged nor counted for failures.
platform::Variant InnerGet(IDispatch* object, DISPID member, const std::vector<VARIANT>& args);

// VARIANT makers for the types Excel returns.
platform::Variant ObjectVariant(const platform::ComPtr<IDispatch>& object) noexcept;  // VT_DISPATCH, null = Nothing
platform::Variant TextVariant(const std::wstring& text);
platform::Variant ErrorVariant(SCODE code) noexcept;
platform::Variant DateVariant(double date) noexcept;
platform::Variant CurrencyVariant(double amount) noexcept;

}  // namespace excel_standin
