// Interface 7: writing and reading the formulas of single cells, array
// members included. What XL_ask_cell_formula gives for a cell is a text that
// XL_set_cell_formula takes back.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "CellAccess.h"
#include "CellDispids.h"
#include "CellText.h"
#include "CellType.h"
#include "SPRDCell.h"
#include "shared/CellAddress.h"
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
// marks are dropped.
constexpr std::size_t kLongestFormula = 151;

// The array-member form: displayed text, this mark, the anchor's address.
constexpr char kMemberMark = '\\';
// The longest row number of an A1 address (1048576).
constexpr std::size_t kMostRowDigits = 7;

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
    return filtered;
}

// The anchor a member text names: the relative A1 address behind its last
// backslash (B2, never $B$2 or b2), as XL_ask_cell_formula writes it.
struct Anchor {
    std::string address;
    long row;
    long column;  // 1-based
};

// The anchor of a text in the array-member form for the cell at row and
// Excel column: an address above and to the left of the cell, or the cell's
// own row or column. Any other text (no backslash, a backslash inside a
// string, a yen sign of code page 932, a text behind it that is no such
// address) has none and goes as it is.
std::optional<Anchor> MemberAnchor(std::string_view text, int row, int column) {
    const std::size_t mark = XL__find_last_host_char(text, kMemberMark);
    if (mark == std::string_view::npos) return std::nullopt;
    const std::string_view address = text.substr(mark + 1);
    std::size_t letters = 0;
    while (letters < address.size() && address[letters] >= 'A' && address[letters] <= 'Z') ++letters;
    const std::string_view digits = address.substr(letters);
    if (letters == 0 || letters > 3 || digits.empty() || digits.size() > kMostRowDigits || digits.front() == '0' ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    Anchor anchor{std::string(address), std::stol(std::string(digits)),
                  XL__column_of_letters(std::string(address.substr(0, letters)).c_str()) + 1L};
    const bool above_left = anchor.row <= row && anchor.column <= column;
    if (!above_left || (anchor.row == row && anchor.column == column)) return std::nullopt;
    return anchor;
}

// A rectangle of cells in Excel's numbers.
struct Block {
    long row1, column1, row2, column2;
    bool Contains(long row, long column) const {
        return row >= row1 && row <= row2 && column >= column1 && column <= column2;
    }
    std::string Address() const {
        return XL__letters_of_column(column1) + std::to_string(row1) + ":" + XL__letters_of_column(column2) +
               std::to_string(row2);
    }
};

// The array formula anchored at the anchor cell, if it has one.
std::optional<Block> AnchoredArray(IDispatch* anchor_cell, const Anchor& anchor) {
    if (!IsTrue(platform::Get(anchor_cell, xl::cells::kHasArray))) return std::nullopt;
    const Dispatch array = XL__get_object(anchor_cell, xl::cells::kCurrentArray);
    const XL_range_extent extent = XL__range_extent(array.get());
    if (extent.row1 != anchor.row || extent.col1 != anchor.column) return std::nullopt;
    return Block{extent.row1, extent.col1, extent.row2, extent.col2};
}

// Whether a cell's formula text is a member text naming the anchor: what the
// host writes for a member of that array while the array is not yet whole
// stands as a constant until the member that completes it comes.
bool NamesAnchor(const Variant& element, const std::wstring& anchor) {
    if (element.vt != VT_BSTR || !element.bstrVal) return false;
    const std::wstring_view text(element.bstrVal, SysStringLen(element.bstrVal));
    const std::size_t mark = text.rfind(static_cast<wchar_t>(kMemberMark));
    return mark != std::wstring_view::npos && text.substr(mark + 1) == anchor;
}

// Whether every cell of the block that the member's array would newly take,
// other than the cell itself, is the host's to take: empty, or holding a
// member text of the same anchor. Formula of a block gives each cell's
// formula or constant, and an empty text for an empty cell.
bool OnlyHostCellsTaken(IDispatch* block_range, const Block& block, const std::optional<Block>& taken,
                        const Anchor& anchor, long row, long column) {
    const Variant formulas = platform::Get(block_range, xl::kFormula);
    if (formulas.vt != (VT_ARRAY | VT_VARIANT) || !formulas.parray || SafeArrayGetDim(formulas.parray) != 2)
        return false;
    LONG row_base = 0, column_base = 0;
    platform::ThrowIfFailed(SafeArrayGetLBound(formulas.parray, 1, &row_base));
    platform::ThrowIfFailed(SafeArrayGetLBound(formulas.parray, 2, &column_base));
    const std::wstring anchor_address(anchor.address.begin(), anchor.address.end());
    for (long r = block.row1; r <= block.row2; ++r) {
        for (long c = block.column1; c <= block.column2; ++c) {
            if ((r == block.row1 && c == block.column1) || (r == row && c == column)) continue;
            if (taken && taken->Contains(r, c)) continue;
            LONG index[2] = {static_cast<LONG>(row_base + r - block.row1),
                             static_cast<LONG>(column_base + c - block.column1)};
            Variant element;
            platform::ThrowIfFailed(SafeArrayGetElement(formulas.parray, index, element.put()));
            const bool empty = element.vt == VT_EMPTY || (element.vt == VT_BSTR && SysStringLen(element.bstrVal) == 0);
            if (!empty && !NamesAnchor(element, anchor_address)) return false;
        }
    }
    return true;
}

// A member of an array formula: the anchor's formula goes as an array formula
// over the block from the anchor to this cell, together with the array the
// anchor already has (so that members written row by row or column by
// column never cut it). False, with nothing written, when the sheet does not
// make the text a member: the anchor holds no formula, or the block would
// take a cell of the user's, one that is neither empty, nor of that array,
// nor holding a member text of the same anchor (the host's own write-back
// over cells that hold the array's values: its members stand as texts until
// the last one completes the array). A cell that already is a member of that
// array is left as it is. Excel's refusal of the array put is a failure of
// the entry.
bool SetArrayMember(IDispatch* sheet, int row, int col, const Anchor& anchor) {
    const long column = static_cast<long>(col) + 1;
    const Dispatch anchor_cell =
        XL__get_object(sheet, xl::kRange, Bstr::FromAnsi(anchor.address.c_str()), Variant::Missing());
    if (!IsTrue(platform::Get(anchor_cell.get(), xl::cells::kHasFormula))) return false;
    const std::optional<Block> array = AnchoredArray(anchor_cell.get(), anchor);
    if (array && array->Contains(row, column)) return true;
    Block block{anchor.row, anchor.column, row, column};
    if (array) {
        block.row2 = std::max(block.row2, array->row2);
        block.column2 = std::max(block.column2, array->column2);
    }
    const Dispatch target =
        XL__get_object(sheet, xl::kRange, Bstr::FromAnsi(block.Address().c_str()), Variant::Missing());
    if (!OnlyHostCellsTaken(target.get(), block, array, anchor, row, column)) return false;
    const Variant formula = platform::Get(anchor_cell.get(), xl::kFormula);
    platform::Put(target.get(), xl::cells::kFormulaArray, formula);
    return true;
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
        const std::optional<Anchor> anchor = MemberAnchor(*filtered, row, col + 1);
        if (anchor && SetArrayMember(sheet.get(), row, col, *anchor)) return 1;
        XL__put_sheet_cell(sheet.get(), row, col, Variant(Bstr::FromAnsi(filtered->c_str())));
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
