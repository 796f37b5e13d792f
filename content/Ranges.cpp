// Interface 6: blocks of cells on the active sheet: the used range, the
// selection, search, clearing, and the font style and number format of a block.
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "CellAccess.h"
#include "SPRDRange.h"
#include "shared/AttributeConverters.h"
#include "shared/CellAddress.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/HostString.h"
#include "shared/NumberFormats.h"
#include "hostapi/hostsys.h"

using platform::Bstr;
using platform::Dispatch;

namespace {

// The selection in the session workbook's window, whatever kind of object it
// is; the application's would follow whichever workbook the user made active.
Dispatch Selection(XLContext* ctx) { return XL__get_object(XL__session_window(ctx).get(), xl::kSelection); }

struct SmFree {
    void operator()(SPRD_area_t* block) const noexcept { SM_free(block); }
};
using AreaList = std::unique_ptr<SPRD_area_t[], SmFree>;

// A list of count areas from SM_alloc; std::bad_alloc when the host has no room.
AreaList AllocateAreas(long count) {
    constexpr long kMostAreas = static_cast<long>(std::numeric_limits<unsigned>::max() / sizeof(SPRD_area_t));
    if (count < 0 || count > kMostAreas) throw std::bad_alloc();
    const auto bytes = static_cast<unsigned>(count) * static_cast<unsigned>(sizeof(SPRD_area_t));
    AreaList list(static_cast<SPRD_area_t*>(SM_alloc(bytes)));
    if (!list && bytes != 0) throw std::bad_alloc();
    return list;
}

// The number-format code of a host format character; 0 (General) for any other value.
int NumberFormatCode(std::int32_t character) {
    switch (character) {
        case '$': return XL_number_format_currency;
        case '%': return XL_number_format_percent;
        case ',': return XL_number_format_thousands;
        case 'a': return XL_number_format_dd_mmm_yy;
        case 'b': return XL_number_format_dd_mmm;
        case 'c': return XL_number_format_mmm_yy;
        case 'd': return XL_number_format_short_date;
        case 'e': return XL_number_format_scientific;
        case 'f': return XL_number_format_fixed;
        case 'g': return XL_number_format_general;
        case 'h': return XL_number_format_general_h;
        case 'i': return XL_number_format_general_i;
        case 'l': return XL_number_format_integer;
        case 't': return XL_number_format_hh_mm_ss;
        case 'x': return XL_number_format_general_x;
        default: return 0;
    }
}

// Frees the host block a pointer holds when the scope ends.
struct HostWideText {
    wchar_t*& text;
    ~HostWideText() {
        if (text) g_hostFree(text);
    }
};

}  // namespace

int XL_extent(XLContext* ctx, int* row1, int* col1, int* row2, int* col2) {
    return XL_ENTRY(XL_FILE_TAG(SPRDRange), 0) {
        const Dispatch sheet = XL__active_sheet(ctx);
        // Excel's own numbers: the outputs are ints, no 16-bit record between.
        const XL_range_extent used = XL__range_extent(XL__get_object(sheet.get(), xl::kUsedRange).get());
        *row1 = static_cast<int>(used.row1);
        *col1 = static_cast<int>(used.col1 - 1);
        *row2 = static_cast<int>(used.row2);
        *col2 = static_cast<int>(used.col2 - 1);
        return 1;
    } XL_END_ENTRY;
}

int XL_extent_3d() {
    OutputDebugStringW(L"XL_extent_3d is still empty\n");
    return 0;
}

int XL_ask_selection(XLContext* ctx, int* count, SPRD_area_t** areas) {
    *areas = nullptr;
    AreaList list;
    const int result = XL_ENTRY(XL_FILE_TAG(SPRDRange), 0) {
        const Dispatch selection = Selection(ctx);
        const long n = platform::Get(XL__get_object(selection.get(), xl::kAreas).get(), xl::kCount).as_long();
        *count = static_cast<int>(n);
        list = AllocateAreas(n);
        for (long i = 0; i < n; ++i) {
            const Dispatch all = XL__get_object(selection.get(), xl::kAreas);
            XL__range_to_area(XL__get_object(all.get(), xl::kItem, static_cast<int>(i + 1)), &list[i]);
        }
        return 1;
    } XL_END_ENTRY;
    if (!result) {
        // The host never receives a partly filled list.
        *count = 0;
        list.reset();
        return 0;
    }
    *areas = list.release();
    return 1;
}

