// Moving whole worksheets between the session's workbook and workbook files.
#pragma once
#include "platform/dispatch_call.h"
#include "shared/ExcelFiles.h"

class XLContext;

// A workbook file that Workbooks.Open gave an entry, and whether the entry
// opened it itself. Excel hands back a workbook that is already open (the
// user's, with unsaved changes) as it is, and others open and close
// workbooks meanwhile: the entry opened it only when it is none of the
// workbooks (the same COM object) open just before.
struct XL_opened_workbook {
    platform::Dispatch book;
    bool opened_here = false;
};
XL_opened_workbook XL__open_workbook_by_identity(IDispatch* application, const platform::Variant& path);

// Closes, without saving, a workbook the entry opened itself, on every path
// out of the entry; one the user had open stays. A workbook that has gone
// meanwhile (closed by itself once its last sheet moved out) is left alone.
class XL_opened_workbook_closer {
public:
    XL_opened_workbook_closer(IDispatch* application, const XL_opened_workbook& opened)
        : application_(application), opened_(opened) {}
    ~XL_opened_workbook_closer() { Close(); }
    XL_opened_workbook_closer(const XL_opened_workbook_closer&) = delete;
    XL_opened_workbook_closer& operator=(const XL_opened_workbook_closer&) = delete;

    void Close() noexcept;
    // The entry closed the workbook its own way.
    void Dismiss() noexcept { done_ = true; }

private:
    IDispatch* application_;
    const XL_opened_workbook& opened_;
    bool done_ = false;
};

// XL_merge_workbook with the file's path as Excel gets it: the part merge
// hands over its temporary file's wide path, which no code page may spoil.
int XL__merge_workbook_file(XLContext* ctx, const platform::Variant& path, int row_offset, int col_offset);

// The FileFormat that Workbook.SaveAs gets for a host export format code.
long XL__export_file_format(int format_code);
