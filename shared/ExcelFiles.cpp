#include "ExcelFiles.h"

#include "ExcelDispids.h"
#include "ExcelObjects.h"

using platform::Dispatch;
using platform::Variant;

Dispatch XL__open_workbook_file(IDispatch* application, const Variant& path) {
    const Dispatch workbooks = XL__get_object(application, xl::kWorkbooks);
    return XL__get_object(workbooks.get(), xl::file::kOpen, path);
}
