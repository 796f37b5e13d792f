// Range: a block of cells (or several) on a worksheet.
#include <algorithm>

#include "a1_address.h"
#include "cell_text.h"
#include "formula_eval.h"
#include "number_format_local.h"
#include "objects.h"
#include "range_format.h"
#include "range_values.h"
#include "workbook_files.h"
#include "sheet_layout.h"
#include "standin_world.h"

namespace excel_standin {
namespace {

using platform::Variant;

// What Excel says when a put would change some cells of an array formula.
constexpr wchar_t kPartOfArray[] = L"You cannot change part of an array.";

// Excel's limit on the formula that Range.FormulaArray takes.
constexpr std::size_t kLongestArrayFormula = 255;

Variant NullVariant() {
    Variant v;
    v.vt = VT_NULL;
    return v;
}

// A 2-D array of VARIANTs, 1-based, as Value of a block gives it.
Variant BlockArray(const Rect& area, const std::function<Variant(long, long)>& element) {
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(area.rows()), 1}, {static_cast<ULONG>(area.columns()), 1}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!array) throw std::bad_alloc();
    Variant result;
    result.vt = VT_ARRAY | VT_VARIANT;
    result.parray = array;
    for (long r = 1; r <= area.rows(); ++r) {
        for (long c = 1; c <= area.columns(); ++c) {
            LONG index[2] = {r, c};
            Variant v = element(area.row1 + r - 1, area.col1 + c - 1);
            if (FAILED(SafeArrayPutElement(array, index, &v))) throw std::bad_alloc();
        }
    }
    return result;
}

class Range final : public Automation<Range> {
public:
    explicit Range(RangeRef range) : Automation(L"Range"), r_(std::move(range)) {}
    static std::span<const Member<Range>> Members();
    const RangeRef& ref() const noexcept { return r_; }

private:
    const Rect& First() const { return r_.areas.front(); }
    bool Single() const { return r_.areas.size() == 1 && First().rows() == 1 && First().columns() == 1; }
    const CellFormat& FormatAt(long row, long col) const {
        static const CellFormat kDefault;
        const Cell* cell = r_.sheet->Find(row, col);
        return cell ? cell->format : kDefault;
    }
    RangeRef Sub(Rect area, RangeMode mode = RangeMode::Cells) const {
        if (area.row1 < 1 || area.col1 < 1 || area.row2 > SheetRows() || area.col2 > SheetColumns() ||
            area.row1 > area.row2 || area.col1 > area.col2) {
            RaiseExcelError();
        }
        return {r_.app, r_.book, r_.sheet, {area}, mode};
    }
    void Touch() const { r_.book->saved = false; }

    // Every cell of every area; for formats, only existing cells of huge blocks.
    template <class F>
    void ForEachCell(F&& f, bool existing_only_when_huge = false) const {
        for (const Rect& area : r_.areas) {
            if (existing_only_when_huge && CellCount(area) > kLargestFormattedBlock) {
                std::vector<std::pair<long, long>> keys;
                for (const auto& entry : r_.sheet->cells) {
                    if (area.contains(entry.first.first, entry.first.second)) keys.push_back(entry.first);
                }
                for (const auto& key : keys) f(key.first, key.second);
                continue;
            }
            for (long row = area.row1; row <= area.row2; ++row) {
                for (long col = area.col1; col <= area.col2; ++col) f(row, col);
            }
        }
    }
    void FormatPut(const std::function<void(CellFormat&)>& change) {
        for (const Rect& area : r_.areas) CheckWritable(r_, area);
        ForEachCell([&](long row, long col) { change(r_.sheet->At(row, col).format); }, true);
        Touch();
    }
    // A format property read: the common value of the block, or Null.
    template <class T, class Get>
    Variant FormatGet(Get&& get, const std::function<Variant(const T&)>& make) const {
        const Rect& a = First();
        const T first = get(FormatAt(a.row1, a.col1));
        bool same = true;
        if (CellCount(a) <= kLargestFormattedBlock) {
            ForEachCell([&](long row, long col) { same = same && get(FormatAt(row, col)) == first; });
        }
        return same ? make(first) : NullVariant();
    }

