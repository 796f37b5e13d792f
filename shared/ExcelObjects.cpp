#include "ExcelObjects.h"

using platform::Dispatch;
using platform::Variant;

IDispatch* XL__session_workbook(XLContext* ctx) {
    if (!ctx || !ctx->workbook) platform::ThrowComError(E_POINTER);
    return ctx->workbook.get();
}

Dispatch XL__object_of(const Variant& value) {
    const VARIANT* held = &value;
    Variant converted;
    if (value.vt != VT_DISPATCH && value.vt != VT_UNKNOWN) {
        platform::ThrowIfFailed(XL__change_type(converted, value, VT_DISPATCH));
        held = &converted;
    }
    IUnknown* unknown = held->vt == VT_DISPATCH ? held->pdispVal : held->punkVal;
    if (!unknown) platform::ThrowComError(E_POINTER);
    Dispatch object;
    platform::ThrowIfFailed(unknown->QueryInterface(IID_IDispatch, object.put_void()));
    return object;
}

platform::ComPtr<IOleObject> XL__session_ole_object(XLContext* ctx) {
    if (!ctx || !ctx->workbook) platform::ThrowComError(E_POINTER);
    platform::ComPtr<IOleObject> object = ctx->workbook.query<IOleObject>();
    if (!object) platform::ThrowComError(E_POINTER);
    return object;
}

HRESULT XL__change_type(Variant& out, const VARIANT& value, VARTYPE type) {
    return VariantChangeType(out.put(), const_cast<VARIANT*>(&value), 0, type);
}
