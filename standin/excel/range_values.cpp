/*
 * Reads and writes cell contents for a range over a sheet model: value and formula-text getters,
 * checks run before writes for sheet protection and array formulas, and a single-cell setter.
 * PutCell reads a string the way typed input is read, as a formula, number, boolean, error or
 * text, and evaluates a formula once to reject bad syntax before caching its result. Stored cells
 * live in a map ordered by (row, column), cells left blank are erased, and every write clears the
 * workbook's saved flag.
 */
#include "range_values.h"

#include <cwctype>

#include "cell_text.h"
#include "dispatch_object.h"
#include "formula_eval.h"

namespace excel_standin {
namespace {

bool ParseNumber(const std::wstring& text, double* out) {
    std::size_t start = 0, end = text.size();
    while (start < end && text[start] == L' ') ++start;
    while (end > start && text[end - 1] == L' ') --end;
    if (start == end) return false;
    const std::wstring trimmed = text.substr(start, end - start);
    wchar_t* stop = nullptr;
    const double value = std::wcstod(trimmed.c_str(), &stop);
    if (!stop || *stop != 0) return false;
    // Rejects forms wcstod accepts that end in a letter, such as "inf" or "nan", so they stay
    // text; "1e5" still passes.
    if (!std::iswdigit(trimmed.back()) && trimmed.back() != L'.') return false;
    *out = value;
    return true;
}

// Renders a stored constant as formula text would show it, with booleans as TRUE or FALSE.
std::wstring ConstantText(const CellValue& value) {
    switch (value.kind) {
        case CellValue::Kind::Empty: return L"";
        case CellValue::Kind::Number: return GeneralNumberText(value.number);
        case CellValue::Kind::Text: return value.text;
        case CellValue::Kind::Bool: return value.boolean ? L"TRUE" : L"FALSE";
        case CellValue::Kind::Error: return ErrorText(value.error);
    }
    return L"";
}

}  // namespace

// Counts stored unlocked cells inside the area; keys are unique, so the count reaches the area
// size only if every cell is unlocked. A 2x2 area with three unlocked entries gives 3 < 4 and
// raises.
void CheckWritable(const RangeRef& range, const Rect& area) {
    const SheetModel& sheet = *range.sheet;
    if (!sheet.protect_contents) return;
    // Unlocked cells carry their own entry; every other cell is locked.
    const long cells = area.rows() * area.columns();
    long unlocked = 0;
    for (const auto& [key, cell] : sheet.cells) {
        if (area.contains(key.first, key.second) && !cell.format.locked) ++unlocked;
    }
    if (unlocked < cells) {
        RaiseExcelError(L"The cell or chart you are trying to change is protected and therefore read-only.");
    }
}

// Raises the message when a stored cell in the area belongs to an array whose top-left or
// bottom-right corner lies outside it.
void CheckWholeArrays(const RangeRef& range, const Rect& area, const wchar_t* message) {
    // Only the stored cells inside the area, row by row (cells are ordered by
    // row, then column), so that a write to one cell does not walk the sheet.
    const auto& cells = range.sheet->cells;
    auto it = cells.lower_bound({area.row1, area.col1});
    while (it != cells.end() && it->first.first <= area.row2) {
        const auto [row, col] = it->first;
        if (col < area.col1) {
            // Left of the area on this row, so jump to its first column.
            it = cells.lower_bound({row, area.col1});
            continue;
        }
        if (col > area.col2) {
            // Past the right edge, so jump to the next row. For area B2:C3, key (2,7) jumps to
            // (3,2).
            it = cells.lower_bound({row + 1, area.col1});
            continue;
        }
        if (const auto& array = it->second.array) {
            if (!area.contains(array->row1, array->col1) || !area.contains(array->row2, array->col2)) {
                RaiseExcelError(message);
            }
        }
        ++it;
    }
}

// With raw false, a number reads back as a date or currency variant when its format says so; cells
// with no entry use the default format.
platform::Variant CellValueVariant(const RangeRef& range, long row, long col, bool raw) {
    const CellValue value = CurrentValue(range.book.get(), *range.sheet, row, col);
    if (!raw && value.kind == CellValue::Kind::Number) {
        const Cell* cell = range.sheet->Find(row, col);
        const std::wstring& format = cell ? cell->format.number_format : CellFormat{}.number_format;
        if (IsDateFormat(format)) return DateVariant(value.number);
        if (IsCurrencyFormat(format)) return CurrencyVariant(value.number);
    }
    return value.ToVariant();
}

std::wstring CellFormulaText(const RangeRef& range, long row, long col) {
    const Cell* cell = range.sheet->Find(row, col);
    if (!cell) return L"";
    if (cell->has_formula()) return cell->formula;
    return ConstantText(cell->value);
}

void PutCell(const RangeRef& range, long row, long col, const VARIANT& put) {
    SheetModel& sheet = *range.sheet;
    const VARIANT& value = Deref(put);
    Cell& cell = sheet.At(row, col);
    // Storing a constant also drops any formula and array membership.
    auto set_constant = [&](CellValue v) {
        cell.value = std::move(v);
        cell.formula.clear();
        cell.array.reset();
    };
    switch (value.vt & ~VT_BYREF) {
        case VT_EMPTY:
        case VT_NULL: set_constant({}); break;
        case VT_DATE:
            set_constant(CellValue::Number(ToDouble(value)));
            // Only a General format is replaced, so an existing format is kept.
            if (cell.format.number_format == L"General") cell.format.number_format = L"m/d/yyyy";
            break;
        case VT_CY:
            set_constant(CellValue::Number(ToDouble(value)));
            if (cell.format.number_format == L"General") cell.format.number_format = L"$#,##0.00_);($#,##0.00)";
            break;
        case VT_BSTR: {
            const std::wstring text = ToText(value);
            double number = 0;
            ExcelErrorCode error{};
            // Text format stores the string verbatim, even if it starts with "=" or looks numeric.
            if (cell.format.number_format == L"@") {
                set_constant(CellValue::Text(text));
            } else if (text.size() > 1 && text[0] == L'=') {
                try {
                    (void)EvaluateFormula(text, range.book.get(), sheet);
                } catch (const FormulaSyntaxError&) {
                    RaiseExcelError();
                }
                cell.formula = text;
                cell.array.reset();
                // The cached value is refilled once the formula is stored.
                cell.value = {};
            } else if (text.empty()) {
                set_constant({});
            } else if (ParseNumber(text, &number)) {
                set_constant(CellValue::Number(number));
            } else if (SameName(text, L"TRUE") || SameName(text, L"FALSE")) {
                set_constant(CellValue::Bool(SameName(text, L"TRUE")));
            } else if (ErrorFromText(text, &error)) {
                set_constant(CellValue::Error(error));
            } else {
                set_constant(CellValue::Text(text));
            }
            break;
        }
        default: set_constant(CellValue::FromVariant(value)); break;
    }
    // Recomputed after storing, so the value comes from the new formula.
    if (cell.has_formula()) cell.value = CurrentValue(range.book.get(), sheet, row, col);
    // Blank cells are erased so the map holds only meaningful entries.
    if (cell.blank()) sheet.cells.erase({row, col});
    range.book->saved = false;
}

}  // namespace excel_standin
