// Interface 0, slots 8, 10 and 11: importing a workbook file in place of the
// session's worksheets, merging one into them, and exporting the workbook.
#include <cstring>
#include <string>
#include <vector>

#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/ExcelSettings.h"
#include "shared/CellAddress.h"
#include "shared/HostString.h"
#include "SPRDCreate.h"
#include "WorkbookFiles.h"

using platform::Bstr;
using platform::Dispatch;
using platform::Variant;

namespace {

Variant PathVariant(const char* path) { return Variant(Bstr::FromAnsi(path ? path : "")); }

// A one-cell range written twice, as "C11:C11", at its full length whatever
// the column and row.
std::string TargetAddress(XLContext* ctx, long column_index, long row) {
    const XL_host_string letters(XL__column_index_to_letters(ctx, column_index));
    if (!letters) throw std::bad_alloc();
    const std::string cell = letters.get() + std::to_string(row);
    return cell + ":" + cell;
}

}  // namespace

long XL__export_file_format(int format_code) {
    switch (format_code) {
        case 5: return xl::file::kCSV;
        case 6: return xl::file::kCurrentPlatformText;
        default: return xl::file::kWorkbookNormal;
    }
}

int XL_import_workbook(XLContext* ctx, const char* path) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    return XL_ENTRY(XL_FILE_TAG(SPRDCreate), 0) {
        IDispatch* workbook = XL__session_workbook(ctx);
        const Dispatch application = XL__get_object(workbook, xl::kApplication);
        XL_application_settings settings(application);
        settings.Remember(xl::kDisplayAlerts);
        const Dispatch own = XL__get_object(workbook, xl::kWorksheets);
        const long count = platform::Get(own.get(), xl::kCount).as_long();
        settings.Change(xl::kDisplayAlerts, false);

        // The incoming worksheets come in before any of the session's goes:
        // a file Excel cannot open, or whose worksheets will not move (its
        // structure protected, chart sheets only), leaves the workbook as it
        // was.
        const Dispatch opened = XL__open_workbook_file(application.get(), PathVariant(path));
        const Dispatch incoming = XL__get_object(opened.get(), xl::kWorksheets);
        const long incoming_count = platform::Get(incoming.get(), xl::kCount).as_long();
        std::vector<Bstr> names;
        for (long i = 1; i <= incoming_count; ++i)
            names.push_back(platform::Get(XL__get_object(incoming.get(), xl::kItem, i).get(), xl::kName).as_bstr());
        const Dispatch first = XL__get_object(XL__get_object(workbook, xl::kSheets).get(), xl::kItem, 1L);
        platform::Call(incoming.get(), xl::file::kMove, Variant(first.get()), Variant::Missing());

        // The session's own worksheets now follow the incoming ones.
        for (long i = 1; i <= count; ++i)
            platform::Call(XL__get_object(own.get(), xl::kItem, incoming_count + 1).get(), xl::kDelete);
        // A name the session's worksheets had was given a suffix by the move.
        for (long i = 1; i <= incoming_count; ++i) {
            const Dispatch sheet = XL__get_object(own.get(), xl::kItem, i);
            const Bstr& wanted = names[static_cast<std::size_t>(i - 1)];
            if (platform::Get(sheet.get(), xl::kName).as_bstr().view() != wanted.view())
                platform::Put(sheet.get(), xl::kName, wanted);
        }

        settings.Restore({xl::kDisplayAlerts});
        return 1;
    } XL_END_ENTRY;
}

int XL_merge_workbook(XLContext* ctx, int, const char* path, int row_offset, int col_offset) {
#ifdef SHEETLNK_LEGACY
    if (!path || (!std::strstr(path, ".xls") && !std::strstr(path, ".tmp"))) return 0;
#endif
    return XL__merge_workbook_file(ctx, PathVariant(path), row_offset, col_offset);
}