    Variant Application(Call&) { return ObjectVariant(ApplicationObject(r_.app)); }
    Variant Parent(Call&) { return ObjectVariant(SheetObject(r_.app, r_.book, r_.sheet)); }

    Variant Value(Call& call, bool raw) {
        if (call.is_put()) {
            const VARIANT& value = call.value();
            for (const Rect& area : r_.areas) {
                CheckWritable(r_, area);
                CheckWholeArrays(r_, area, kPartOfArray);
            }
            if (value.vt & VT_ARRAY) {
                PutArray(value);
            } else {
                ForEachCell([&](long row, long col) { PutCell(r_, row, col, value); });
            }
            return {};
        }
        const Rect& a = First();
        if (Single()) return CellValueVariant(r_, a.row1, a.col1, raw);
        if (CellCount(a) > kLargestFormattedBlock) RaiseHresult(E_OUTOFMEMORY);
        return BlockArray(a, [&](long row, long col) { return CellValueVariant(r_, row, col, raw); });
    }
    void PutArray(const VARIANT& value) {
        SAFEARRAY* array = (value.vt & VT_BYREF) ? *value.pparray : value.parray;
        if (!array) RaiseHresult(DISP_E_TYPEMISMATCH);
        const UINT dims = SafeArrayGetDim(array);
        if (dims != 1 && dims != 2) RaiseHresult(DISP_E_TYPEMISMATCH);
        LONG lo[2] = {0, 0}, hi[2] = {0, 0};
        for (UINT d = 0; d < dims; ++d) {
            SafeArrayGetLBound(array, d + 1, &lo[d]);
            SafeArrayGetUBound(array, d + 1, &hi[d]);
        }
        VARTYPE type = VT_EMPTY;
        SafeArrayGetVartype(array, &type);
        const Rect& a = First();
        for (long r = 0; r < a.rows(); ++r) {
            for (long c = 0; c < a.columns(); ++c) {
                LONG index[2];
                bool inside = false;
                if (dims == 1) {
                    index[0] = lo[0] + c;
                    inside = index[0] <= hi[0];
                } else {
                    index[0] = lo[0] + r;
                    index[1] = lo[1] + c;
                    inside = index[0] <= hi[0] && index[1] <= hi[1];
                }
                Variant element;
                if (!inside) {
                    element = ErrorVariant(ErrorScode(ExcelErrorCode::NA));
                } else if (type == VT_VARIANT) {
                    SafeArrayGetElement(array, index, &element);
                } else {
                    // Typed arrays: read the raw element into a VARIANT of that type.
                    Variant typed;
                    typed.vt = type;
                    if (FAILED(SafeArrayGetElement(array, index, &typed.lVal))) RaiseHresult(DISP_E_TYPEMISMATCH);
                    element = typed;
                }
                PutCell(r_, a.row1 + r, a.col1 + c, element);
            }
        }
    }
    Variant Value(Call& call) { return Value(call, false); }
    Variant Value2(Call& call) { return Value(call, true); }
    // _Default(RowIndex, ColumnIndex): Item with arguments, Value without.
    Variant Default(Call& call) { return call.count() > 0 && !call.is_put() ? Item(call) : Value(call, false); }
    Variant Text(Call&) {
        const Rect& a = First();
        auto text_at = [&](long row, long col) {
            return DisplayText(CurrentValue(r_.book.get(), *r_.sheet, row, col), FormatAt(row, col).number_format);
        };
        const std::wstring first = text_at(a.row1, a.col1);
        if (!Single()) {
            bool same = CellCount(a) <= kLargestFormattedBlock;
            if (same) ForEachCell([&](long row, long col) { same = same && text_at(row, col) == first; });
            if (!same) return NullVariant();
        }
        return TextVariant(first);
    }
    Variant Formula(Call& call) {
        if (call.is_put()) {
            const VARIANT& value = call.value();
            for (const Rect& area : r_.areas) {
                CheckWritable(r_, area);
                CheckWholeArrays(r_, area, kPartOfArray);
            }
            if (value.vt & VT_ARRAY) {
                PutArray(value);
                return {};
            }
            ForEachCell([&](long row, long col) { PutCell(r_, row, col, value); });
            return {};
        }
        const Rect& a = First();
        if (Single()) return TextVariant(CellFormulaText(r_, a.row1, a.col1));
        if (CellCount(a) > kLargestFormattedBlock) RaiseHresult(E_OUTOFMEMORY);
        return BlockArray(a, [&](long row, long col) { return TextVariant(CellFormulaText(r_, row, col)); });
    }
    Variant FormulaArray(Call& call) {
        const Rect& a = First();
        if (call.is_put()) {
            std::wstring formula = call.ValueText();
            // Excel takes array formulas of at most 255 characters.
            if (formula.size() > kLongestArrayFormula) {
                RaiseExcelError(L"Unable to set the FormulaArray property of the Range class");
            }
            if (formula.empty() || formula[0] != L'=') formula = L"=" + formula;
            try {
                (void)EvaluateFormula(formula, r_.book.get(), *r_.sheet);
            } catch (const FormulaSyntaxError&) {
                RaiseExcelError(L"Unable to set the FormulaArray property of the Range class");
            }
            CheckWritable(r_, a);
            // A block that cuts through another array is refused; arrays
            // wholly inside it are replaced.
            CheckWholeArrays(r_, a, L"Unable to set the FormulaArray property of the Range class");
            for (long row = a.row1; row <= a.row2; ++row) {
                for (long col = a.col1; col <= a.col2; ++col) {
                    Cell& cell = r_.sheet->At(row, col);
                    cell.formula = formula;
                    cell.array = a;
                    cell.value = CurrentValue(r_.book.get(), *r_.sheet, row, col);
                }
            }
            Touch();
            return {};
        }
        const Cell* cell = r_.sheet->Find(a.row1, a.col1);
        if (cell && cell->array) return TextVariant(cell->formula);
        return TextVariant(CellFormulaText(r_, a.row1, a.col1));
    }
    Variant HasFormula(Call&) {
        bool all = true, any = false;
        ForEachCell([&](long row, long col) {
            const Cell* cell = r_.sheet->Find(row, col);
            const bool f = cell && cell->has_formula();
            all = all && f;
            any = any || f;
        }, true);
        if (all && any) return Variant(true);
        if (!any) return Variant(false);
        return NullVariant();
    }
    Variant HasArray(Call&) {
        const Cell* cell = r_.sheet->Find(First().row1, First().col1);
        return Variant(cell && cell->array.has_value());
    }
    Variant CurrentArray(Call&) {
        const Cell* cell = r_.sheet->Find(First().row1, First().col1);
        if (!cell || !cell->array) RaiseExcelError(L"No cell found.");
        return ObjectVariant(RangeObject(Sub(*cell->array)));
    }
    Variant NumberFormat(Call& call) {
        if (call.is_put()) {
            const std::wstring format = call.ValueText();
            FormatPut([&](CellFormat& f) { f.number_format = format; });
            return {};
        }
        return FormatGet<std::wstring>([](const CellFormat& f) { return f.number_format; },
                                       [](const std::wstring& v) { return TextVariant(v); });
    }
    Variant NumberFormatLocal(Call& call) {
        if (call.is_put()) {
            const std::wstring format = EnglishNumberFormat(*r_.app, call.ValueText());
            FormatPut([&](CellFormat& f) { f.number_format = format; });
            return {};
        }
        return FormatGet<std::wstring>([](const CellFormat& f) { return f.number_format; },
                                       [&](const std::wstring& v) { return TextVariant(LocalNumberFormat(*r_.app, v)); });
    }
    // Address(RowAbsolute, ColumnAbsolute, ReferenceStyle, External, RelativeTo)
    Variant Address(Call& call) {
        const bool row_abs = call.Bool(0, true);
        const bool col_abs = call.Bool(1, true);
        const long style_code = call.Long(2, 1);
        if (style_code != 1 && style_code != -4150) RaiseExcelError(L"Method 'Address' of object 'Range' failed");
        const ReferenceStyle style = style_code == -4150 ? ReferenceStyle::R1C1 : ReferenceStyle::A1;
        const bool external = call.Bool(3, false);
        std::wstring text;
        for (std::size_t i = 0; i < r_.areas.size(); ++i) {
            if (i) text += L",";
            text += AreaAddress(r_.areas[i], row_abs, col_abs, style);
        }
        if (external) {
            const std::wstring qualifier = L"[" + r_.book->name + L"]" + r_.sheet->name;
            const bool quote = qualifier.find_first_of(L" -'") != std::wstring::npos;
            text = (quote ? L"'" + qualifier + L"'" : qualifier) + L"!" + text;
        }
        return TextVariant(text);
    }
    Variant Row(Call&) { return Variant(First().row1); }
    Variant Column(Call&) { return Variant(First().col1); }
    Variant Rows(Call& call) {
        auto rows = RangeObject({r_.app, r_.book, r_.sheet, r_.areas, RangeMode::Rows});
        if (call.has(0)) return InnerGet(rows.get(), 0xaa, {call.at(0)});
        return ObjectVariant(rows);
    }
    Variant Columns(Call& call) {
        auto columns = RangeObject({r_.app, r_.book, r_.sheet, r_.areas, RangeMode::Columns});
        if (call.has(0)) return InnerGet(columns.get(), 0xaa, {call.at(0)});
        return ObjectVariant(columns);
    }
    Variant Count(Call&) {
        switch (r_.mode) {
            case RangeMode::Rows: return Variant(First().rows());
            case RangeMode::Columns: return Variant(First().columns());
            case RangeMode::Cells: break;
        }
        long long n = 0;
        for (const Rect& area : r_.areas) n += CellCount(area);
        return Variant(static_cast<long>(n));
    }
    Variant Cells(Call& call) {
        if (call.count() > 0) return Item(call);
        return ObjectVariant(RangeObject({r_.app, r_.book, r_.sheet, r_.areas, RangeMode::Cells}));
    }
    // Item(RowIndex[, ColumnIndex]) relative to the first area's top-left cell.
    Variant Item(Call& call) {
        const Rect& a = First();
        if (call.has(1)) {
            const long row = a.row1 + call.Long(0) - 1;
            const long col = a.col1 + call.Long(1) - 1;
            if (call.is_put()) {
                RangeRef target = Sub({row, col, row, col});
                CheckWritable(target, target.areas.front());
                CheckWholeArrays(target, target.areas.front(), kPartOfArray);
                PutCell(target, row, col, call.value());
                return {};
            }
            return ObjectVariant(RangeObject(Sub({row, col, row, col})));
        }
        const long index = call.Long(0);
        if (call.is_put()) RaiseHresult(DISP_E_BADPARAMCOUNT);
        switch (r_.mode) {
            case RangeMode::Rows: {
                const long row = a.row1 + index - 1;
                return ObjectVariant(RangeObject(Sub({row, a.col1, row, a.col2})));
            }
            case RangeMode::Columns: {
                const long col = a.col1 + index - 1;
                return ObjectVariant(RangeObject(Sub({a.row1, col, a.row2, col})));
            }
            case RangeMode::Cells: break;
        }
        if (index < 1) RaiseExcelError();
        const long row = a.row1 + (index - 1) / a.columns();
        const long col = a.col1 + (index - 1) % a.columns();
        return ObjectVariant(RangeObject(Sub({row, col, row, col})));
    }
    Variant Areas(Call& call) {
        auto areas = AreasObject(r_);
        if (call.has(0)) return InnerGet(areas.get(), 0xaa, {call.at(0)});
        return ObjectVariant(areas);
    }
    // Find(What, After, LookIn, LookAt, SearchOrder, SearchDirection, MatchCase, ...)
    Variant Find(Call& call) {
        const std::wstring what = call.Text(0);
        std::optional<RangeRef> after;
        if (call.has(1)) after = RangeOf(call.Object(1).get());
        const bool in_values = call.Long(2, -4123) == -4163;  // xlValues, else xlFormulas
        const bool whole = call.Long(3, 2) == 1;              // xlWhole, else xlPart
        const bool by_columns = call.Long(4, 1) == 2;         // xlByColumns
        const bool previous = call.Long(5, 1) == 2;           // xlPrevious
        const bool match_case = call.Bool(6, false);
        auto fold = [&](std::wstring s) {
            if (!match_case) {
                for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
            }
            return s;
        };
        const std::wstring needle = fold(what);
        std::vector<std::pair<long, long>> hits;
        for (const auto& [key, cell] : r_.sheet->cells) {
            bool inside = false;
            for (const Rect& area : r_.areas) inside = inside || area.contains(key.first, key.second);
            if (!inside || (cell.value.empty() && cell.formula.empty())) continue;
            const std::wstring text =
                fold(in_values ? DisplayText(CurrentValue(r_.book.get(), *r_.sheet, key.first, key.second),
                                             cell.format.number_format)
                               : CellFormulaText(r_, key.first, key.second));
            if (whole ? text == needle : text.find(needle) != std::wstring::npos) hits.push_back(key);
        }
        if (hits.empty()) return ObjectVariant(nullptr);
        auto order = [&](const std::pair<long, long>& p) {
            return by_columns ? std::make_pair(p.second, p.first) : p;
        };
        std::sort(hits.begin(), hits.end(), [&](const auto& x, const auto& y) { return order(x) < order(y); });
        const Rect start_cell = after ? after->areas.front() : Rect{First().row1, First().col1, First().row1, First().col1};
        const auto start = order({start_cell.row1, start_cell.col1});
        std::pair<long, long> found = previous ? hits.back() : hits.front();
        if (!previous) {
            for (const auto& hit : hits) {
                if (order(hit) > start) {
                    found = hit;
                    break;
                }
            }
        } else {
            for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
                if (order(*it) < start) {
                    found = *it;
                    break;
                }
            }
        }
        return ObjectVariant(RangeObject(Sub({found.first, found.second, found.first, found.second})));
    }
    Variant Font(Call&) { return ObjectVariant(FontObject(r_)); }
    Variant Interior(Call&) { return ObjectVariant(InteriorObject(r_)); }
    Variant Borders(Call& call) {
        auto borders = BordersObject(r_);
        if (call.has(0)) return InnerGet(borders.get(), 0xaa, {call.at(0)});
        return ObjectVariant(borders);
    }
    void RequireActiveSheet(const wchar_t* method) {
        if (r_.book->active_sheet != r_.sheet || ActiveBook(*r_.app) != r_.book) {
            RaiseExcelError(std::wstring(method) + L" method of Range class failed");
        }
    }
    Variant Select(Call&) {
        RequireActiveSheet(L"Select");
        r_.sheet->selection = r_.areas;
        const Rect& a = First();
        r_.sheet->active_cell = {a.row1, a.col1, a.row1, a.col1};
        return Variant(true);
    }
    Variant Activate(Call&) {
        RequireActiveSheet(L"Activate");
        const Rect& a = First();
        bool in_selection = false;
        for (const Rect& s : r_.sheet->selection) in_selection = in_selection || s.contains(a.row1, a.col1);
        if (!in_selection || !Single()) r_.sheet->selection = r_.areas;
        r_.sheet->active_cell = {a.row1, a.col1, a.row1, a.col1};
        return Variant(true);
    }
    void ClearCells(const std::function<void(Cell&)>& clear) {
        for (const Rect& area : r_.areas) CheckWritable(r_, area);
        std::vector<std::pair<long, long>> keys;
        for (const auto& entry : r_.sheet->cells) {
            for (const Rect& area : r_.areas) {
                if (area.contains(entry.first.first, entry.first.second)) {
                    keys.push_back(entry.first);
                    break;
                }
            }
        }
        for (const auto& key : keys) {
            Cell& cell = r_.sheet->cells[key];
            clear(cell);
            if (cell.blank()) r_.sheet->cells.erase(key);
        }
        Touch();
    }
    Variant Clear(Call&) {
        ClearCells([](Cell& cell) { cell = Cell{}; });
        return Variant(true);
    }
    Variant ClearContents(Call&) {
        ClearCells([](Cell& cell) {
            cell.value = {};
            cell.formula.clear();
            cell.array.reset();
        });
        return Variant(true);
    }
    Variant ClearFormats(Call&) {
        ClearCells([](Cell& cell) { cell.format = CellFormat{}; });
        return Variant(true);
    }
    // Delete(Shift): whole rows and columns go; other blocks shift up (or
    // left with xlShiftToLeft, -4159).
    Variant Delete(Call& call) {
        const Rect a = First();
        CheckWritable(r_, a);
        const bool whole_rows = a.col1 == 1 && a.col2 == SheetColumns();
        const bool whole_columns = a.row1 == 1 && a.row2 == SheetRows();
        const bool left = whole_columns || (!whole_rows && call.Long(0, -4162) == -4159);
        std::map<std::pair<long, long>, Cell> moved;
        for (auto& [key, cell] : r_.sheet->cells) {
            const long row = key.first, col = key.second;
            if (a.contains(row, col)) continue;
            if (left && row >= a.row1 && row <= a.row2 && col > a.col2) {
                moved[{row, col - a.columns()}] = std::move(cell);
            } else if (!left && col >= a.col1 && col <= a.col2 && row > a.row2) {
                moved[{row - a.rows(), col}] = std::move(cell);
            } else {
                moved[key] = std::move(cell);
            }
        }
        r_.sheet->cells = std::move(moved);
        if (whole_rows || whole_columns) ShiftLineSizes(*r_.sheet, a, whole_columns);
        Touch();
        return Variant(true);
    }
    Variant Width(Call&) { return RangeWidth(r_); }
    Variant Height(Call&) { return RangeHeight(r_); }
    Variant AutoFit(Call&) { return AutoFitRange(r_); }
    Variant Copy(Call& call) { return CopyRange(r_, call); }
    Variant PasteSpecial(Call& call) { return PasteSpecialRange(r_, call); }
    Variant Calculate(Call&) { return CalculateRange(r_); }
    Variant Comment(Call&) {
        const Cell* cell = r_.sheet->Find(First().row1, First().col1);
        if (!cell || !cell->comment) return ObjectVariant(nullptr);
        return ObjectVariant(CommentObject(Sub({First().row1, First().col1, First().row1, First().col1})));
    }
    Variant AddComment(Call& call) {
        Cell& cell = r_.sheet->At(First().row1, First().col1);
        if (cell.comment) RaiseExcelError(L"Application-defined or object-defined error");
        cell.comment = call.Text(0, L"");
        Touch();
        return ObjectVariant(CommentObject(Sub({First().row1, First().col1, First().row1, First().col1})));
    }
    Variant ClearComments(Call&) {
        ClearCells([](Cell& cell) { cell.comment.reset(); });
        return {};
    }
    Variant LongFormat(Call& call, long CellFormat::*field) {
        if (call.is_put()) {
            const long value = call.ValueLong();
            FormatPut([&](CellFormat& f) { f.*field = value; });
            return {};
        }
        return FormatGet<long>([&](const CellFormat& f) { return f.*field; }, [](const long& v) { return Variant(v); });
    }
    Variant BoolFormat(Call& call, bool CellFormat::*field) {
        if (call.is_put()) {
            const bool value = call.ValueBool();
            if (field == &CellFormat::locked) {
                // Excel refuses to change Locked while the sheet's contents
                // are protected. As for the cells' contents (CheckWritable),
                // a protection for the user interface only is not taken to
                // spare calls from outside.
                if (r_.sheet->protect_contents) {
                    RaiseExcelError(L"Unable to set the Locked property of the Range class");
                }
                ForEachCell([&](long row, long col) { r_.sheet->At(row, col).format.locked = value; }, true);
                Touch();
                return {};
            }
            FormatPut([&](CellFormat& f) { f.*field = value; });
            return {};
        }
        return FormatGet<bool>([&](const CellFormat& f) { return f.*field; }, [](const bool& v) { return Variant(v); });
    }
    Variant HorizontalAlignment(Call& call) { return LongFormat(call, &CellFormat::horizontal_alignment); }
    Variant VerticalAlignment(Call& call) { return LongFormat(call, &CellFormat::vertical_alignment); }
    Variant Orientation(Call& call) { return LongFormat(call, &CellFormat::orientation); }
    Variant Locked(Call& call) { return BoolFormat(call, &CellFormat::locked); }
    Variant WrapText(Call& call) { return BoolFormat(call, &CellFormat::wrap_text); }
    Variant ColumnWidth(Call& call) {
        const Rect& a = First();
        auto& widths = r_.sheet->column_widths;
        if (call.is_put()) {
            const double width = call.ValueDouble();
            if (width < 0 || width > 255) RaiseExcelError(L"Unable to set the ColumnWidth property of the Range class");
            for (long col = a.col1; col <= a.col2; ++col) widths[col] = width;
            Touch();
            return {};
        }
        auto width_of = [&](long col) {
            const auto it = widths.find(col);
            return it == widths.end() ? r_.sheet->standard_width : it->second;
        };
        for (long col = a.col1 + 1; col <= a.col2; ++col) {
            if (width_of(col) != width_of(a.col1)) return NullVariant();
        }
        return Variant(width_of(a.col1));
    }
    Variant RowHeight(Call& call) {
        const Rect& a = First();
        auto& heights = r_.sheet->row_heights;
        if (call.is_put()) {
            const double height = call.ValueDouble();
            if (height < 0 || height > 409) RaiseExcelError(L"Unable to set the RowHeight property of the Range class");
            for (long row = a.row1; row <= a.row2; ++row) heights[row] = height;
            Touch();
            return {};
        }
        auto height_of = [&](long row) {
            const auto it = heights.find(row);
            return it == heights.end() ? r_.sheet->standard_height : it->second;
        };
        for (long row = a.row1 + 1; row <= std::min(a.row2, a.row1 + 65535L); ++row) {
            if (height_of(row) != height_of(a.row1)) return NullVariant();
        }
        return Variant(height_of(a.row1));
    }
    Variant EntireColumn(Call&) {
        RangeRef whole = r_;
        for (Rect& area : whole.areas) area.row1 = 1, area.row2 = SheetRows();
        whole.mode = RangeMode::Columns;
        return ObjectVariant(RangeObject(whole));
    }
    Variant EntireRow(Call&) {
        RangeRef whole = r_;
        for (Rect& area : whole.areas) area.col1 = 1, area.col2 = SheetColumns();
        whole.mode = RangeMode::Rows;
        return ObjectVariant(RangeObject(whole));
    }
    Variant Offset(Call& call) {
        const long dr = call.Long(0, 0), dc = call.Long(1, 0);
        const Rect& a = First();
        return ObjectVariant(RangeObject(Sub({a.row1 + dr, a.col1 + dc, a.row2 + dr, a.col2 + dc})));
    }
    Variant Resize(Call& call) {
        const Rect& a = First();
        const long rows = call.Long(0, a.rows()), cols = call.Long(1, a.columns());
        return ObjectVariant(RangeObject(Sub({a.row1, a.col1, a.row1 + rows - 1, a.col1 + cols - 1})));
    }

    RangeRef r_;
};

