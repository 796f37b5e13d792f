// Interface 7: writing and reading the values and texts of single cells.
#include "CellAccess.h"
#include "CellText.h"
#include "CellType.h"
#include "SPRDCell.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/NumberTexts.h"

using platform::Bstr;
using platform::Dispatch;
using platform::Variant;

namespace {

// English (United States) as the locale defines it, without the user's own
// overrides: numbers go to the host with a decimal point and without
// grouping, whatever the user's locale or settings.
constexpr LCID kEnglishUnitedStates = 0x409;

Variant CellValue(IDispatch* sheet, int row, int col) {
    const Dispatch cell = XL__sheet_cell(sheet, row, col);
    return platform::Get(cell.get(), xl::kValue);
}

char* HostCopy(const Variant& value) {
    const Bstr text = XL__value_to_bstr(value);
    return XL__bstr_to_host_string(&text);
}

}  // namespace

int XL_set_cell_number(XLContext* ctx, int row, int col, double value) {
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), 0) {
        XL__put_sheet_cell(XL__active_sheet(ctx).get(), row, col, Variant(value));
        return 1;
    } XL_END_ENTRY;
}

void XL_put_cell_number(XLContext* ctx, int row, int col, double value) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDCell)) {
        XL__put_sheet_cell(XL__active_sheet(ctx).get(), row, col, Variant(value));
    } XL_END_ENTRY;
}

void XL_put_cell_string(XLContext* ctx, int row, int col, const char* text) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDCell)) {
        XL__put_sheet_cell(XL__active_sheet(ctx).get(), row, col, Variant(Bstr::FromAnsi(text)));
    } XL_END_ENTRY;
}

int XL_set_cell_text(XLContext* ctx, int row, int col, const char* text) {
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), 0) {
        const Dispatch sheet = XL__active_sheet(ctx);
        {
            // The text number format first, so that Excel keeps digits as text.
            const Dispatch cell = XL__sheet_cell(sheet.get(), row, col);
            platform::Put(cell.get(), xl::kNumberFormat, L"@");
        }
        XL__put_sheet_cell(sheet.get(), row, col, Variant(Bstr::FromAnsi(text)));
        return 1;
    } XL_END_ENTRY;
}

XL_cell_type XL_ask_cell_value(XLContext* ctx, int row, int col, double* number, char** text) {
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), XL_cell_other) {
        const Variant value = CellValue(XL__active_sheet(ctx).get(), row, col);
        double converted = 0;
        switch (value.vt) {
            case VT_EMPTY: *text = nullptr; return XL_cell_empty;
            case VT_R8:
                *text = nullptr;
                *number = value.dblVal;
                return XL_cell_number;
            case VT_BSTR: *text = HostCopy(value); return XL_cell_string;
            default:
                if (!XL__value_to_number(value, &converted)) return XL_cell_other;
                *text = nullptr;
                *number = converted;
                return XL_cell_number;
        }
    } XL_END_ENTRY;
}

XL_cell_type XL_ask_cell_number(XLContext* ctx, int row, int col, double* number) {
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), XL_cell_other) {
        const Variant value = CellValue(XL__active_sheet(ctx).get(), row, col);
        if (value.vt == VT_EMPTY) return XL_cell_empty;
        if (value.vt != VT_R8) return XL_cell_other;
        *number = value.dblVal;
        return XL_cell_number;
    } XL_END_ENTRY;
}

XL_cell_type XL_ask_cell_text(XLContext* ctx, int row, int col, char** text) {
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), XL_cell_other) {
        const Dispatch cell = XL__sheet_cell(XL__active_sheet(ctx).get(), row, col);
        if (platform::Get(cell.get(), xl::kValue).vt == VT_EMPTY) {
            *text = nullptr;
            return XL_cell_empty;
        }
        // The text as Excel displays it, in the cell's number format.
        *text = HostCopy(platform::Get(cell.get(), xl::kText));
        return XL_cell_string;
    } XL_END_ENTRY;
}

XL_cell_type XL_ask_sheet_cell_value(XLContext* ctx, int row, int col, int sheet, double* number, char** text) {
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), XL_cell_other) {
        const Variant value = CellValue(XL__numbered_sheet(ctx, sheet).get(), row, col);
        if (value.vt == VT_EMPTY) {
            *text = nullptr;
            return XL_cell_empty;
        }
        double converted = 0;
        // A text counts as a number only when it says that number.
        if (XL__value_to_number(value, &converted)) {
            Bstr english;
            if (FAILED(VarBstrFromR8(converted, kEnglishUnitedStates, LOCALE_NOUSEROVERRIDE, english.put())))
                english.reset();
            *text = english.get() ? XL__bstr_to_host_string(&english) : nullptr;
            *number = converted;
            return XL_cell_number;
        }
        if (value.vt == VT_BSTR) {
            *text = HostCopy(value);
            return XL_cell_string;
        }
        return XL_cell_other;
    } XL_END_ENTRY;
}