int XL_ask_selection_3d(XLContext* ctx, SPRD_area3d_t* out) {
    return XL_ENTRY(XL_FILE_TAG(SPRDRange), 0) {
        XL__range_to_area_3d(Selection(ctx), out);
        return 1;
    } XL_END_ENTRY;
}

int XL_find_in_range(XLContext* ctx, const char* text, int flag, int unused, SPRD_area_t area, SPRD_cellref_t* found) {
    return XL_ENTRY(XL_FILE_TAG(SPRDRange), 0) {
        Dispatch range;
        XL__area_to_range(ctx, area, range);
        return XL__find_text_in_range(ctx, text, flag, unused, std::move(range), found);
    } XL_END_ENTRY;
}

int XL_clear_range(XLContext* ctx, SPRD_area_t area) {
    return XL_ENTRY(XL_FILE_TAG(SPRDRange), 0) {
        Dispatch range;
        XL__area_to_range(ctx, area, range);
        platform::Call(range.get(), xl::kClear);
        return 1;
    } XL_END_ENTRY;
}

int XL_clear_range_3d(XLContext* ctx, SPRD_area3d_t area) {
    return XL_ENTRY(XL_FILE_TAG(SPRDRange), 0) {
        Dispatch range;
        XL__area_3d_to_range(ctx, area, range);
        platform::Call(range.get(), xl::kClear);
        return 1;
    } XL_END_ENTRY;
}

void XL_set_range_font_style(XLContext* ctx, int style, SPRD_area_t area) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDRange)) {
        Dispatch range;
        XL__area_to_range(ctx, area, range);
        VARIANT_BOOL bold = VARIANT_FALSE, italic = VARIANT_FALSE;
        XL__font_style_to_flags(style, &bold, &italic);
        platform::Put(XL__get_object(range.get(), xl::kFont).get(), xl::kItalic, italic != VARIANT_FALSE);
        platform::Put(XL__get_object(range.get(), xl::kFont).get(), xl::kBold, bold != VARIANT_FALSE);
    } XL_END_ENTRY;
}

void XL_set_range_number_format(XLContext* ctx, int character, int digits, SPRD_area_t area) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDRange)) {
        Dispatch range;
        XL__area_to_range(ctx, area, range);
        wchar_t* text = nullptr;
        // The block is freed on every path, also when composing it fails.
        const HostWideText block{text};
        XL__build_number_format(ctx, NumberFormatCode(character), digits, &text);
        Bstr format(text);
        platform::Put(range.get(), xl::kNumberFormatLocal, std::move(format));
    } XL_END_ENTRY;
}

int XL_ask_range_number_format(XLContext* ctx, SPRD_area_t area, char** out) {
    return XL_ENTRY(XL_FILE_TAG(SPRDRange), 0) {
        const Dispatch sheet = XL__active_sheet(ctx);
        Dispatch range;
        XL__area_to_range(ctx, area, range);
        // The block's first cell, as a one-cell range of the sheet.
        const Dispatch first_cells = XL__get_object(range.get(), xl::kCells);
        const Dispatch first = XL__get_object(first_cells.get(), xl::kItem, 1, 1);
        const Dispatch last_cells = XL__get_object(range.get(), xl::kCells);
        const Dispatch last = XL__get_object(last_cells.get(), xl::kItem, 1, 1);
        const Dispatch cell = XL__get_object(sheet.get(), xl::kRange, first.get(), last.get());
        const Bstr format = platform::Get(cell.get(), xl::kNumberFormat).as_bstr();
        *out = XL__host_copy(format.ToAnsi()).release();
        return 1;
    } XL_END_ENTRY;
}
