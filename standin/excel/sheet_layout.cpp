#include "sheet_layout.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <optional>
#include <vector>

#include "a1_address.h"
#include "cell_text.h"
#include "formula_eval.h"
#include "range_values.h"

namespace excel_standin {
namespace {

using platform::Variant;

// The standard font (10-point Arial) at 96 pixels per inch: a digit is 7
// pixels wide, a column has 5 pixels of margin, a pixel is 0.75 point.
constexpr double kDigitPixels = 7.0;
constexpr double kMarginPixels = 5.0;
constexpr double kPointsPerPixel = 0.75;
constexpr double kLargestColumnWidth = 255.0;
constexpr double kLargestRowHeight = 409.0;
// A row fitted to a font is 1.275 times the font's size high (12.75 for 10 points).
constexpr double kRowPerFontPoint = 1.275;

constexpr long xlPasteAll = -4104;
constexpr long xlPasteValues = -4163;
constexpr long xlPasteFormulas = -4123;
constexpr long xlPasteFormats = -4122;
constexpr long xlPasteSpecialOperationNone = -4142;

// Pixels of a column ColumnWidth characters wide; a hidden column has none.
double ColumnPixels(double width) {
    if (width <= 0) return 0;
    if (width < 1) return std::trunc(width * (kDigitPixels + kMarginPixels) + 0.5);
    return std::trunc(width * kDigitPixels + 0.5) + kMarginPixels;
}

bool HasContent(const Cell& cell) { return !cell.value.empty() || cell.has_formula(); }

bool WholeColumns(const Rect& a) { return a.row1 == 1 && a.row2 == SheetRows(); }
bool WholeRows(const Rect& a) { return a.col1 == 1 && a.col2 == SheetColumns(); }

// A reference of a formula moved by (rows, cols): the parts without $ move;
// a reference moved off the sheet becomes #REF!.
std::wstring ShiftFormula(const std::wstring& formula, long rows, long cols) {
    std::wstring out;
    const std::size_t n = formula.size();
    std::size_t i = 0;
    auto word_char = [](wchar_t c) { return std::iswalnum(c) || c == L'_' || c == L'.'; };
    while (i < n) {
        const wchar_t c = formula[i];
        if (c == L'"' || c == L'\'') {  // texts and quoted sheet names stay as they are
            const std::size_t end = formula.find(c, i + 1);
            const std::size_t stop = end == std::wstring::npos ? n : end + 1;
            out.append(formula, i, stop - i);
            i = stop;
            continue;
        }
        if (!(c == L'$' || std::iswalpha(c))) {
            out += c;
            ++i;
            continue;
        }
        std::size_t j = i;
        const bool col_abs = formula[j] == L'$';
        if (col_abs) ++j;
        const std::size_t letters_at = j;
        while (j < n && std::iswalpha(formula[j])) ++j;
        const std::size_t letters = j - letters_at;
        const bool row_abs = j < n && formula[j] == L'$';
        if (row_abs) ++j;
        const std::size_t digits_at = j;
        while (j < n && std::iswdigit(formula[j])) ++j;
        const bool is_reference = letters >= 1 && letters <= 3 && j > digits_at &&
                                  (j == n || (!word_char(formula[j]) && formula[j] != L'('));
        if (!is_reference) {
            std::size_t k = i + 1;
            while (k < n && word_char(formula[k])) ++k;
            out.append(formula, i, k - i);
            i = k;
            continue;
        }
        long col = ColumnFromLetters(std::wstring_view(formula).substr(letters_at, letters));
        long row = std::wcstol(formula.c_str() + digits_at, nullptr, 10);
        if (col == 0) {  // letters beyond the last column: a name
            out.append(formula, i, j - i);
            i = j;
            continue;
        }
        if (!col_abs) col += cols;
        if (!row_abs) row += rows;
        if (col < 1 || col > SheetColumns() || row < 1 || row > SheetRows()) {
            out += L"#REF!";
        } else {
            out += (col_abs ? L"$" : L"") + ColumnLetters(col) + (row_abs ? L"$" : L"") + std::to_wstring(row);
        }
        i = j;
    }
    return out;
}

struct PasteSpec {
    long paste = xlPasteAll;
    bool skip_blanks = false;
    bool transpose = false;
};

// Pastes the block `from` of `source` with its top-left cell at (row, col) of the target.
void PasteBlock(const RangeRef& source, const Rect& from, const RangeRef& target, long row, long col,
                const PasteSpec& spec) {
    const long rows = spec.transpose ? from.columns() : from.rows();
    const long cols = spec.transpose ? from.rows() : from.columns();
    const Rect to{row, col, row + rows - 1, col + cols - 1};
    if (to.row2 > SheetRows() || to.col2 > SheetColumns()) {
        RaiseExcelError(L"PasteSpecial method of Range class failed");
    }
    CheckWritable(target, to);
    // The copied cells as they are now, before any of them is overwritten.
    struct Copied {
        long row, col;  // in the target
        std::optional<Cell> cell;
        CellValue value;
    };
    std::vector<Copied> copied;
    for (long r = from.row1; r <= from.row2; ++r) {
        for (long c = from.col1; c <= from.col2; ++c) {
            const long dr = r - from.row1, dc = c - from.col1;
            Copied item{spec.transpose ? row + dc : row + dr, spec.transpose ? col + dr : col + dc, std::nullopt, {}};
            if (const Cell* cell = source.sheet->Find(r, c)) {
                item.cell = *cell;
                item.value = CurrentValue(source.book.get(), *source.sheet, r, c);
            }
            copied.push_back(std::move(item));
        }
    }
    SheetModel& sheet = *target.sheet;
    for (Copied& item : copied) {
        const bool blank = !item.cell || !HasContent(*item.cell);
        if (blank && spec.skip_blanks) continue;
        Cell cell = item.cell.value_or(Cell{});
        Cell& into = sheet.At(item.row, item.col);
        if (cell.has_formula()) {
            cell.formula = ShiftFormula(cell.formula, row - from.row1, col - from.col1);
        }
        switch (spec.paste) {
            case xlPasteAll:
                cell.array.reset();
                into = std::move(cell);
                break;
            case xlPasteFormulas:
                into.value = cell.value;
                into.formula = cell.formula;
                into.array.reset();
                break;
            case xlPasteValues:
                into.value = item.value;
                into.formula.clear();
                into.array.reset();
                break;
            case xlPasteFormats: into.format = cell.format; break;
        }
        if (into.has_formula()) into.value = CurrentValue(target.book.get(), sheet, item.row, item.col);
        if (into.blank()) sheet.cells.erase({item.row, item.col});
    }
    target.book->saved = false;
}

}  // namespace

double ColumnWidthOf(const SheetModel& sheet, long col) {
    const auto it = sheet.column_widths.find(col);
    return it == sheet.column_widths.end() ? sheet.standard_width : it->second;
}

double RowHeightOf(const SheetModel& sheet, long row) {
    const auto it = sheet.row_heights.find(row);
    return it == sheet.row_heights.end() ? sheet.standard_height : it->second;
}

Variant RangeWidth(const RangeRef& range) {
    const Rect& a = range.areas.front();
    double pixels = 0;
    for (long col = a.col1; col <= a.col2; ++col) pixels += ColumnPixels(ColumnWidthOf(*range.sheet, col));
    return Variant(pixels * kPointsPerPixel);
}

Variant RangeHeight(const RangeRef& range) {
    const Rect& a = range.areas.front();
    // Rows without a height of their own have the standard one.
    double points = static_cast<double>(a.rows()) * range.sheet->standard_height;
    for (const auto& [row, height] : range.sheet->row_heights) {
        if (row >= a.row1 && row <= a.row2) points += height - range.sheet->standard_height;
    }
    return Variant(points);
}

Variant AutoFitRange(const RangeRef& range) {
    SheetModel& sheet = *range.sheet;
    for (const Rect& a : range.areas) {
        const bool columns = range.mode == RangeMode::Columns || (range.mode == RangeMode::Cells && WholeColumns(a));
        const bool rows = range.mode == RangeMode::Rows || (range.mode == RangeMode::Cells && WholeRows(a));
        if (!columns && !rows) RaiseExcelError(L"AutoFit method of Range class failed");
        // The widest displayed text (characters) of each column, the largest font of each row.
        std::map<long, double> fitted;
        for (const auto& [key, cell] : sheet.cells) {
            if (!a.contains(key.first, key.second) || !HasContent(cell)) continue;
            if (columns) {
                const std::wstring text = DisplayText(CurrentValue(range.book.get(), sheet, key.first, key.second),
                                                      cell.format.number_format);
                double& width = fitted[key.second];
                width = std::max(width, std::min(static_cast<double>(text.size()), kLargestColumnWidth));
            } else {
                double& height = fitted[key.first];
                height = std::max(height, std::min(cell.format.font_size * kRowPerFontPoint, kLargestRowHeight));
            }
        }
        const long first = columns ? a.col1 : a.row1;
        const long last = columns ? a.col2 : a.row2;
        for (long line = first; line <= last; ++line) {
            const auto it = fitted.find(line);
            auto& sizes = columns ? sheet.column_widths : sheet.row_heights;
            // A line without content goes back to the standard size.
            if (it == fitted.end()) sizes.erase(line);
            else sizes[line] = it->second;
        }
    }
    range.book->saved = false;
    return Variant(true);
}

void ShiftLineSizes(SheetModel& sheet, const Rect& deleted, bool columns) {
    auto& sizes = columns ? sheet.column_widths : sheet.row_heights;
    const long first = columns ? deleted.col1 : deleted.row1;
    const long count = columns ? deleted.columns() : deleted.rows();
    std::map<long, double> moved;
    for (const auto& [line, size] : sizes) {
        if (line < first) moved[line] = size;
        else if (line >= first + count) moved[line - count] = size;
    }
    sizes = std::move(moved);
}

Variant CopyRange(const RangeRef& source, const Call& call) {
    if (source.areas.size() != 1) RaiseExcelError(L"That command cannot be used on multiple selections.");
    if (call.has(0)) {
        const auto destination = RangeOf(call.Object(0).get());
        if (!destination) RaiseExcelError(L"Copy method of Range class failed");
        const Rect& to = destination->areas.front();
        PasteBlock(source, source.areas.front(), *destination, to.row1, to.col1, PasteSpec{});
        return Variant(true);
    }
    source.app->clipboard = ApplicationModel::CopiedBlock{source.book, source.sheet, source.areas.front()};
    return Variant(true);
}

Variant PasteSpecialRange(const RangeRef& destination, const Call& call) {
    const std::wstring failure = L"PasteSpecial method of Range class failed";
    const auto& clip = destination.app->clipboard;
    if (!clip) RaiseExcelError(failure);
    const BookPtr book = clip->book.lock();
    const SheetPtr sheet = clip->sheet.lock();
    if (!book || !sheet || book->IndexOf(*sheet) == 0) RaiseExcelError(failure);
    PasteSpec spec;
    spec.paste = call.Long(0, xlPasteAll);
    // Only the plain paste is modelled: an arithmetic operation is refused.
    if (call.Long(1, xlPasteSpecialOperationNone) != xlPasteSpecialOperationNone) RaiseExcelError(failure);
    if (spec.paste != xlPasteAll && spec.paste != xlPasteValues && spec.paste != xlPasteFormulas &&
        spec.paste != xlPasteFormats) {
        RaiseExcelError(failure);
    }
    spec.skip_blanks = call.Bool(2, false);
    spec.transpose = call.Bool(3, false);
    const RangeRef source{destination.app, book, sheet, {clip->area}};
    const Rect& to = destination.areas.front();
    PasteBlock(source, clip->area, destination, to.row1, to.col1, spec);
    return Variant(true);
}

Variant CalculateRange(const RangeRef& range) {
    for (const Rect& a : range.areas) {
        for (auto& [key, cell] : range.sheet->cells) {
            if (a.contains(key.first, key.second) && cell.has_formula()) {
                cell.value = CurrentValue(range.book.get(), *range.sheet, key.first, key.second);
            }
        }
    }
    return Variant(true);
}

bool ConfirmSheetDeletion(ApplicationModel& app) {
    if (!app.display_alerts) return true;
    app.alerts_shown.push_back(
        L"Data may exist in the sheet(s) selected for deletion. To permanently delete the data, press Delete.");
    return app.alert_answer;
}

}  // namespace excel_standin
