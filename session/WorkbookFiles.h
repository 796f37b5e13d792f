// Moving whole worksheets between the session's workbook and workbook files.
#pragma once
#include "platform/dispatch_call.h"
#include "shared/ExcelFiles.h"

class XLContext;

// XL_merge_workbook with the file's path as Excel gets it: the part merge
// hands over its temporary file's wide path, which no code page may spoil.
int XL__merge_workbook_file(XLContext* ctx, const platform::Variant& path, int row_offset, int col_offset);

// The FileFormat that Workbook.SaveAs gets for a host export format code.
long XL__export_file_format(int format_code);
