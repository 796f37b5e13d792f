#include "CellAddress.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "ExcelDispids.h"
#include "ExcelObjects.h"
#include "HostString.h"

using platform::Dispatch;
using platform::Variant;

namespace {

long GetLong(IDispatch* object, DISPID member) { return platform::Get(object, member).as_long(); }

// Count of a range's Rows or Columns.
long CountOf(IDispatch* range, DISPID rows_or_columns) {
    const Dispatch lines = XL__get_object(range, rows_or_columns);
    return GetLong(lines.get(), xl::kCount);
}

// The sheet part of an address: the name in apostrophes, an apostrophe inside
// it doubled, as Excel reads it back. Quoted wide, then made narrow, so that
// no byte of a double-byte character is taken for an apostrophe.
std::string QuotedSheetName(std::wstring_view name) {
    std::wstring quoted = L"'";
    for (wchar_t c : name) {
        quoted += c;
        if (c == L'\'') quoted += L'\'';
    }
    quoted += L'\'';
    return platform::WideToAnsi(quoted);
}

// The A1 address of a block from whole rows (a 3-D area's rows reach the
// last row of the largest grid): "A:B" for rows 1 to 0x7FFF, else "A1:B2".
std::string AddressText(XLContext* ctx, std::int64_t row1, std::int64_t row2, std::int32_t col1,
                        std::int32_t col2) {
    const XL_host_string first(XL__column_index_to_letters(ctx, col1));
    const XL_host_string last(XL__column_index_to_letters(ctx, col2));
    if (row1 == 1 && row2 == XL_whole_column_last_row) return std::string(first.get()) + ":" + last.get();
    return std::string(first.get()) + std::to_string(row1) + ":" + last.get() + std::to_string(row2);
}

std::string AreaAddressText(XLContext* ctx, const SPRD_area_t& area) {
    return AddressText(ctx, area.row1, area.row2, area.col1, area.col2);
}

std::string Area3dAddressText(XLContext* ctx, const SPRD_area3d_t& area) {
    return AddressText(ctx, area.row1, area.row2, area.col1, area.col2);
}

// The Range of an address on a sheet of the session's workbook: never
// Application.Range, which follows whichever workbook the user made active.
Dispatch RangeOnSheet(IDispatch* sheet, const std::string& address) {
    return XL__get_object(sheet, xl::kRange, platform::Bstr::FromAnsi(address.c_str()));
}

// The range of a defined name of the workbook, or null when it has none of
// that name or the name refers to no range.
Dispatch NamedRange(IDispatch* workbook, const std::wstring& name) {
    try {
        const Dispatch names = XL__get_object(workbook, xl::kNames);
        const Dispatch item = XL__get_object(names.get(), xl::kItem, platform::Bstr(name));
        return XL__get_object(item.get(), xl::kRefersToRange);
    } catch (const platform::ComError&) {
        return {};
    }
}

}  // namespace

Dispatch XL__range_of_reference(XLContext* ctx, const char* reference) {
    // Split wide: a double-byte character's trail byte may look like "!".
    const std::wstring text = platform::AnsiToWide(reference);
    const XL_reference_parts parts = XL__split_reference(text);
    IDispatch* workbook = XL__session_workbook(ctx);
    if (parts.has_sheet) {
        const Dispatch sheets = XL__get_object(workbook, xl::kSheets);
        const Dispatch sheet = XL__get_object(sheets.get(), xl::kItem, platform::Bstr(parts.sheet));
        return XL__get_object(sheet.get(), xl::kRange, platform::Bstr(parts.address));
    }
    const Dispatch sheet = XL__get_object(workbook, xl::kActiveSheet);
    try {
        return XL__get_object(sheet.get(), xl::kRange, platform::Bstr(parts.address));
    } catch (const platform::ComError&) {
        // A sheet's Range refuses a workbook name that refers to another sheet.
        const Dispatch named = NamedRange(workbook, parts.address);
        if (!named) throw;
        return named;
    }
}

