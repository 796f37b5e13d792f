// Late-bound calls into an automation server (Excel) by DISPID or by name.
#pragma once
#include "win.h"

#include <cstddef>
#include <type_traits>
#include <utility>

#include "com_ptr.h"
#include "variant.h"

namespace platform {

using Dispatch = ComPtr<IDispatch>;

// One Invoke. The arguments are given in their natural order; a failure raises
// ComError with the server's description when it gave one.
Variant Invoke(IDispatch* object, DISPID member, WORD flags, const VARIANT* args, std::size_t count);

// The DISPID of a member name; raises ComError when the server does not know it.
DISPID IdOfName(IDispatch* object, const wchar_t* name);

// Arguments are Variants or anything a Variant is made from; temporaries live
// until the call has returned.
inline const Variant& Arg(const Variant& value) noexcept { return value; }
template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, Variant>)
Variant Arg(T&& value) {
    return Variant(std::forward<T>(value));
}

template <class... V>
Variant InvokeWith(IDispatch* object, DISPID member, WORD flags, const V&... args) {
    const VARIANT argv[sizeof...(V) + 1] = {static_cast<const VARIANT&>(args)...};
    return Invoke(object, member, flags, argv, sizeof...(V));
}

// Property get, also of a parameterised property.
template <class... A>
Variant Get(IDispatch* object, DISPID member, A&&... args) {
    return InvokeWith(object, member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, Arg(std::forward<A>(args))...);
}

template <class... A>
Variant Call(IDispatch* object, DISPID member, A&&... args) {
    return InvokeWith(object, member, DISPATCH_METHOD, Arg(std::forward<A>(args))...);
}

// Property put; the value comes last, after any parameters of the property.
template <class... A>
void Put(IDispatch* object, DISPID member, A&&... args) {
    InvokeWith(object, member, DISPATCH_PROPERTYPUT, Arg(std::forward<A>(args))...);
}

// The object that a property or method returns; raises E_NOINTERFACE otherwise.
template <class... A>
Dispatch GetDispatch(IDispatch* object, DISPID member, A&&... args) {
    return Dispatch::Adopt(Get(object, member, std::forward<A>(args)...).dispatch());
}

}  // namespace platform
