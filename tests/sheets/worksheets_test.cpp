// The sheets of the session workbook through interface 5: clearing, deleting
// columns and rows, names, activation, defaults and protection, search and
// copying a block, against the stand-in Excel.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sheet_test_support.h"

using excel_standin::CellValue;
using testing_host::OpenSession;
using namespace sheet_tests;

namespace {

using ClearSheet = int (*)(XLContext*);
using DeleteLines = int (*)(XLContext*, int, int);
using SetSheetName = int (*)(XLContext*, int, const char*);
using AskSheetName = int (*)(XLContext*, int, char**);
using ActivateSheet = int (*)(XLContext*, int);
using AskActiveSheet = int (*)(XLContext*);
using SetSheetDefaults = void (*)(XLContext*, XL_sheet_defaults_t*, int);
using FindInSheet = int (*)(XLContext*, const char*, int, int, SPRD_cellref_t*);
using CopyRange = int (*)(XLContext*, SPRD_area_t, int, int);

class Worksheets : public OpenSession {
protected:
    // Row 1 of the active sheet holds 1, 2, 3 ... in columns A to width.
    void NumberRow(int width) {
        for (int col = 1; col <= width; ++col) ActiveSheet().Set(1, col, CellValue::Number(col));
    }
    std::vector<double> Row1(int width) {
        std::vector<double> row;
        for (int col = 1; col <= width; ++col) {
            const CellValue value = ActiveSheet().ValueAt(1, col);
            row.push_back(value.empty() ? 0 : value.number);
        }
        return row;
    }
};

}  // namespace

TEST_F(Worksheets, ClearingTheSheetClearsTheUsedRangeAndUnlocksTheCells) {
    ActiveSheet().Set(2, 2, CellValue::Number(5));
    ActiveSheet().At(3, 3).format.bold = true;
    EXPECT_EQ(Entry<ClearSheet>(5, 0)(ctx_), 1);
    EXPECT_EQ(ActiveSheet().Find(2, 2), nullptr);
    EXPECT_EQ(ActiveSheet().Find(3, 3), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{L"Workbook.ActiveSheet get()", L"Worksheet.UsedRange get()",
                                                  L"Range.Clear call()", L"Worksheet.Cells get()",
                                                  L"Range.Locked put(VT_I2 0)"}));
}

