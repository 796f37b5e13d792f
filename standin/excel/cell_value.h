// A constant value as Excel keeps it in a cell: empty, number, text, boolean
// or error. Dates and currency are numbers; the cell's number format decides
// whether Value hands them out as VT_DATE or VT_CY.
#pragma once
#include "platform/win.h"

#include <string>

#include "platform/variant.h"

namespace excel_standin {

// Excel's error values (CVErr codes); as a VARIANT they are VT_ERROR with
// scode 0x800A0000 + code.
enum class ExcelErrorCode : long {
    Null = 2000,
    Div0 = 2007,
    Value = 2015,
    Ref = 2023,
    Name = 2029,
    Num = 2036,
    NA = 2042,
};

inline constexpr SCODE ErrorScode(ExcelErrorCode code) noexcept {
    return static_cast<SCODE>(0x800A0000u | static_cast<unsigned long>(code));
}

struct CellValue {
    enum class Kind { Empty, Number, Text, Bool, Error };
    Kind kind = Kind::Empty;
    double number = 0.0;
    std::wstring text;
    bool boolean = false;
    ExcelErrorCode error = ExcelErrorCode::NA;

    static CellValue Number(double value) {
        CellValue v;
        v.kind = Kind::Number;
        v.number = value;
        return v;
    }
    static CellValue Text(std::wstring value) {
        CellValue v;
        v.kind = Kind::Text;
        v.text = std::move(value);
        return v;
    }
    static CellValue Bool(bool value) {
        CellValue v;
        v.kind = Kind::Bool;
        v.boolean = value;
        return v;
    }
    static CellValue Error(ExcelErrorCode code) {
        CellValue v;
        v.kind = Kind::Error;
        v.error = code;
        return v;
    }

    bool empty() const noexcept { return kind == Kind::Empty; }
    bool operator==(const CellValue& other) const noexcept;

    // The plain VARIANT: VT_EMPTY, VT_R8, VT_BSTR, VT_BOOL or VT_ERROR.
    platform::Variant ToVariant() const;
    // From what a client puts; strings are taken as they are (no parsing).
    // VT_DATE and VT_CY become numbers. Unsupported types raise DISP_E_TYPEMISMATCH.
    static CellValue FromVariant(const VARIANT& value);
};

// The text Excel shows for an error value: #N/A, #DIV/0!, ...
const wchar_t* ErrorText(ExcelErrorCode code) noexcept;
// The error value of such a text; false when the text names none.
bool ErrorFromText(std::wstring_view text, ExcelErrorCode* code) noexcept;

}  // namespace excel_standin