int XL__merge_workbook_file(XLContext* ctx, const Variant& path, int row_offset, int col_offset) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    return XL_ENTRY(XL_FILE_TAG(SPRDCreate), 0) {
        IDispatch* workbook = XL__session_workbook(ctx);
        const Dispatch application = XL__get_object(workbook, xl::kApplication);
#ifndef SHEETLNK_LEGACY
        XL_application_settings settings(application);
        settings.Remember(xl::kDisplayAlerts);
        settings.Change(xl::kDisplayAlerts, false);
#endif
        const Dispatch active = XL__get_object(workbook, xl::kActiveSheet);
        // Excel hands back a workbook the user already has open, with the
        // user's unsaved changes: only a workbook this merge opened is closed.
        const Dispatch workbooks = XL__get_object(application.get(), xl::kWorkbooks);
        const long open_before = platform::Get(workbooks.get(), xl::kCount).as_long();
        const Dispatch source = XL__get_object(workbooks.get(), xl::file::kOpen, path);
        const bool opened_here = platform::Get(workbooks.get(), xl::kCount).as_long() > open_before;
        const Dispatch source_sheets = XL__get_object(source.get(), xl::kWorksheets);
        const long count = platform::Get(source_sheets.get(), xl::kCount).as_long();
        const Dispatch target_sheets = XL__get_object(workbook, xl::kWorksheets);

        for (long i = 1; i <= count; ++i) {
            const long targets = platform::Get(target_sheets.get(), xl::kCount).as_long();
            if (targets < i) {
                const Dispatch last = XL__get_object(target_sheets.get(), xl::kItem, targets);
                platform::Call(target_sheets.get(), xl::kAdd, Variant::Missing(), Variant(last.get()), 1L,
                               Variant::Missing());
            }
            const Dispatch sheet = XL__get_object(source_sheets.get(), xl::kItem, i);
            const Dispatch used = XL__get_object(sheet.get(), xl::kUsedRange);
            const long row = row_offset + platform::Get(used.get(), xl::kRow).as_long() - 1;
            const long column = col_offset + platform::Get(used.get(), xl::kColumn).as_long() - 1;
            const std::string address = TargetAddress(ctx, column, row);

            platform::Call(used.get(), xl::file::kCopy, Variant::Missing());
            const Dispatch target = XL__get_object(target_sheets.get(), xl::kItem, i);
            platform::Call(target.get(), xl::kActivate);
            const Dispatch cell = XL__get_object(target.get(), xl::kRange, Bstr::FromAnsi(address.c_str()));
            Variant skip_blanks;
            skip_blanks.vt = VT_I2;
            skip_blanks.iVal = -1;
            platform::Call(cell.get(), xl::file::kPasteSpecial, xl::file::kPasteAll, xl::file::kPasteOperationNone,
                           skip_blanks, Variant::Missing());
        }

        if (opened_here)
            platform::Call(source.get(), xl::kClose, Variant::Missing(), Variant::Missing(), Variant::Missing());
        platform::Call(active.get(), xl::kActivate);
#ifndef SHEETLNK_LEGACY
        settings.Restore({xl::kDisplayAlerts});
#endif
        return 1;
    } XL_END_ENTRY;
}

int XL_export(XLContext* ctx, int format_code, const char* path) {
#ifdef SHEETLNK_LEGACY
    (void)ctx;
    (void)format_code;
    (void)path;
    OutputDebugStringA("XL_export is still empty\n");
    return 0;
#else
    return XL_ENTRY(XL_FILE_TAG(SPRDCreate), 0) {
        const long file_format = XL__export_file_format(format_code);
        IDispatch* workbook = XL__session_workbook(ctx);
        XL_application_settings settings(XL__get_object(workbook, xl::kApplication));
        settings.Remember(xl::kDisplayAlerts);
        settings.Change(xl::kDisplayAlerts, false);
        platform::Call(workbook, xl::kSaveAs, PathVariant(path), file_format, Variant::Missing(), Variant::Missing(),
                       Variant::Missing(), Variant::Missing(), xl::file::kNoChange);
        settings.Restore({xl::kDisplayAlerts});
        return 1;
    } XL_END_ENTRY;
#endif
}