TEST_F(Worksheets, ColumnsAndRowsGoOneAtATimeTheHighestFirst) {
    struct Case {
        const char* name;
        int slot, first, last;
        std::vector<std::wstring> items;  // Item calls, in order
        std::vector<double> row1;        // row 1 afterwards (columns deleted)
    };
    const Case cases[] = {
        {"columns C to E", 1, 2, 4, {L"VT_I4 5", L"VT_I4 4", L"VT_I4 3"}, {1, 2, 6, 7, 0, 0, 0}},
        {"columns reversed", 1, 4, 2, {}, {1, 2, 3, 4, 5, 6, 7}},
        {"row 3 only", 2, 3, 3, {L"VT_I4 3"}, {1, 2, 3, 4, 5, 6, 7}},
        {"rows reversed", 2, 5, 1, {}, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveSheet().cells.clear();
        ActiveSheet().column_widths = {{6, 20.0}};
        NumberRow(7);
        for (int row = 2; row <= 4; ++row) ActiveSheet().Set(row, 1, CellValue::Number(row * 10));
        Log().Clear();
        EXPECT_EQ(Entry<DeleteLines>(5, c.slot)(ctx_, c.first, c.last), 1);
        std::vector<std::wstring> expected{L"Workbook.ActiveSheet get()",
                                           c.slot == 1 ? L"Worksheet.Columns get()" : L"Worksheet.Rows get()"};
        for (const std::wstring& item : c.items) {
            expected.push_back(L"Range.Item get(" + item + L")");
            expected.push_back(L"Range.Delete call()");
        }
        EXPECT_EQ(Calls(), expected);
        EXPECT_EQ(Row1(7), c.row1);
        if (c.slot == 1 && !c.items.empty()) {
            // Column F, 20 characters wide, moved to C with its cells.
            EXPECT_EQ(ActiveSheet().column_widths, (std::map<long, double>{{3, 20.0}}));
        }
        if (c.slot == 2 && !c.items.empty()) {
            EXPECT_EQ(ActiveSheet().ValueAt(2, 1), CellValue::Number(20));
            EXPECT_EQ(ActiveSheet().ValueAt(3, 1), CellValue::Number(40));
            EXPECT_EQ(ActiveSheet().ValueAt(4, 1), CellValue{});
        }
    }
}

TEST_F(Worksheets, SheetsAreNamedAskedActivatedAndCountedByTheirPlace) {
    EXPECT_EQ(Entry<SetSheetName>(5, 3)(ctx_, 2, "Parts list"), 1);
    EXPECT_EQ(Sheet(2).name, L"Parts list");
    char* name = nullptr;
    EXPECT_EQ(Entry<AskSheetName>(5, 4)(ctx_, 2, &name), 1);
    EXPECT_EQ(TakeHostText(name), "Parts list");
    EXPECT_EQ(Entry<ActivateSheet>(5, 5)(ctx_, 3), 1);
    EXPECT_EQ(Book().active_sheet, Book().sheets[2]);
    EXPECT_EQ(Entry<AskActiveSheet>(5, 6)(ctx_), 3);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.Sheets get()", L"Sheets.Item get(VT_I4 2)",
                           L"Worksheet.Name put(VT_BSTR \"Parts list\")",
                           L"Workbook.Sheets get()", L"Sheets.Item get(VT_I4 2)", L"Worksheet.Name get()",
                           L"Workbook.Sheets get()", L"Sheets.Item get(VT_I4 3)", L"Worksheet.Activate call()",
                           L"Workbook.ActiveSheet get()", L"Worksheet.Index get()",
                       }));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Worksheets, ANameExcelRefusesIsReportedAndTheOutputStaysUntouched) {
    EXPECT_EQ(Entry<SetSheetName>(5, 3)(ctx_, 1, "Sheet2"), 0);  // another sheet's name
    EXPECT_EQ(Sheet(1).name, L"Sheet1");
    ExpectOneReport(Boxes(), HostLog(), L"", "800a03ec", kWorksheetTag);
    char untouched[] = "untouched";
    char* name = untouched;
    EXPECT_EQ(Entry<AskSheetName>(5, 4)(ctx_, 9, &name), 0);
    EXPECT_EQ(name, untouched);
    EXPECT_EQ(Entry<ActivateSheet>(5, 5)(ctx_, 0), 0);
}

