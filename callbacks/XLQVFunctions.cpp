#include "XLQVFunctions.h"

#include <new>

#include "HostData.h"
#include "MassProperties.h"
#include "VariantArray.h"
#include "hostapi/hostsheet.h"
#include "module/module.h"
#include "platform/variant.h"

namespace {

// Runs a method's body; nothing it raises leaves the method. A COM error gives
// its code, a failed allocation E_OUTOFMEMORY, anything else (a host error) E_FAIL.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const platform::ComError& error) {
        return error.Error();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// Copies a value into a caller's VARIANT, which is cleared first.
HRESULT CopyOut(VARIANT* out, const platform::Variant& value) noexcept {
    return VariantCopy(out, const_cast<platform::Variant*>(&value));
}

// Which values of a curve evaluation each type returns: d[1 + offset] to d[offset + count].
struct CurveColumns {
    int offset;
    int count;
};
constexpr CurveColumns kCurveColumns[] = {
    {0, 12}, {0, 3}, {0, 1}, {11, 1}, {1, 3}, {4, 3}, {7, 3}, {10, 1}, {0, 3},
};
constexpr int kCurveTypeCount = static_cast<int>(std::size(kCurveColumns));

const platform::Bstr& Blank() {
    static const platform::Bstr blank(L" ");
    return blank;
}

}  // namespace

platform::ComPtr<IXLQVFunctions> CXLQVFunctions::Create() {
    return platform::MakeComObject<CXLQVFunctions, IXLQVFunctions>();
}

CXLQVFunctions::CXLQVFunctions() : RefCounted(_Module) {}

HRESULT CXLQVFunctions::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IXLQVFunctions))
        return platform::ProvideInterface(static_cast<IXLQVFunctions*>(this), object);
    return E_NOINTERFACE;
}

platform::TypeInfoHolder& CXLQVFunctions::DispatchTypeInfo() noexcept {
    static platform::TypeInfoHolder holder(_Module, __uuidof(IXLQVFunctions));
    return holder;
}

HRESULT CXLQVFunctions::GetPoint(BSTR name, VARIANT* x, VARIANT* y, VARIANT* z) {
    return Guarded([&]() -> HRESULT {
        if (!x || !y || !z) return E_POINTER;
        const HostText host_name(name);
        double point[3] = {};
        if (SPRD_rfn_point(host_name.get(), point) != 0) return E_FAIL;
        VARIANT* const outs[] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            const HRESULT hr = CopyOut(outs[i], platform::Variant(point[i]));
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    });
}

#ifdef SHEETLNK_LEGACY
HRESULT CXLQVFunctions::GetExpressionValue(BSTR name, double* val) {
    return Guarded([&]() -> HRESULT {
        if (!val) return E_POINTER;
        const HostText host_name(name);
        return SPRD_rfn_exprval(host_name.get(), val) == 0 ? S_OK : E_FAIL;
    });
}
#else
HRESULT CXLQVFunctions::GetExpressionValue(BSTR name, VARIANT* val) {
    return Guarded([&]() -> HRESULT {
        if (!val) return E_POINTER;
        const HostText host_name(name);
        HostBuffer<kExprTypeBufferSize> type{};
        HostBuffer<kExprTextBufferSize> text{};
        double number = 0;
        if (SPRD_rfn_exprval(host_name.get(), type.data(), &number, text.data()) != 0) return E_FAIL;
        const std::string type_text = TextOf(type);
        if (type_text == "Number") return CopyOut(val, platform::Variant(number));
        if (type_text == "String") return CopyOut(val, platform::Variant(platform::Bstr::FromAnsi(TextOf(text).c_str())));
        return E_FAIL;
    });
}
#endif

HRESULT CXLQVFunctions::GetExpression(BSTR name, BSTR* exprStr) {
    return Guarded([&]() -> HRESULT {
        if (!exprStr) return E_POINTER;
        const HostText host_name(name);
        HostBuffer<kExprTextBufferSize> text{};
        if (SPRD_rfn_qvexpr(host_name.get(), text.data()) != 0) return E_FAIL;
        *exprStr = platform::Bstr::FromAnsi(TextOf(text).c_str()).detach();
        return S_OK;
    });
}

HRESULT CXLQVFunctions::GetArcLength(BSTR name, double param1, double param2, int units, double* alen) {
    return Guarded([&]() -> HRESULT {
        if (!alen) return E_POINTER;
        const HostText host_name(name);
        return SPRD_rfn_arclen(host_name.get(), param1, param2, units, alen) == 0 ? S_OK : E_FAIL;
    });
}

