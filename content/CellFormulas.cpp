// Interface 7: writing and reading the formulas of single cells, array
// members included. What XL_ask_cell_formula gives for a cell is a text that
// XL_set_cell_formula takes back.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "CellAccess.h"
#include "CellDispids.h"
#include "CellText.h"
#include "CellType.h"
#include "SPRDCell.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/HostText.h"
#include "hostapi/hostsys.h"

using platform::Bstr;
using platform::Dispatch;
using platform::Variant;

namespace {

// The host's formula block holds 151 characters and the NUL once the "@"
// marks are dropped; the anchor block of the array-member form 51 and the NUL.
constexpr std::size_t kLongestFormula = 151;
constexpr std::size_t kLongestAnchor = 51;

// The array-member form: displayed text, this mark, the anchor's address.
constexpr char kMemberMark = '\\';

// English (United States) as the locale defines it, without the user's own
// overrides: number constants reach the host with a decimal point and
// without grouping, whatever the user's locale or settings.
constexpr LCID kEnglishUnitedStates = 0x409;

// What Excel reads as a formula: a text that begins with "=". Anything else
// is a constant and keeps every character.
bool IsFormulaText(std::string_view text) { return !text.empty() && text.front() == '='; }

// Drops every "@" outside the literals of a formula: an "@" there is Excel's
// implicit-intersection mark. Literals are strings between double quotes and
// sheet or workbook names between apostrophes; inside either, an "@" and the
// other kind of quote are plain characters. A doubled quote inside its own
// literal closes and reopens it, which keeps the state right. The text is
// walked by character, so the second byte of a double-byte character is never
// taken for an "@" or a quote.
std::string WithoutAtMarks(std::string_view formula) {
    if (!IsFormulaText(formula)) return std::string(formula);
    std::string filtered;
    filtered.reserve(formula.size());
    char literal = '\0';  // the quote of the literal the walk is in, or none
    for (std::size_t pos = 0; pos < formula.size();) {
        const std::size_t size = XL__host_char_size(formula, pos);
        const char c = size == 1 ? formula[pos] : '\0';
        if (literal != '\0') {
            if (c == literal) literal = '\0';
        } else if (c == '"' || c == '\'') {
            literal = c;
        }
        if (!(c == '@' && literal == '\0')) filtered.append(formula.substr(pos, size));
        pos += size;
    }
    return filtered;
}

Variant ShortInt(short value) {
    Variant v;
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

// The cell's A1 address without dollar signs, e.g. B2.
Bstr RelativeAddress(IDispatch* cell) {
    const Variant address = platform::Get(cell, xl::kAddress, ShortInt(0), ShortInt(0), static_cast<int>(xl::kA1),
                                          Variant::Missing(), Variant::Missing());
    return XL__value_to_bstr(address);
}

bool IsTrue(const Variant& value) {
    Variant flag;
    platform::ThrowIfFailed(XL__change_type(flag, value, VT_BOOL));
    return flag.boolVal != VARIANT_FALSE;
}

// Formulas the host's blocks cannot hold are refused whole: a cut formula is
// a different formula.
void Refuse(const char* reason) { ERROR_lprintf("SHEETLNK: XL_set_cell_formula refused %s\n", reason); }

std::optional<std::string> FormulaToSet(const char* formula) {
    if (!formula) {
        Refuse("a missing formula");
        return std::nullopt;
    }
    std::string filtered = WithoutAtMarks(formula);
    if (filtered.size() > kLongestFormula) {
        Refuse("a formula longer than 151 characters");
        return std::nullopt;
    }
    const std::size_t mark = XL__find_host_char(filtered, kMemberMark);
    if (mark != std::string::npos && filtered.size() - mark - 1 > kLongestAnchor) {
        Refuse("an array anchor longer than 51 characters");
        return std::nullopt;
    }
    return filtered;
}

// A member of an array formula: the anchor's formula goes as an array formula
// over the block from the anchor to this cell. Excel refuses a block that
// cuts through an array; that refusal is no failure of the entry.
void SetArrayMember(IDispatch* sheet, int row, int col, std::string_view anchor_text) {
    const Dispatch cell = XL__sheet_cell(sheet, row, col);
    const Bstr address = RelativeAddress(cell.get());
    const std::wstring anchor = platform::AnsiToWide(std::string(anchor_text).c_str());
    const std::wstring block = anchor + L":" + std::wstring(address.view());
    const Dispatch target = XL__get_object(sheet, xl::kRange, Bstr(std::wstring_view(block)), Variant::Missing());
    const Dispatch anchor_cell =
        XL__get_object(sheet, xl::kRange, Bstr(std::wstring_view(anchor)), Variant::Missing());
    try {
        const Variant formula = platform::Get(anchor_cell.get(), xl::kFormula);
        platform::Put(target.get(), xl::cells::kFormulaArray, formula);
    } catch (const platform::ComError&) {
        // Dropped on purpose, see above.
    }
}

// Text + "\" + the anchor's address for a member other than the anchor; the
// formula itself for the anchor.
Bstr ArrayFormulaText(IDispatch* sheet, IDispatch* cell, int row, int col, const Bstr& formula, const Bstr& text) {
    const Dispatch block = XL__get_object(cell, xl::cells::kCurrentArray);
    const long anchor_row = platform::Get(block.get(), xl::kRow).as_long();
    const long anchor_col = platform::Get(block.get(), xl::kColumn).as_long();
    const Dispatch cells = XL__get_object(sheet, xl::kCells);
    const Dispatch anchor = XL__get_object(cells.get(), xl::kItem, anchor_row, anchor_col);
    const Bstr address = RelativeAddress(anchor.get());
    if (anchor_row == row && anchor_col == static_cast<long>(col) + 1) return formula;
    std::wstring member(text.view());
    member += static_cast<wchar_t>(kMemberMark);
    member += address.view();
    return Bstr(std::wstring_view(member));
}

// A number constant as a formula: "=" and the number in English form.
Bstr NumberAsFormula(const Variant& value) {
    Bstr number;
    if (FAILED(VarBstrFromR8(value.dblVal, kEnglishUnitedStates, LOCALE_NOUSEROVERRIDE, number.put())))
        number = XL__value_to_bstr(value);
    return Bstr(std::wstring_view(L"=" + std::wstring(number.view())));
}

}  // namespace

int XL_set_cell_formula(XLContext* ctx, int row, int col, const char* formula) {
    const std::optional<std::string> filtered = FormulaToSet(formula);
    if (!filtered) return 0;
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), 0) {
        const Dispatch sheet = XL__active_sheet(ctx);
        const std::size_t mark = XL__find_host_char(*filtered, kMemberMark);
        if (mark == std::string::npos) {
            XL__put_sheet_cell(sheet.get(), row, col, Variant(Bstr::FromAnsi(filtered->c_str())));
        } else {
            SetArrayMember(sheet.get(), row, col, std::string_view(*filtered).substr(mark + 1));
        }
        return 1;
    } XL_END_ENTRY;
}