std::span<const Member<Range>> Range::Members() {
    using R = Range;
    static const Member<R> members[] = {
        {L"Application", 0x94, kGet, 0, &R::Application},
        {L"Parent", 0x96, kGet, 0, &R::Parent},
        {L"Worksheet", 0x15c, kGet, 0, &R::Parent},
        {L"_Default", 0, kProperty, 2, &R::Default},
        {L"Value", 0x6, kProperty, 1, static_cast<Variant (R::*)(Call&)>(&R::Value)},
        {L"Value2", 0x56c, kProperty, 0, &R::Value2},
        {L"Text", 0x8a, kGet, 0, &R::Text},
        {L"Formula", 0x105, kProperty, 0, &R::Formula},
        {L"FormulaArray", 0x24a, kProperty, 0, &R::FormulaArray},
        {L"HasFormula", 0x10b, kGet, 0, &R::HasFormula},
        {L"HasArray", 0x10a, kGet, 0, &R::HasArray},
        {L"CurrentArray", 0x1f5, kGet, 0, &R::CurrentArray},
        {L"NumberFormat", 0xc1, kProperty, 0, &R::NumberFormat},
        {L"NumberFormatLocal", 0x449, kProperty, 0, &R::NumberFormatLocal},
        {L"Address", 0xec, kGet, 5, &R::Address},
        {L"Row", 0x101, kGet, 0, &R::Row},
        {L"Column", 0xf0, kGet, 0, &R::Column},
        {L"Rows", 0x102, kGet, 1, &R::Rows},
        {L"Columns", 0xf1, kGet, 1, &R::Columns},
        {L"Count", 0x76, kGet, 0, &R::Count},
        {L"Cells", 0xee, kGet, 2, &R::Cells},
        {L"Item", 0xaa, kProperty, 2, &R::Item},
        {L"Areas", 0x238, kGet, 1, &R::Areas},
        {L"Find", 0x18e, kMethod, 9, &R::Find},
        {L"Font", 0x92, kGet, 0, &R::Font},
        {L"Interior", 0x81, kGet, 0, &R::Interior},
        {L"Borders", 0x1b3, kGet, 1, &R::Borders},
        {L"Select", 0xeb, kMethod, 0, &R::Select},
        {L"Activate", 0x130, kMethod, 0, &R::Activate},
        {L"Clear", 0x6f, kMethod, 0, &R::Clear},
        {L"ClearContents", 0x71, kMethod, 0, &R::ClearContents},
        {L"ClearFormats", 0x70, kMethod, 0, &R::ClearFormats},
        {L"Delete", 0x75, kMethod, 1, &R::Delete},
        {L"Copy", 0x227, kMethod, 1, &R::Copy},
        {L"PasteSpecial", 0x788, kMethod, 4, &R::PasteSpecial},
        {L"Comment", 0x38e, kGet, 0, &R::Comment},
        {L"AddComment", 0x56d, kMethod, 1, &R::AddComment},
        {L"ClearComments", 0x56e, kMethod, 0, &R::ClearComments},
        {L"HorizontalAlignment", 0x88, kProperty, 0, &R::HorizontalAlignment},
        {L"VerticalAlignment", 0x89, kProperty, 0, &R::VerticalAlignment},
        {L"Orientation", 0x86, kProperty, 0, &R::Orientation},
        {L"Locked", 0x10d, kProperty, 0, &R::Locked},
        {L"WrapText", 0x114, kProperty, 0, &R::WrapText},
        {L"ColumnWidth", 0xf2, kProperty, 0, &R::ColumnWidth},
        {L"RowHeight", 0x110, kProperty, 0, &R::RowHeight},
        {L"EntireColumn", 0xf6, kGet, 0, &R::EntireColumn},
        {L"EntireRow", 0xf7, kGet, 0, &R::EntireRow},
        {L"Offset", 0xfe, kGet, 2, &R::Offset},
        {L"Resize", 0x100, kGet, 2, &R::Resize},
        {L"Width", 0x7a, kGet, 0, &R::Width},
        {L"Height", 0x7b, kGet, 0, &R::Height},
        {L"AutoFit", 0xed, kMethod, 0, &R::AutoFit},
        {L"Calculate", 0x117, kMethod, 0, &R::Calculate},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> RangeObject(RangeRef range) { return platform::MakeComObject<Range, IDispatch>(std::move(range)); }

std::optional<RangeRef> RangeOf(IDispatch* object) {
    auto* range = dynamic_cast<Range*>(DispatchObject::From(object));
    if (!range) return std::nullopt;
    return range->ref();
}

RangeRef ResolveRange(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet, const Call& call,
                      bool any_sheet, const wchar_t* owner) {
    const std::wstring failure = std::wstring(L"Method 'Range' of object '") + owner + L"' failed";
    auto resolve = [&](std::size_t i) -> RangeRef {
        const VARIANT& arg = call.at(i);
        if (arg.vt == VT_DISPATCH || arg.vt == VT_UNKNOWN || arg.vt == (VT_BYREF | VT_DISPATCH)) {
            auto range = RangeOf(call.Object(i).get());
            if (!range) RaiseExcelError(failure);
            return *range;
        }
        const std::wstring text = call.Text(i);
        auto parsed = ParseReference(text);
        if (!parsed) {
            // A defined name of the workbook.
            for (const NameModel& name : book->names) {
                if (SameName(name.name, text)) parsed = ParseReference(name.refers_to);
            }
        }
        if (!parsed) RaiseExcelError(failure);
        SheetPtr target = sheet;
        if (!parsed->sheet.empty()) {
            target = book->Sheet(parsed->sheet);
            if (!target || (!any_sheet && target != sheet)) RaiseExcelError(failure);
        }
        return {app, book, target, parsed->areas};
    };
    RangeRef first = resolve(0);
    if (!call.has(1)) return first;
    RangeRef second = resolve(1);
    if (first.sheet != second.sheet) RaiseExcelError(failure);
    const Rect& a = first.areas.front();
    const Rect& b = second.areas.front();
    first.areas = {Rect{std::min(a.row1, b.row1), std::min(a.col1, b.col1), std::max(a.row2, b.row2),
                        std::max(a.col2, b.col2)}};
    return first;
}

}  // namespace excel_standin
