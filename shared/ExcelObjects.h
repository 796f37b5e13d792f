// Reaching the session's Excel objects: every object an entry goes on to use
// must be there, or the entry fails with E_POINTER.
#pragma once
#include <utility>

#include "session/XLContext.h"
#include "platform/dispatch_call.h"

// The session's workbook; E_POINTER when the session holds none.
IDispatch* XL__session_workbook(XLContext* ctx);

// The object in a value Excel returned: VT_DISPATCH and VT_UNKNOWN are queried
// for IDispatch, anything else is converted to VT_DISPATCH. Nothing (a null
// object) raises E_POINTER.
platform::Dispatch XL__object_of(const platform::Variant& value);

// An object-valued property or method result, checked as above.
template <class... A>
platform::Dispatch XL__get_object(IDispatch* object, DISPID member, A&&... args) {
    return XL__object_of(platform::Get(object, member, std::forward<A>(args)...));
}

// VariantChangeType with flags 0 into out; the value is only read.
HRESULT XL__change_type(platform::Variant& out, const VARIANT& value, VARTYPE type);

// The session's IOleObject; E_POINTER when there is none.
platform::ComPtr<IOleObject> XL__session_ole_object(XLContext* ctx);