HRESULT CXLQVFunctions::GetAttribute(BSTR objName, BSTR attrTitle, int attrType, BSTR* attr) {
    return Guarded([&]() -> HRESULT {
        if (!attr) return E_POINTER;
        const HostText object_name(objName);
        HostText title(attrTitle);
        double number = 0;
        HostBuffer<kAttrTextBufferSize> text{};
        if (SPRD_rfn_qvattr(object_name.get(), title.writable(), attrType, &number, text.data()) != 0) return E_FAIL;
        // Types 1 and 2 are numbers, shown as the user's locale writes them.
        if (attrType == 1 || attrType == 2)
            *attr = platform::Variant(number).converted(VT_BSTR).as_bstr().detach();
        else
            *attr = platform::Bstr::FromAnsi(TextOf(text).c_str()).detach();
        return S_OK;
    });
}

HRESULT CXLQVFunctions::GetComponents(int orientation, int include_count, VARIANT* nameArray) {
    return Guarded([&]() -> HRESULT {
        if (!nameArray) return E_POINTER;
        HostList<SPRD_comps_t> list;
        int n = 0;
        if (SPRD_rfn_components(include_count, list.put(), &n) != 0) return list.LeaveToHost(), E_FAIL;
        // Per component its name and, when asked, its count; one row each, or
        // one column each when orientation is 0.
        const int cells = include_count ? 2 : 1;
        VariantArray array;
        const HRESULT hr = orientation ? array.CreateVariantArray(n, cells) : array.CreateVariantArray(cells, n);
        if (FAILED(hr)) return hr;
        long i = 0;
        for (const SPRD_comps_t* node = list.head(); node && i < n; node = node->next, ++i) {
            const long name_r = orientation ? i : 0, name_c = orientation ? 0 : i;
            array.SetText(name_r, name_c, TextOf(node->name).c_str());
            if (!include_count) continue;
            const long count_r = orientation ? i : 1, count_c = orientation ? 1 : i;
            // The first component's count cell is a blank text.
            if (i == 0)
                array.SetText(count_r, count_c, Blank());
            else
                array.SetNumber(count_r, count_c, node->count);
        }
        return array.FinishVariantArray(nameArray);
    });
}

HRESULT CXLQVFunctions::GetAllAttributes(BSTR name, VARIANT* attrArray) {
    return Guarded([&]() -> HRESULT {
        if (!attrArray) return E_POINTER;
        const HostText host_name(name);
        HostList<SPRD_attrs_t> list;
        int n = 0;
        if (SPRD_rfn_allattr(host_name.get(), list.put(), &n) != 0) return list.LeaveToHost(), E_FAIL;
        VariantArray array;
        const HRESULT hr = array.CreateVariantArray(n, 2);
        if (FAILED(hr)) return hr;
        long i = 0;
        for (const SPRD_attrs_t* node = list.head(); node && i < n; node = node->next, ++i) {
            array.SetText(i, 0, TextOf(node->title).c_str());
            array.SetText(i, 1, TextOf(node->value).c_str());
        }
        return array.FinishVariantArray(attrArray);
    });
}

HRESULT CXLQVFunctions::GetNames(VARIANT* nameArray) {
    return Guarded([&]() -> HRESULT {
        if (!nameArray) return E_POINTER;
        HostList<SPRD_names_t> list;
        int n = 0;
        if (SPRD_rfn_qvnames(list.put(), &n) != 0) return list.LeaveToHost(), E_FAIL;
        VariantArray array;
        const HRESULT hr = array.CreateVariantArray(n, 4);
        if (FAILED(hr)) return hr;
        long i = 0;
        for (const SPRD_names_t* node = list.head(); node && i < n; node = node->next, ++i) {
            array.SetText(i, 0, TextOf(node->text1).c_str());
            array.SetText(i, 1, TextOf(node->text2).c_str());
            array.SetText(i, 2, TextOf(node->text3).c_str());
            array.SetText(i, 3, TextOf(node->text4).c_str());
        }
        return array.FinishVariantArray(nameArray);
    });
}

HRESULT CXLQVFunctions::EvaluateCurve(BSTR name, int evalType, double param1, double param2, int steps,
                                      VARIANT* crvArray) {
    return Guarded([&]() -> HRESULT {
        if (!crvArray) return E_POINTER;
        // The type comes from a worksheet formula and picks the value columns.
        if (evalType < 0 || evalType >= kCurveTypeCount) return E_INVALIDARG;
        const CurveColumns columns = kCurveColumns[evalType];
        const HostText host_name(name);
        HostList<SPRD_evalcrvs_t> list;
        int n = 0;
        if (SPRD_rfn_evalcrv(host_name.get(), evalType, param1, param2, steps, list.put(), &n) != 0) return list.LeaveToHost(), E_FAIL;
        // With more than one step the parameter leads each row.
        const int first = steps == 1 ? 0 : 1;
        VariantArray array;
        const HRESULT hr = array.CreateVariantArray(n, columns.count + first);
        if (FAILED(hr)) return hr;
        long i = 0;
        for (const SPRD_evalcrvs_t* node = list.head(); node && i < n; node = node->next, ++i) {
            if (first) array.SetNumber(i, 0, node->d[0]);
            for (int m = 0; m < columns.count; ++m) array.SetNumber(i, first + m, node->d[1 + columns.offset + m]);
        }
        return array.FinishVariantArray(crvArray);
    });
}