XL_reference_parts XL__split_reference(std::wstring_view reference) {
    std::size_t bang = std::wstring_view::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        // A doubled apostrophe inside quotes closes and reopens them.
        if (reference[i] == L'\'') quoted = !quoted;
        else if (reference[i] == L'!' && !quoted) bang = i;
    }
    if (bang == std::wstring_view::npos) return {false, {}, std::wstring(reference)};
    std::wstring_view sheet = reference.substr(0, bang);
    std::wstring name;
    if (sheet.size() >= 2 && sheet.front() == L'\'' && sheet.back() == L'\'') {
        sheet = sheet.substr(1, sheet.size() - 2);
        for (std::size_t i = 0; i < sheet.size(); ++i) {
            name += sheet[i];
            if (sheet[i] == L'\'' && i + 1 < sheet.size() && sheet[i + 1] == L'\'') ++i;
        }
    } else {
        name = sheet;
    }
    return {true, std::move(name), std::wstring(reference.substr(bang + 1))};
}

XL_range_extent XL__range_extent(IDispatch* range) {
    XL_range_extent extent{};
    extent.row1 = GetLong(range, xl::kRow);
    extent.col1 = GetLong(range, xl::kColumn);
    extent.row2 = extent.row1 + CountOf(range, xl::kRows) - 1;
    extent.col2 = extent.col1 + CountOf(range, xl::kColumns) - 1;
    return extent;
}

void XL__range_to_area(Dispatch range, SPRD_area_t* out) {
    const XL_range_extent extent = XL__range_extent(range.get());
    long row2 = extent.row2;
    if (row2 > XL_area_last_row) {
        // Down to the sheet's last row from row 1: a whole column, in the
        // form the host and the address helpers know.
        const Dispatch sheet = XL__get_object(range.get(), xl::kWorksheet);
        if (extent.row1 == 1 && row2 == CountOf(sheet.get(), xl::kRows)) row2 = XL_whole_column_last_row;
    }
    XL__check_area_row(extent.row1);
    XL__check_area_row(row2);
    out->row1 = static_cast<std::uint16_t>(extent.row1);
    out->row2 = static_cast<std::uint16_t>(row2);
    out->col1 = static_cast<std::uint16_t>(extent.col1 - 1);
    out->col2 = static_cast<std::uint16_t>(extent.col2 - 1);
    out->flags = XL_area_flags;
}

void XL__check_area_row(long row) {
    // A wrapped row names another cell: refused, never cut.
    if (row < 0 || row > XL_area_last_row) platform::ThrowComError(DISP_E_OVERFLOW);
}

void XL__range_to_area_3d(Dispatch range, SPRD_area3d_t* out) {
    const Dispatch sheet = XL__get_object(range.get(), xl::kWorksheet);
    const auto index = static_cast<std::uint16_t>(GetLong(sheet.get(), xl::kIndex));
    const auto row1 = static_cast<std::int32_t>(GetLong(range.get(), xl::kRow));
    const auto col1 = static_cast<std::uint16_t>(GetLong(range.get(), xl::kColumn));
    const auto row2 = static_cast<std::int32_t>(CountOf(range.get(), xl::kRows) + row1 - 1);
    const auto col2 = static_cast<std::uint16_t>(CountOf(range.get(), xl::kColumns) + col1 - 1);
    out->sheet1 = out->sheet2 = index;
    out->row1 = row1;
    out->row2 = row2;
    out->col1 = static_cast<std::uint16_t>(col1 - 1);
    out->col2 = static_cast<std::uint16_t>(col2 - 1);
    out->flags = XL_area_flags;
}

char* XL__area_to_address(XLContext* ctx, const SPRD_area_t* area) {
    return XL__host_copy(AreaAddressText(ctx, *area)).release();
}

