// The object the add-in's worksheet functions call: each method converts its
// arguments, asks one of the host's evaluators, and returns a number, a text
// or an array Excel can place in cells.
#pragma once
#include "TypeLibInterfaces.h"

#include "platform/com_object.h"
#include "platform/typeinfo_dispatch.h"

class CXLQVFunctions final : public platform::RefCounted, public platform::TypeInfoDispatch<IXLQVFunctions> {
public:
    // A new object, holding one reference for the caller.
    static platform::ComPtr<IXLQVFunctions> Create();

    CXLQVFunctions();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    HRESULT STDMETHODCALLTYPE GetPoint(BSTR name, VARIANT* x, VARIANT* y, VARIANT* z) override;
#ifdef SHEETLNK_LEGACY
    HRESULT STDMETHODCALLTYPE GetExpressionValue(BSTR name, double* val) override;
#else
    HRESULT STDMETHODCALLTYPE GetExpressionValue(BSTR name, VARIANT* val) override;
#endif
    HRESULT STDMETHODCALLTYPE GetExpression(BSTR name, BSTR* exprStr) override;
    HRESULT STDMETHODCALLTYPE GetArcLength(BSTR name, double param1, double param2, int units, double* alen) override;
    HRESULT STDMETHODCALLTYPE GetAttribute(BSTR objName, BSTR attrTitle, int attrType, BSTR* attr) override;
    HRESULT STDMETHODCALLTYPE GetComponents(int orientation, int include_count, VARIANT* nameArray) override;
    HRESULT STDMETHODCALLTYPE GetAllAttributes(BSTR name, VARIANT* attrArray) override;
    HRESULT STDMETHODCALLTYPE GetNames(VARIANT* nameArray) override;
    HRESULT STDMETHODCALLTYPE EvaluateCurve(BSTR name, int evalType, double param1, double param2, int steps,
                                            VARIANT* crvArray) override;
    HRESULT STDMETHODCALLTYPE EvaluateSurface(BSTR name, int evalType, double umin, double umax, int numu,
                                              double vmin, double vmax, int numv, VARIANT* surfArray) override;
    HRESULT STDMETHODCALLTYPE GetMassProperties(BSTR name, int evalType, int units, VARIANT* massArray) override;
    HRESULT STDMETHODCALLTYPE EvaluateGeometricExpression(BSTR name, int arg, double* val) override;
    HRESULT STDMETHODCALLTYPE GetPartUnits(int* units) override;

protected:
    platform::TypeInfoHolder& DispatchTypeInfo() noexcept override;
};
