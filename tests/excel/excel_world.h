// The running stand-in application with one workbook (Sheet1 .. Sheet3),
// Sheet1 active: what the stand-in's own tests start from.
#pragma once
#include <memory>

#include "platform/dispatch_call.h"
#include "standin/excel/excel_standin.h"

namespace testing_excel {

struct ExcelWorld {
    excel_standin::Server excel;
    std::shared_ptr<excel_standin::WorkbookModel> book = excel.Excel().AddWorkbook(3);
    platform::Dispatch app = excel.Application();
    excel_standin::SheetModel& sheet1 = *book->sheets[0];
};

}  // namespace testing_excel
