// Interface 5: the sheets of the session workbook: clearing, deleting columns
// and rows, names, activation, sheet-wide defaults and protection, search, and
// copying a block of cells.
#include <cstdint>
#include <string>

#include "CellAccess.h"
#include "SPRDWksht.h"
#include "SheetArguments.h"
#include "shared/CellAddress.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/HostString.h"

using platform::Bstr;
using platform::Dispatch;
using platform::Variant;

namespace {

// Excel's standard column width (characters) and row height (points) for the
// standard font: what the defaults record gets for a size it does not set.
constexpr double kStandardColumnWidth = 8.43;
constexpr double kStandardRowHeight = 12.75;

constexpr int kDefaultsColumnWidth = 0x1;
constexpr int kDefaultsRowHeight = 0x2;
constexpr int kDefaultsBorders = 0x4;
constexpr int kDefaultsProtect = 0x20;

// Deletes the lines (Columns or Rows of the active sheet) from last down to
// first, one at a time, so that the lines still to go keep their numbers.
void DeleteLines(XLContext* ctx, DISPID lines_member, std::int64_t first, std::int64_t last) {
    const Dispatch sheet = XL__active_sheet(ctx);
    const Dispatch lines = XL__get_object(sheet.get(), lines_member);
    for (std::int64_t line = last; line >= first; --line) {
        const Dispatch one = XL__get_object(lines.get(), xl::kItem, static_cast<int>(line));
        platform::Call(one.get(), xl::kDelete);
    }
}

void Protect(IDispatch* sheet, std::uint8_t protect) {
    const Variant no_password = Variant::Missing();
    if (protect == 1) {
        platform::Call(sheet, xl::kProtect, no_password, XL__flag(false), XL__flag(true), XL__flag(false),
                       XL__flag(true));
    } else {
        platform::Call(sheet, xl::kProtect, no_password, XL__flag(false), XL__flag(false));
    }
}

}  // namespace

int XL_clear_sheet(XLContext* ctx) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWksht), 0) {
        const Dispatch sheet = XL__active_sheet(ctx);
        platform::Call(XL__get_object(sheet.get(), xl::kUsedRange).get(), xl::kClear);
        platform::Put(XL__get_object(sheet.get(), xl::kCells).get(), xl::kLocked, XL__flag(false));
        return 1;
    } XL_END_ENTRY;
}

int XL_delete_columns(XLContext* ctx, int first, int last) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWksht), 0) {
        DeleteLines(ctx, xl::kColumns, std::int64_t{first} + 1, std::int64_t{last} + 1);
        return 1;
    } XL_END_ENTRY;
}

int XL_delete_rows(XLContext* ctx, int first, int last) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWksht), 0) {
        DeleteLines(ctx, xl::kRows, first, last);
        return 1;
    } XL_END_ENTRY;
}

int XL_set_sheet_name(XLContext* ctx, int sheet, const char* name) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWksht), 0) {
        platform::Put(XL__numbered_sheet(ctx, sheet).get(), xl::kName, Bstr::FromAnsi(name));
        return 1;
    } XL_END_ENTRY;
}

int XL_ask_sheet_name(XLContext* ctx, int sheet, char** name_out) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWksht), 0) {
        const Bstr name = platform::Get(XL__numbered_sheet(ctx, sheet).get(), xl::kName).as_bstr();
        *name_out = XL__host_copy(name.ToAnsi()).release();
        return 1;
    } XL_END_ENTRY;
}

int XL_activate_sheet(XLContext* ctx, int sheet) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWksht), 0) {
        platform::Call(XL__numbered_sheet(ctx, sheet).get(), xl::kActivate);
        return 1;
    } XL_END_ENTRY;
}

int XL_ask_active_sheet(XLContext* ctx) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWksht), 0) {
        return static_cast<int>(platform::Get(XL__active_sheet(ctx).get(), xl::kIndex).as_long());
    } XL_END_ENTRY;
}

void XL_set_sheet_defaults(XLContext* ctx, XL_sheet_defaults_t* defaults, int mask) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDWksht)) {
        const Dispatch sheet = XL__active_sheet(ctx);
        const Dispatch cells = XL__get_object(sheet.get(), xl::kCells);
        if (mask & kDefaultsColumnWidth) {
            platform::Put(cells.get(), xl::kColumnWidth, defaults->column_width);
        } else {
            defaults->column_width = kStandardColumnWidth;
        }
        if (mask & kDefaultsRowHeight) {
            platform::Put(cells.get(), xl::kRowHeight, defaults->row_height);
        } else {
            defaults->row_height = kStandardRowHeight;
        }
        if (mask & kDefaultsBorders) {
            const long style = defaults->borders == 1 ? 1L /* xlContinuous */ : xl::kLineStyleNone;
            platform::Put(XL__get_object(cells.get(), xl::kBorders).get(), xl::kLineStyle, style);
        } else {
            defaults->borders = 1;
        }
        if (mask & kDefaultsProtect) {
            Protect(sheet.get(), defaults->protect);
        } else {
            defaults->protect = 0;
        }
        defaults->preset_1 = 1;
        defaults->preset_2 = 2;
        defaults->preset_3 = 1;
        defaults->preset_4 = 2;
        defaults->preset_5 = 2;
        defaults->preset_6 = 2;
        defaults->preset_7 = 0;
    } XL_END_ENTRY;
}

int XL_find_in_sheet(XLContext* ctx, const char* text, int flag, int unused, SPRD_cellref_t* found) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWksht), 0) {
        const Dispatch sheet = XL__active_sheet(ctx);
        return XL__find_text_in_range(ctx, text, flag, unused, XL__get_object(sheet.get(), xl::kUsedRange), found);
    } XL_END_ENTRY;
}

int XL_copy_range(XLContext* ctx, SPRD_area_t area, int row, int column) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWksht), 0) {
        Dispatch source;
        XL__area_to_range(ctx, area, source);
        std::string address;
        {
            // As long as the letters and the row need, up to XFD1048576:XFD1048576.
            const XL_host_string letters(XL__column_index_to_letters(ctx, column));
            const std::string cell = std::string(letters.get()) + std::to_string(row);
            address = cell + ":" + cell;
        }
        const Dispatch sheet = XL__active_sheet(ctx);
        const Dispatch destination = XL__get_object(sheet.get(), xl::kRange, Bstr::FromAnsi(address.c_str()));
        platform::Call(source.get(), xl::kCopy);
        platform::Call(destination.get(), xl::kPasteSpecial, xl::kPasteAll, xl::kPasteOperationNone, XL__flag(true));
        return 1;
    } XL_END_ENTRY;
}
