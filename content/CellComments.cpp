// Interface 7: adding, replacing, deleting and reading the comment of a cell.
#include "CellAccess.h"
#include "CellDispids.h"
#include "CellText.h"
#include "CellType.h"
#include "SPRDCell.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"

using platform::Bstr;
using platform::Dispatch;
using platform::Variant;

namespace {

// Excel's Nothing: an object-typed value without an object.
bool IsNothing(const Variant& value) {
    return (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) && value.punkVal == nullptr;
}

Dispatch CommentCell(XLContext* ctx, int row, int col) { return XL__sheet_cell(XL__active_sheet(ctx).get(), row, col); }

}  // namespace

int XL_set_cell_comment(XLContext* ctx, int, int row, int col, int, const char* text) {
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), 0) {
        const Dispatch cell = CommentCell(ctx, row, col);
        // No text is an empty comment, never a null string for Excel.
        const Bstr comment_text = Bstr::FromAnsi(text ? text : "");
        const Variant comment = platform::Get(cell.get(), xl::cells::kComment);
        if (IsNothing(comment)) {
            platform::Call(cell.get(), xl::cells::kAddComment, comment_text);
        } else {
            // Text without a start replaces the whole text.
            platform::Call(XL__object_of(comment).get(), xl::kText, comment_text, Variant::Missing(),
                           Variant::Missing());
        }
        return 1;
    } XL_END_ENTRY;
}

int XL_delete_cell_comment(XLContext* ctx, int, int row, int col) {
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), 0) {
        const Dispatch cell = CommentCell(ctx, row, col);
        // A cell without a comment fails here with E_POINTER.
        const Dispatch comment = XL__get_object(cell.get(), xl::cells::kComment);
        platform::Call(comment.get(), xl::kDelete);
        return 1;
    } XL_END_ENTRY;
}

XL_cell_type XL_ask_cell_comment(XLContext* ctx, int, int row, int col, int, char** text) {
    return XL_ENTRY(XL_FILE_TAG(SPRDCell), XL_cell_other) {
        const Dispatch cell = CommentCell(ctx, row, col);
        // The comment first: an empty cell may have one.
        const Variant comment = platform::Get(cell.get(), xl::cells::kComment);
        if (IsNothing(comment)) {
            if (platform::Get(cell.get(), xl::kValue).vt != VT_EMPTY) return XL_cell_other;
            *text = nullptr;
            return XL_cell_empty;
        }
        const Bstr comment_text = XL__value_to_bstr(platform::Call(
            XL__object_of(comment).get(), xl::kText, Variant::Missing(), Variant::Missing(), Variant::Missing()));
        *text = XL__bstr_to_host_string(&comment_text);
        return XL_cell_string;
    } XL_END_ENTRY;
}
