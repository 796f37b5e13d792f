#include "range_format.h"

#include "range_values.h"

namespace excel_standin {
namespace {

bool SameVariant(const VARIANT& a, const VARIANT& b) {
    return VarCmp(const_cast<VARIANT*>(&a), const_cast<VARIANT*>(&b), LOCALE_USER_DEFAULT, 0) ==
           static_cast<HRESULT>(VARCMP_EQ);
}

}  // namespace

platform::Variant ReadFormat(const RangeRef& range, const std::function<platform::Variant(const CellFormat&)>& get) {
    static const CellFormat kDefault;
    const Rect& a = range.areas.front();
    auto at = [&](long row, long col) {
        const Cell* cell = range.sheet->Find(row, col);
        return get(cell ? cell->format : kDefault);
    };
    platform::Variant first = at(a.row1, a.col1);
    if (CellCount(a) > kLargestFormattedBlock) return first;
    for (long row = a.row1; row <= a.row2; ++row) {
        for (long col = a.col1; col <= a.col2; ++col) {
            if (!SameVariant(at(row, col), first)) {
                platform::Variant null;
                null.vt = VT_NULL;
                return null;
            }
        }
    }
    return first;
}

void WriteFormat(const RangeRef& range, const std::function<void(CellFormat&)>& change) {
    for (const Rect& area : range.areas) {
        CheckWritable(range, area);
        if (CellCount(area) > kLargestFormattedBlock) {
            for (auto& [key, cell] : range.sheet->cells) {
                if (area.contains(key.first, key.second)) change(cell.format);
            }
            continue;
        }
        for (long row = area.row1; row <= area.row2; ++row) {
            for (long col = area.col1; col <= area.col2; ++col) change(range.sheet->At(row, col).format);
        }
    }
    range.book->saved = false;
}

platform::Variant FormatProperty(const RangeRef& range, Call& call, long CellFormat::*field) {
    if (call.is_put()) {
        const long value = call.ValueLong();
        WriteFormat(range, [&](CellFormat& f) { f.*field = value; });
        return {};
    }
    return ReadFormat(range, [&](const CellFormat& f) { return platform::Variant(f.*field); });
}

platform::Variant FormatProperty(const RangeRef& range, Call& call, double CellFormat::*field) {
    if (call.is_put()) {
        const double value = call.ValueDouble();
        if (value <= 0 || value > 409) RaiseExcelError(L"Unable to set the Size property of the Font class");
        WriteFormat(range, [&](CellFormat& f) { f.*field = value; });
        return {};
    }
    return ReadFormat(range, [&](const CellFormat& f) { return platform::Variant(f.*field); });
}

platform::Variant FormatProperty(const RangeRef& range, Call& call, bool CellFormat::*field) {
    if (call.is_put()) {
        const bool value = call.ValueBool();
        WriteFormat(range, [&](CellFormat& f) { f.*field = value; });
        return {};
    }
    return ReadFormat(range, [&](const CellFormat& f) { return platform::Variant(f.*field); });
}

platform::Variant FormatProperty(const RangeRef& range, Call& call, std::wstring CellFormat::*field) {
    if (call.is_put()) {
        const std::wstring value = call.ValueText();
        WriteFormat(range, [&](CellFormat& f) { f.*field = value; });
        return {};
    }
    return ReadFormat(range, [&](const CellFormat& f) {
        return platform::Variant(platform::Bstr(std::wstring_view(f.*field)));
    });
}

}  // namespace excel_standin
