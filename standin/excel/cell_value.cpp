#include "cell_value.h"

#include "dispatch_object.h"

namespace excel_standin {
namespace {

struct ErrorName {
    ExcelErrorCode code;
    const wchar_t* text;
};
constexpr ErrorName kErrorNames[] = {
    {ExcelErrorCode::Null, L"#NULL!"}, {ExcelErrorCode::Div0, L"#DIV/0!"}, {ExcelErrorCode::Value, L"#VALUE!"},
    {ExcelErrorCode::Ref, L"#REF!"},   {ExcelErrorCode::Name, L"#NAME?"},  {ExcelErrorCode::Num, L"#NUM!"},
    {ExcelErrorCode::NA, L"#N/A"},
};

}  // namespace

const wchar_t* ErrorText(ExcelErrorCode code) noexcept {
    for (const ErrorName& e : kErrorNames) {
        if (e.code == code) return e.text;
    }
    return L"#N/A";
}

bool ErrorFromText(std::wstring_view text, ExcelErrorCode* code) noexcept {
    for (const ErrorName& e : kErrorNames) {
        if (text == e.text) {
            *code = e.code;
            return true;
        }
    }
    return false;
}

bool CellValue::operator==(const CellValue& other) const noexcept {
    if (kind != other.kind) return false;
    switch (kind) {
        case Kind::Empty: return true;
        case Kind::Number: return number == other.number;
        case Kind::Text: return text == other.text;
        case Kind::Bool: return boolean == other.boolean;
        case Kind::Error: return error == other.error;
    }
    return false;
}

platform::Variant CellValue::ToVariant() const {
    switch (kind) {
        case Kind::Empty: return {};
        case Kind::Number: return platform::Variant(number);
        case Kind::Text: return platform::Variant(platform::Bstr(std::wstring_view(text)));
        case Kind::Bool: return platform::Variant(boolean);
        case Kind::Error: return ErrorVariant(ErrorScode(error));
    }
    return {};
}

CellValue CellValue::FromVariant(const VARIANT& value) {
    const VARIANT& v = Deref(value);
    switch (v.vt & ~VT_BYREF) {
        case VT_EMPTY:
        case VT_NULL: return {};
        case VT_BSTR: return Text(ToText(v));
        case VT_BOOL: return Bool(ToBool(v));
        case VT_ERROR: {
            const SCODE code = (v.vt & VT_BYREF) ? *v.pscode : v.scode;
            if ((static_cast<unsigned long>(code) & 0xFFFF0000u) == 0x800A0000u) {
                return Error(static_cast<ExcelErrorCode>(code & 0xFFFF));
            }
            return Error(ExcelErrorCode::NA);
        }
        case VT_I1: case VT_I2: case VT_I4: case VT_INT: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UINT:
        case VT_R4: case VT_R8: case VT_DATE: case VT_CY: case VT_DECIMAL: case VT_I8: case VT_UI8:
            return Number(ToDouble(v));
        default: RaiseHresult(DISP_E_TYPEMISMATCH);
    }
}

}  // namespace excel_standin
