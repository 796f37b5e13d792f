// Interface 1, slot 12: Excel evaluates an expression in a scratch cell of the
// active sheet, just beyond its used range.
#include <cstring>
#include <string>

#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/NumberTexts.h"
#include "SPRDDisp.h"

using platform::Dispatch;
using platform::Variant;

namespace {

constexpr int kNumber = 1;
constexpr int kText = 2;
constexpr int kOther = 3;

// The last row or column number of a range: range.Rows(Rows.Count).Row.
long LastLine(IDispatch* range, DISPID lines_member, DISPID number_member) {
    const Dispatch lines = XL__get_object(range, lines_member);
    const long count = platform::Get(lines.get(), xl::kCount).as_long();
    const Dispatch last = XL__get_object(range, lines_member, static_cast<int>(count));
    return platform::Get(last.get(), number_member).as_long();
}

}  // namespace

int XL_evaluate(XLContext* ctx, const char* expression, int, double* value, char* text) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    int result = kOther;
    try {
        std::string formula = "=";
        if (expression) formula += expression[0] == '@' ? expression + 1 : expression;
        const Dispatch sheet = XL__get_object(XL__session_workbook(ctx), xl::kActiveSheet);
        const Dispatch used = XL__get_object(sheet.get(), xl::kUsedRange);
        const long row = LastLine(used.get(), xl::kRows, xl::kRow) + 1;
        const long column = LastLine(used.get(), xl::kColumns, xl::kColumn) + 1;
        const Dispatch cell = XL__get_object(sheet.get(), xl::kCells, static_cast<int>(row), static_cast<int>(column));
        platform::Put(cell.get(), xl::kFormula, platform::Bstr::FromAnsi(formula.c_str()));
        const Variant answer = platform::Get(cell.get(), xl::kValue);
        // The scratch cell is emptied before the value is looked at.
        platform::Put(cell.get(), xl::kFormula, L"");
        // A text result is a number only when it says that number.
        double number = 0;
        if (XL__value_to_number(answer, &number)) {
            result = kNumber;
            text[0] = '\0';
            *value = number;
        } else if (answer.vt == VT_BSTR) {
            const std::string narrow =
                platform::WideToAnsi(std::wstring_view(answer.bstrVal ? answer.bstrVal : L"", SysStringLen(answer.bstrVal)));
            result = kText;
            std::memcpy(text, narrow.c_str(), narrow.size() + 1);
        }
    } catch (...) {
        // Silently: the host gets the kind of result reached so far.
    }
    return result;
}
