// The active cell through interface 7: asking for it, and moving it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheets/sheet_test_support.h"
#include "support/open_session.h"

using excel_standin::Rect;
using testing_host::OpenSession;

namespace {

using AskActiveCell = int (*)(XLContext*, int*, int*, int*);
using AskCurrentCell = void (*)(XLContext*, int*, int*);
using SetActiveCell = void (*)(XLContext*, int, int, int);

class ActiveCell : public OpenSession {};

}  // namespace

TEST_F(ActiveCell, TheActiveCellIsAskedOfTheSessionWorkbooksWindow) {
    Book().active_sheet = Book().sheets[1];
    Sheet(2).active_cell = Rect{7, 3, 7, 3};
    int sheet = 0, row = 0, col = 0;
    EXPECT_EQ(Entry<AskActiveCell>(7, 2)(ctx_, &sheet, &row, &col), 1);
    EXPECT_EQ(sheet, 2);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()",
                           L"Worksheet.Index get()",
                           L"Workbook.Windows get(VT_I4 1)",
                           L"Window.ActiveCell get()",
                           L"Range.Row get()",
                           L"Workbook.Windows get(VT_I4 1)",
                           L"Window.ActiveCell get()",
                           L"Range.Column get()",
                       }));
}

TEST_F(ActiveCell, TheActiveCellIsTheSessionWorkbooksWhileAnotherWorkbookIsActive) {
    Book().active_sheet = Book().sheets[1];
    Sheet(2).active_cell = Rect{7, 3, 7, 3};
    const sheet_tests::AnotherWorkbookActive other(Book());
    other.Sheet(1).active_cell = Rect{40, 9, 40, 9};
    int sheet = 0, row = 0, col = 0;
    EXPECT_EQ(Entry<AskActiveCell>(7, 2)(ctx_, &sheet, &row, &col), 1);
    EXPECT_EQ((std::vector<int>{sheet, row, col}), (std::vector<int>{2, 7, 2}));
    row = col = 0;
    Entry<AskCurrentCell>(7, 13)(ctx_, &row, &col);
    EXPECT_EQ((std::vector<int>{row, col}), (std::vector<int>{7, 2}));
    EXPECT_EQ(Log().Count(L"ActiveCell", L"Application"), 0u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ActiveCell, ColumnAIsHostColumnZero) {
    ActiveSheet().active_cell = Rect{1, 1, 1, 1};
    int row = -1, col = -1;
    Entry<AskCurrentCell>(7, 13)(ctx_, &row, &col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ActiveCell, WithoutAnActiveCellTheSheetIsWrittenAndEPointerReported) {
    Book().AddChartSheet(L"Chart1");
    Book().active_sheet = Book().sheets.back();
    int sheet = 0, row = -5, col = -5;
    EXPECT_EQ(Entry<AskActiveCell>(7, 2)(ctx_, &sheet, &row, &col), 0);
    EXPECT_EQ(sheet, static_cast<int>(Book().sheets.size()));
    EXPECT_EQ(row, -5);
    EXPECT_EQ(col, -5);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"COM error code 80004003");
}

TEST_F(ActiveCell, SettingTheActiveCellScrollsOnlyForOne) {
    for (const int scroll : {0, 2, 1}) {
        SCOPED_TRACE(scroll);
        Log().Clear();
        Book().window->scroll_row = Book().window->scroll_column = 1;
        Entry<SetActiveCell>(7, 12)(ctx_, 40, 5, scroll);
        EXPECT_EQ(ActiveSheet().active_cell, (Rect{40, 6, 40, 6}));
        std::vector<std::wstring> expected = {
            L"Workbook.ActiveSheet get()",
            L"Worksheet.Cells get()",
            L"Range.Item get(VT_I4 40, VT_I4 6)",
            L"Range.Select call()",
            L"Range.Activate call()",
        };
        if (scroll == 1) {
            expected.insert(expected.end(), {
                                                L"Worksheet.Application get()",
                                                L"Application.ActiveWindow get()",
                                                L"Window.ScrollRow put(VT_I4 40)",
                                                L"Application.ActiveWindow get()",
                                                L"Window.ScrollColumn put(VT_I4 6)",
                                            });
        }
        EXPECT_EQ(Calls(), expected);
        EXPECT_EQ(Book().window->scroll_row, scroll == 1 ? 40 : 1);
        EXPECT_EQ(Book().window->scroll_column, scroll == 1 ? 6 : 1);
    }
    EXPECT_TRUE(Boxes().empty());
}