TEST_F(Worksheets, SheetDefaultsSetWhatTheMaskSaysAndFillTheRest) {
    struct Case {
        const char* name;
        int mask;
        XL_sheet_defaults_t in;
        std::vector<std::wstring> calls_after_cells;
        double column_width, row_height;
        int borders, protect;
    };
    XL_sheet_defaults_t given{};
    given.column_width = 10.5;
    given.row_height = 15.0;
    given.borders = 1;
    given.protect = 1;
    XL_sheet_defaults_t no_borders = given;
    no_borders.borders = 0;
    no_borders.protect = 2;
    const Case cases[] = {
        {"nothing set", 0, given, {}, 8.43, 12.75, 1, 0},
        {"ignored bits", 0x8 | 0x10 | 0x40, given, {}, 8.43, 12.75, 1, 0},
        {"sizes, borders and full protection",
         0x1 | 0x2 | 0x4 | 0x20,
         given,
         {L"Range.ColumnWidth put(VT_R8 10.5)", L"Range.RowHeight put(VT_R8 15)", L"Range.Borders get()",
          L"Borders.LineStyle put(VT_I4 1)",
          L"Worksheet.Protect call(missing, VT_I2 0, VT_I2 -1, VT_I2 0, VT_I2 -1)"},
         10.5, 15.0, 1, 1},
        {"no borders, protection without contents",
         0x4 | 0x20,
         no_borders,
         {L"Range.Borders get()", L"Borders.LineStyle put(VT_I4 -4142)",
          L"Worksheet.Protect call(missing, VT_I2 0, VT_I2 0)"},
         8.43, 12.75, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XL_sheet_defaults_t record = c.in;
        record.preset_1 = record.preset_2 = record.preset_4 = record.preset_5 = record.preset_6 = 99;
        record.preset_3 = record.preset_7 = 99;
        Log().Clear();
        Entry<SetSheetDefaults>(5, 7)(ctx_, &record, c.mask);
        std::vector<std::wstring> expected{L"Workbook.ActiveSheet get()", L"Worksheet.Cells get()"};
        expected.insert(expected.end(), c.calls_after_cells.begin(), c.calls_after_cells.end());
        EXPECT_EQ(Calls(), expected);
        EXPECT_EQ(record.column_width, c.column_width);
        EXPECT_EQ(record.row_height, c.row_height);
        EXPECT_EQ(record.borders, c.borders);
        EXPECT_EQ(record.protect, c.protect);
        EXPECT_EQ((std::vector<int>{record.preset_1, record.preset_2, record.preset_3, record.preset_4,
                                    record.preset_5, record.preset_6, record.preset_7}),
                  (std::vector<int>{1, 2, 1, 2, 2, 2, 0}));
        ActiveSheet().protect_contents = false;
    }
}

TEST_F(Worksheets, ProtectionReachesTheSheetWithItsArguments) {
    XL_sheet_defaults_t record{};
    record.protect = 1;
    Entry<SetSheetDefaults>(5, 7)(ctx_, &record, 0x20);
    EXPECT_TRUE(ActiveSheet().protect_contents);
    EXPECT_FALSE(ActiveSheet().protect_drawing_objects);
    EXPECT_FALSE(ActiveSheet().protect_scenarios);
    EXPECT_TRUE(ActiveSheet().protection_mode);
    Book().active_sheet = Book().sheets[1];
    record.protect = 2;
    Entry<SetSheetDefaults>(5, 7)(ctx_, &record, 0x20);
    EXPECT_FALSE(Sheet(2).protect_contents);
    EXPECT_FALSE(Sheet(2).protect_drawing_objects);
    EXPECT_FALSE(Sheet(2).protection_mode);
}

TEST_F(Worksheets, AFailedDefaultKeepsWhatWasDoneAndWritesNoPresets) {
    Log().FailCall(L"RowHeight", 1, 0x800A01A8, L"Row height refused");
    XL_sheet_defaults_t record{};
    record.column_width = 12.0;
    record.preset_1 = 99;
    Entry<SetSheetDefaults>(5, 7)(ctx_, &record, 0x1 | 0x2);
    EXPECT_EQ(ActiveSheet().column_widths.at(1), 12.0);  // done before the failure
    EXPECT_EQ(record.preset_1, 99);
    ExpectOneReport(Boxes(), HostLog(), L"Row height refused", "800a01a8", kWorksheetTag);
}

TEST_F(Worksheets, FindingTextSearchesTheUsedRange) {
    ActiveSheet().Set(7, 4, CellValue::Text(L"Flange"));
    SPRD_cellref_t found{};
    EXPECT_EQ(Entry<FindInSheet>(5, 8)(ctx_, "flange", 1, 0, &found), 1);
    EXPECT_EQ((std::vector<int>{found.row, found.col, found.flags}), (std::vector<int>{7, 4, 3}));
    EXPECT_EQ(Entry<FindInSheet>(5, 8)(ctx_, "flange", 0, 0, &found), 0);
    EXPECT_EQ((std::vector<int>{found.row, found.col, found.flags}), (std::vector<int>{0, 0, 3}));
    EXPECT_EQ(Calls().at(1), L"Worksheet.UsedRange get()");
}

TEST_F(Worksheets, CopyingABlockPastesItAtTheCellSkippingBlanks) {
    ActiveSheet().Set(1, 1, CellValue::Number(1));
    ActiveSheet().Set(2, 2, CellValue::Number(4));
    ActiveSheet().SetFormula(1, 2, L"=A1*2");
    ActiveSheet().Set(6, 3, CellValue::Text(L"kept"));  // under the blank A2
    EXPECT_EQ(Entry<CopyRange>(5, 15)(ctx_, Area(1, 2, 0, 1), 5, 2), 1);
    EXPECT_EQ(ActiveSheet().ValueAt(5, 3), CellValue::Number(1));
    EXPECT_EQ(ActiveSheet().At(5, 4).formula, L"=C5*2");
    EXPECT_EQ(ActiveSheet().ValueAt(5, 4), CellValue::Number(2));
    EXPECT_EQ(ActiveSheet().ValueAt(6, 3), CellValue::Text(L"kept"));
    EXPECT_EQ(ActiveSheet().ValueAt(6, 4), CellValue::Number(4));
    EXPECT_EQ(Calls(), Joined({AreaRangeCalls(Area(1, 2, 0, 1)),
                               LetterCalls(2),
                               {L"Workbook.ActiveSheet get()", L"Worksheet.Range get(VT_BSTR \"C5:C5\")",
                                L"Range.Copy call()",
                                L"Range.PasteSpecial call(VT_I4 -4104, VT_I4 -4142, VT_I2 -1)"}}));
}

TEST_F(Worksheets, AFailedPasteIsReportedWithZero) {
    Log().FailCall(L"PasteSpecial", 1, 0x800A03EC);
    EXPECT_EQ(Entry<CopyRange>(5, 15)(ctx_, Area(1, 1, 0, 0), 3, 3), 0);
    ExpectOneReport(Boxes(), HostLog(), L"", "800a03ec", kWorksheetTag);
}

TEST_F(Worksheets, TheDestinationAddressHoldsTheLastCellOfTheLargestGrid) {
    // From Excel 12.0 on, XFD1048576 is a cell: its address is 21 characters long.
    excel_standin::World().application->version = L"12.0";
    ActiveSheet().Set(1, 1, CellValue::Number(7));
    EXPECT_EQ(Entry<CopyRange>(5, 15)(ctx_, Area(1, 1, 0, 0), 1048576, 16383), 1)
        << HostLog() << testing::PrintToString(Calls());
    EXPECT_EQ(ActiveSheet().ValueAt(1048576, 16384), CellValue::Number(7));
    std::vector<std::wstring> ranges;
    for (const auto& call : Log().Of(L"Range", L"Worksheet")) ranges.push_back(call.ToString());
    EXPECT_EQ(ranges, (std::vector<std::wstring>{L"Worksheet.Range get(VT_BSTR \"A1:A1\")",
                                                  L"Worksheet.Range get(VT_BSTR \"XFD1048576:XFD1048576\")"}));
    EXPECT_TRUE(Boxes().empty());
    excel_standin::World().application->version = L"11.0";
}

TEST_F(Worksheets, CopyingTakesAndPastesInTheSessionWorkbookWhileAnotherIsActive) {
    for (const Grid& grid : kGrids) {
        SCOPED_TRACE(testing::PrintToString(grid.version));
        const UsingGrid using_grid(grid);
        const AnotherWorkbookActive other(Book());
        ActiveSheet().Set(1, 1, CellValue::Number(1));
        other.Sheet(1).Set(1, 1, CellValue::Number(101));
        const int last = static_cast<int>(grid.rows);
        EXPECT_EQ(Entry<CopyRange>(5, 15)(ctx_, Area(1, 1, 0, 0), last, 2), 1) << HostLog();
        EXPECT_EQ(ActiveSheet().ValueAt(grid.rows, 3), CellValue::Number(1));
        EXPECT_EQ(other.Sheet(1).ValueAt(grid.rows, 3), CellValue{});
        EXPECT_EQ(other.Sheet(1).ValueAt(1, 1), CellValue::Number(101));
        EXPECT_EQ(Log().Count(L"Range", L"Application"), 0u);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Worksheets, ANameBeginningOrEndingWithAnApostropheIsRefusedAndReported) {
    struct Case {
        const char* name;
        int result;
        const wchar_t* after;
    };
    const Case cases[] = {
        {"'Parts", 0, L"Sheet2"},
        {"Parts'", 0, L"Sheet2"},
        {"'", 0, L"Sheet2"},
        {"O'Brien's parts", 1, L"O'Brien's parts"},  // inside the name it is allowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log_before = HostLog();
        EXPECT_EQ(Entry<SetSheetName>(5, 3)(ctx_, 2, c.name), c.result);
        EXPECT_EQ(Sheet(2).name, c.after);
        const std::string log = HostLog().substr(log_before.size());
        if (c.result == 0) {
            // Excel's own failure: logged, no box.
            ExpectOneReport({}, log, L"", "800a03ec", kWorksheetTag);
        } else {
            EXPECT_TRUE(log.empty()) << log;
        }
    }
    EXPECT_TRUE(Boxes().empty());
}