char* XL__area_3d_to_address(XLContext* ctx, const SPRD_area3d_t* area) {
    const std::string address = Area3dAddressText(ctx, *area);
    const Dispatch sheets = XL__get_object(XL__session_workbook(ctx), xl::kSheets);
    const Dispatch sheet = XL__get_object(sheets.get(), xl::kItem, static_cast<int>(area->sheet1));
    const platform::Bstr name = platform::Get(sheet.get(), xl::kName).as_bstr();
    return XL__host_copy(QuotedSheetName(name.view()) + "!" + address).release();
}

void XL__area_to_range(XLContext* ctx, SPRD_area_t area, Dispatch& out) {
    const std::string address = AreaAddressText(ctx, area);
    const Dispatch sheet = XL__get_object(XL__session_workbook(ctx), xl::kActiveSheet);
    out = RangeOnSheet(sheet.get(), address);
}

void XL__area_3d_to_range(XLContext* ctx, SPRD_area3d_t area, Dispatch& out) {
    const std::string address = Area3dAddressText(ctx, area);
    const Dispatch sheets = XL__get_object(XL__session_workbook(ctx), xl::kSheets);
    const Dispatch sheet = XL__get_object(sheets.get(), xl::kItem, static_cast<int>(area.sheet1));
    out = RangeOnSheet(sheet.get(), address);
}

char* XL__column_index_to_letters(XLContext* ctx, std::int32_t column) {
    IDispatch* workbook = XL__session_workbook(ctx);
    const Dispatch active = XL__get_object(workbook, xl::kActiveSheet);
    const Dispatch worksheets = XL__get_object(workbook, xl::kWorksheets);
    const Dispatch first = XL__get_object(worksheets.get(), xl::kItem, 1);
    const Dispatch columns = XL__get_object(first.get(), xl::kColumns);
    const Dispatch whole_column = XL__get_object(columns.get(), xl::kItem, column + 1);
    // The address of a whole column reads AB:AB.
    const std::string address =
        platform::Get(whole_column.get(), xl::kAddress, false, false, static_cast<int>(xl::kA1)).as_bstr().ToAnsi();
    XL_host_string letters = XL__host_copy(address.substr(0, address.find(':')));
    platform::Call(active.get(), xl::kActivate);
    return letters.release();
}

std::int32_t XL__column_of_letters(const char* letters) {
    if (!letters) return -1;
    constexpr int kMostLetters = 3;  // XFD, Excel's last column
    std::int32_t n = 0;
    for (int i = 0; i < kMostLetters; ++i) {
        const auto c = static_cast<unsigned char>(letters[i]);
        if (c >= 0x80 || !std::isalpha(c)) break;
        n = n * 26 + (std::toupper(c) - 'A' + 1);
    }
    return n - 1;
}

std::string XL__letters_of_column(long column) {
    std::string letters;
    for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

std::int32_t XL__column_letters_to_index(XLContext* ctx, const char* letters) {
    (void)XL__get_object(XL__session_workbook(ctx), xl::kActiveSheet);
    return XL__column_of_letters(letters);
}

std::int32_t XL__find_text_in_range(XLContext*, const char* text, std::int32_t flag, std::int32_t, Dispatch range,
                                    SPRD_cellref_t* out) {
    const Variant missing = Variant::Missing();
    const Variant found = platform::Call(range.get(), xl::kFind, platform::Bstr::FromAnsi(text), missing, missing,
                                        missing, missing, static_cast<int>(xl::kNext), flag == 0 ? 1 : 0);
    // The cell is read whole before the host's record is written: a failure
    // leaves the record as the caller set it.
    SPRD_cellref_t cellref{0, 0, XL_cellref_flags};
    std::int32_t result = 0;
    if ((found.vt == VT_DISPATCH && found.pdispVal) || (found.vt == VT_UNKNOWN && found.punkVal)) {
        const Dispatch cell = XL__object_of(found);
        const long row = GetLong(cell.get(), xl::kRow);
        XL__check_area_row(row);
        cellref.row = static_cast<std::uint16_t>(row);
        cellref.col = static_cast<std::uint16_t>(GetLong(cell.get(), xl::kColumn));
        result = 1;
    }
    *out = cellref;
    return result;
}