HRESULT CXLQVFunctions::EvaluateSurface(BSTR name, int evalType, double umin, double umax, int numu, double vmin,
                                        double vmax, int numv, VARIANT* surfArray) {
    return Guarded([&]() -> HRESULT {
        if (!surfArray) return E_POINTER;
        const HostText host_name(name);
        HostFace face;
        if (SPRD_rfn_evalsrf(host_name.get(), evalType, umin, umax, numu, vmin, vmax, numv, face.put()) != 0)
            return face.LeaveToHost(), E_FAIL;
        const SPRD_face_data_t& grid = face.get();
        const auto u = [&](int k) { return grid.u_start + k * grid.u_step; };
        const auto v = [&](int j) { return grid.v_start + j * grid.v_step; };
        VariantArray array;
        HRESULT hr = S_OK;
        if (numu == 1 && numv == 1) {
            if (FAILED(hr = array.CreateVariantArray(1, 1))) return hr;
            array.SetNumber(0, 0, face.Value(0, 0));
        } else if (numu == 1) {
            if (FAILED(hr = array.CreateVariantArray(numv, 2))) return hr;
            for (int j = 0; j < numv; ++j) {
                array.SetNumber(j, 0, v(j));
                array.SetNumber(j, 1, face.Value(j, 0));
            }
        } else if (numv == 1) {
            if (FAILED(hr = array.CreateVariantArray(numu, 2))) return hr;
            for (int k = 0; k < numu; ++k) {
                array.SetNumber(k, 0, u(k));
                array.SetNumber(k, 1, face.Value(0, k));
            }
        } else {
            // A table: u parameters across the top, v parameters down the side.
            // Counts from a worksheet formula: a count of -1 gives a table
            // with no elements, which is handed back unwritten.
            if (FAILED(hr = array.CreateVariantTable(static_cast<long long>(numv) + 1, static_cast<long long>(numu) + 1)))
                return hr;
            array.SetText(0, 0, Blank());
            for (int k = 0; k < numu; ++k) array.SetNumber(0, k + 1, u(k));
            for (int j = 0; j < numv; ++j) {
                array.SetNumber(j + 1, 0, v(j));
                for (int k = 0; k < numu; ++k) array.SetNumber(j + 1, k + 1, face.Value(j, k));
            }
        }
        return array.FinishVariantArray(surfArray);
    });
}

HRESULT CXLQVFunctions::GetMassProperties(BSTR name, int evalType, int units, VARIANT* massArray) {
    return Guarded([&]() -> HRESULT {
        if (!massArray) return E_POINTER;
        const HostText host_name(name);
        const int host_units = units < 1 ? 1 : units > 4 ? 4 : units;
        double properties[kMassPropertyCount] = {};
        int status = 2;
        if (SPRD_rfn_mass3d(host_name.get(), evalType, host_units, properties, &status) != 0) return E_FAIL;
        VariantArray array;
        HRESULT hr = S_OK;
        if (evalType == 0) {
            const auto report = XL__mass_report();
            if (FAILED(hr = array.CreateVariantArray(static_cast<long long>(report.size()), 2))) return hr;
            long r = 0;
            for (const MassReportRow& row : report) {
                array.SetText(r, 0, row.label);
                if (row.index == kMassBlankCell)
                    array.SetText(r, 1, Blank());
                else
                    array.SetNumber(r, 1, properties[row.index]);
                ++r;
            }
        } else {
            // One value; three in a row; nine as a 3 x 3 block, one axis per column.
            const MassSelection selection = XL__mass_selection(evalType, status);
            const int rows = selection.count == 9 ? 3 : 1;
            const int columns = selection.count / rows;
            if (FAILED(hr = array.CreateVariantArray(rows, columns))) return hr;
            for (int i = 0; i < selection.count; ++i)
                array.SetNumber(i % rows, i / rows, properties[selection.start + i]);
        }
        return array.FinishVariantArray(massArray);
    });
}

HRESULT CXLQVFunctions::EvaluateGeometricExpression(BSTR name, int arg, double* val) {
    return Guarded([&]() -> HRESULT {
        if (!val) return E_POINTER;
        const HostText host_name(name);
        return SPRD_geom_expr_eval(host_name.get(), arg, val) == 0 ? S_OK : E_FAIL;
    });
}

HRESULT CXLQVFunctions::GetPartUnits(int* units) {
    return Guarded([&]() -> HRESULT {
        if (!units) return E_POINTER;
        *units = SPRD_get_part_units();
        return S_OK;
    });
}