XL_cell_type XL_ask_cell_formula(XLContext* ctx, int row, int col, char** text) {
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), XL_cell_other) {
        const Dispatch sheet = XL__active_sheet(ctx);
        const Dispatch cell = XL__sheet_cell(sheet.get(), row, col);
        if (IsTrue(platform::Get(cell.get(), xl::cells::kHasFormula))) {
            const Bstr formula = XL__value_to_bstr(platform::Get(cell.get(), xl::kFormula));
            const Bstr shown = XL__value_to_bstr(platform::Get(cell.get(), xl::kText));
            // A formula that shows a single blank counts as empty.
            if (shown.view() == L" ") {
                *text = nullptr;
                return XL_cell_empty;
            }
            const Bstr result = IsTrue(platform::Get(cell.get(), xl::cells::kHasArray))
                                    ? ArrayFormulaText(sheet.get(), cell.get(), row, col, formula, shown)
                                    : formula;
            *text = XL__bstr_to_host_string(&result);
            return XL_cell_formula;
        }
        const Variant value = platform::Get(cell.get(), xl::kValue);
        if (value.vt == VT_EMPTY) {
            *text = nullptr;
            return XL_cell_empty;
        }
        if (value.vt == VT_R8) {
            const Bstr number = NumberAsFormula(value);
            *text = XL__bstr_to_host_string(&number);
            return XL_cell_formula;
        }
        const Bstr shown = XL__value_to_bstr(platform::Get(cell.get(), xl::kText));
        *text = XL__bstr_to_host_string(&shown);
        return XL_cell_text;
    } XL_END_ENTRY;
}
