// Blocks of cells through interface 6: used range, selection, search,
// clearing, font style and number format, against the stand-in Excel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hostapi/hostsys.h"
#include "sheet_test_support.h"

using excel_standin::CellValue;
using excel_standin::Rect;
using testing_host::OpenSession;
using namespace sheet_tests;

namespace {

using Extent = int (*)(XLContext*, int*, int*, int*, int*);
using Extent3d = int (*)();
using AskSelection = int (*)(XLContext*, int*, SPRD_area_t**);
using AskSelection3d = int (*)(XLContext*, SPRD_area3d_t*);
using FindInRange = int (*)(XLContext*, const char*, int, int, SPRD_area_t, SPRD_cellref_t*);
using ClearRange = int (*)(XLContext*, SPRD_area_t);
using ClearRange3d = int (*)(XLContext*, SPRD_area3d_t);
using SetFontStyle = void (*)(XLContext*, int, SPRD_area_t);
using SetNumberFormat = void (*)(XLContext*, int, int, SPRD_area_t);
using AskNumberFormat = int (*)(XLContext*, SPRD_area_t, char**);

// Sentinel the tests put in every output before a call, so they can tell an output the entry never
// wrote from one it set to 0.
constexpr int kUntouched = -77;

// Fixture over an open session. Each test casts Entry<T>(6, n) to one of the pointer types above
// and calls it with ctx_. It then checks the sheet model, the recorded Excel calls, the message
// boxes and the host log.
class Ranges : public OpenSession {
protected:
    // The three outputs of one selection-list query, kept together so a test can check the return
    // value, the count and the block in one place.
    struct Selection {
        int result;
        int count;
        SPRD_area_t* areas;
    };
    Selection AskSelectionList() {
        // count starts at kUntouched, and areas starts at the address of s itself, a non-null
        // pointer no entry would return. A failing call must therefore really write 0 and nullptr
        // for the failure checks to pass.
        Selection s{0, kUntouched, reinterpret_cast<SPRD_area_t*>(&s)};
        s.result = Entry<AskSelection>(6, 2)(ctx_, &s.count, &s.areas);
        return s;
    }
    // Replaces the selection of whichever sheet is active now. The tests that switch the active
    // sheet do so before calling this.
    void SelectOnActiveSheet(std::vector<Rect> areas) { ActiveSheet().selection = std::move(areas); }
};

}  // namespace

// The extent reports rows as Excel numbers them but columns one lower. Cells at column 2 and
// column 4 give col1 1 and col2 3, while rows 2 and 10 stay 2 and 10.
TEST_F(Ranges, TheExtentIsTheUsedRangeOfTheActiveSheet) {
    ActiveSheet().Set(2, 2, CellValue::Number(1));
    ActiveSheet().Set(10, 4, CellValue::Text(L"x"));
    int row1 = kUntouched, col1 = kUntouched, row2 = kUntouched, col2 = kUntouched;
    EXPECT_EQ(Entry<Extent>(6, 0)(ctx_, &row1, &col1, &row2, &col2), 1);
    EXPECT_EQ((std::vector<int>{row1, col1, row2, col2}), (std::vector<int>{2, 1, 10, 3}));
    // The active sheet is fetched first, then its UsedRange, and the used range is turned into an
    // area through the common range-to-area calls.
    EXPECT_EQ(Calls(), Joined({{L"Workbook.ActiveSheet get()", L"Worksheet.UsedRange get()"}, RangeToAreaCalls()}));
}

// A chart sheet has no used range. The call returns 0, leaves all four outputs at kUntouched,
// shows one message box and writes a log report.
TEST_F(Ranges, TheExtentOfAnActiveChartSheetFailsAndLeavesTheOutputs) {
    Book().active_sheet = Book().AddChartSheet(L"Chart1");
    int row1 = kUntouched, col1 = kUntouched, row2 = kUntouched, col2 = kUntouched;
    EXPECT_EQ(Entry<Extent>(6, 0)(ctx_, &row1, &col1, &row2, &col2), 0);
    EXPECT_EQ((std::vector<int>{row1, col1, row2, col2}), (std::vector<int>(4, kUntouched)));
    EXPECT_EQ(Boxes().size(), 1u);
    // The report names the range source tag in whichever form kRangeTag takes, with or without the
    // leading ".\\".
    EXPECT_NE(HostLog().find(std::string(" at ") + (kRangeTag[0] == '.' ? ".\\SPRDRange" : "SPRDRange")),
              std::string::npos)
        << HostLog();
}

// This entry takes no arguments. It returns 0 without calling Excel or showing a box.
TEST_F(Ranges, TheThreeDimensionalExtentIsEmptyAndReturnsZero) {
    EXPECT_EQ(Entry<Extent3d>(6, 1)(), 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Boxes().empty());
}

// Rects are row1, col1, row2, col2 in Excel's one-based numbers. Areas are row1, row2, col1, col2
// with zero-based columns, so Rect{1, 1, 2, 2} becomes Area(1, 2, 0, 1).
TEST_F(Ranges, ASelectionOfTwoAreasGivesTwoRecordsInExcelsOrder) {
    SelectOnActiveSheet({Rect{1, 1, 2, 2}, Rect{4, 4, 4, 4}});
    const auto allocs_before = hoststub::State().CountOf("SM_alloc");
    const Selection s = AskSelectionList();
    ASSERT_EQ(s.result, 1);
    ASSERT_EQ(s.count, 2);
    ASSERT_NE(s.areas, nullptr);
    EXPECT_TRUE(SameArea(s.areas[0], Area(1, 2, 0, 1)));
    EXPECT_TRUE(SameArea(s.areas[1], Area(4, 4, 3, 3)));
    // One block of the host's SM_alloc, 10 bytes an area, now the host's.
    EXPECT_EQ(hoststub::State().CountOf("SM_alloc"), allocs_before + 1);
    EXPECT_EQ(hoststub::State().calls.back().function, "SM_alloc");
    // Two areas at 10 bytes each ask SM_alloc for "20", as the last host call.
    EXPECT_EQ(hoststub::State().calls.back().args, std::vector<std::string>{"20"});
    // The block is still live in the host heap after the call, so the caller releases it with
    // SM_free.
    EXPECT_EQ(hoststub::State().live_blocks.count(s.areas), 1u);
    SM_free(s.areas);
    // The count is read once. Each area is then fetched again through Range.Areas and Item with
    // its one-based index, in Excel's order, before being converted.
    EXPECT_EQ(Calls(), Joined({{L"Workbook.Windows get(VT_I4 1)", L"Window.Selection get()", L"Range.Areas get()",
                                L"Areas.Count get()"},
                               {L"Range.Areas get()", L"Areas.Item get(VT_I4 1)"},
                               RangeToAreaCalls(),
                               {L"Range.Areas get()", L"Areas.Item get(VT_I4 2)"},
                               RangeToAreaCalls()}));
}

// Each failure must leave count 0 and a null list, and must add exactly one message box. The live
// host block count must not change, so a block allocated before the failure has been freed.
TEST_F(Ranges, AFailingSelectionQueryGivesNoListCountZeroAndFreesTheBlock) {
    enum class Fault { SecondAreaRefused, NotARange, HostOutOfMemory };
    struct Case {
        const char* name;
        Fault fault;
        // Only the failed host allocation is reported with the generic text; the other two faults
        // report their COM error.
        bool unexpected;  // reported as an unexpected exception, not a COM error
    };
    const Case cases[] = {
        {"second area refused", Fault::SecondAreaRefused, false},
        {"selection that is not a range", Fault::NotARange, false},
        {"host out of memory", Fault::HostOutOfMemory, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores a worksheet as active, because the NotARange case makes a chart sheet active
        // and that would otherwise carry into the next case.
        Book().active_sheet = Book().sheets.front();
        SelectOnActiveSheet({Rect{1, 1, 2, 2}, Rect{4, 4, 4, 4}});
        switch (c.fault) {
            // The second Item call on Areas fails, after the first area was already read and
            // converted.
            case Fault::SecondAreaRefused: Log().FailCall(L"Item", 2, 0x800A01A8, L"Item refused", L"Areas"); break;
            case Fault::NotARange: Book().active_sheet = Book().AddChartSheet(L"Chart9"); break;
            // The next SM_alloc fails.
            case Fault::HostOutOfMemory: hoststub::State().sm_alloc_failures = 1; break;
        }
        const std::size_t boxes = Boxes().size();
        const std::size_t live = hoststub::State().live_blocks.size();
        const Selection s = AskSelectionList();
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(s.count, 0);
        EXPECT_EQ(s.areas, nullptr);
        EXPECT_EQ(hoststub::State().live_blocks.size(), live);
        ASSERT_EQ(Boxes().size(), boxes + 1);
        EXPECT_EQ(Boxes().back().text == L"Unexpected exception", c.unexpected);
        // Removes the injected call failure so the next case starts without it.
        Log().ClearFailures();
    }
    // Reset in case the injected allocation failure was never consumed.
    hoststub::State().sm_alloc_failures = 0;
}

// The second sheet is active, so sheet1 and sheet2 are both 2. With two areas, only the first one
// fills the record: the second case gives rows 3 to 5 and columns 1 to 2, and Rect{9, 9, 9, 9}
// takes no part.
TEST_F(Ranges, TheSelectionWithItsSheetIsOneRecordForTheWholeSelection) {
    Book().active_sheet = Book().sheets[1];
    struct Case {
        std::vector<Rect> selection;
        SPRD_area3d_t expected;
    };
    const Case cases[] = {
        {{Rect{1, 1, 2, 2}}, {1, 2, 0, 1, 2, 2, 0x1E}},
        {{Rect{3, 2, 5, 3}, Rect{9, 9, 9, 9}}, {3, 5, 1, 2, 2, 2, 0x1E}},
    };
    for (const Case& c : cases) {
        SelectOnActiveSheet(c.selection);
        SPRD_area3d_t out{};
        EXPECT_EQ(Entry<AskSelection3d>(6, 3)(ctx_, &out), 1);
        EXPECT_EQ((std::vector<int>{out.row1, out.row2, out.col1, out.col2, out.sheet1, out.sheet2, out.flags}),
                  (std::vector<int>{c.expected.row1, c.expected.row2, c.expected.col1, c.expected.col2,
                                    c.expected.sheet1, c.expected.sheet2, c.expected.flags}));
    }
}

TEST_F(Ranges, TheSelectionIsTheSessionWorkbooksWhileAnotherWorkbookIsActive) {
    Book().active_sheet = Book().sheets[1];
    SelectOnActiveSheet({Rect{1, 1, 2, 2}, Rect{4, 4, 4, 4}});
    // Another workbook is made active, with its own selection at rows 30 to 31, which neither
    // query may return.
    const AnotherWorkbookActive other(Book());
    other.Sheet(1).selection = {Rect{30, 5, 31, 6}};
    SPRD_area3d_t out{};
    EXPECT_EQ(Entry<AskSelection3d>(6, 3)(ctx_, &out), 1);
    EXPECT_EQ((std::vector<int>{out.row1, out.row2, out.col1, out.col2, out.sheet1, out.sheet2, out.flags}),
              (std::vector<int>{1, 2, 0, 1, 2, 2, 0x1E}));  // the first area leads
    const Selection s = AskSelectionList();
    EXPECT_EQ(s.result, 1);
    ASSERT_EQ(s.count, 2);
    EXPECT_TRUE(SameArea(s.areas[0], Area(1, 2, 0, 1)));
    EXPECT_TRUE(SameArea(s.areas[1], Area(4, 4, 3, 3)));
    SM_free(s.areas);
    // Application's Selection is never read. The selection comes from the session workbook's first
    // window instead, as the call list in the list test shows.
    EXPECT_EQ(Log().Count(L"Selection", L"Application"), 0u);
    EXPECT_TRUE(Boxes().empty());
}

// Unlike the area columns, the found cell keeps Excel's one-based row and column. The cell set at
// row 5, column 3 comes back as 5 and 3.
TEST_F(Ranges, FindingTextInAnAreaGivesExcelsRowAndColumn) {
    ActiveSheet().Set(5, 3, CellValue::Text(L"Bolt"));
    struct Case {
        const char* text;
        int flag;
        SPRD_area_t area;
        int result, row, col;
    };
    const Case cases[] = {
        {"Bolt", 0, Area(1, 10, 0, 5), 1, 5, 3},
        {"bolt", 0, Area(1, 10, 0, 5), 0, 0, 0},  // flag 0 matches case
        {"bolt", 1, Area(1, 10, 0, 5), 1, 5, 3},
        {"Bolt", 0, Area(6, 10, 0, 5), 0, 0, 0},  // outside the area
    };
    for (const Case& c : cases) {
        // Preset to 99 so the test sees that a miss writes 0 to row and col; flags is 3 whether
        // the text is found or not.
        SPRD_cellref_t found{99, 99, 99};
        EXPECT_EQ(Entry<FindInRange>(6, 4)(ctx_, c.text, c.flag, 12345, c.area, &found), c.result) << c.text;
        EXPECT_EQ((std::vector<int>{found.row, found.col, found.flags}), (std::vector<int>{c.row, c.col, 3})) << c.text;
    }
    Log().Clear();
    SPRD_cellref_t found{};
    // Run once more on a cleared log to record the exact calls. The area becomes a range, and Find
    // gets the text, four missing arguments and two integers.
    Entry<FindInRange>(6, 4)(ctx_, "Bolt", 1, 0, Area(1, 10, 0, 5), &found);
    EXPECT_EQ(Calls(), Joined({AreaRangeCalls(Area(1, 10, 0, 5)),
                               {L"Range.Find call(VT_BSTR \"Bolt\", missing, missing, missing, missing, VT_I4 1, VT_I4 0)",
                                L"Range.Row get()", L"Range.Column get()"}}));
}

TEST_F(Ranges, ClearingAnAreaClearsItOnItsSheet) {
    ActiveSheet().Set(1, 1, CellValue::Number(1));
    ActiveSheet().Set(3, 3, CellValue::Number(3));
    Sheet(2).Set(1, 1, CellValue::Number(21));
    Sheet(2).Set(2, 2, CellValue::Number(22));
    // Area(1, 2, 0, 1) covers rows 1 to 2 of columns A and B, so (1, 1) is cleared and (3, 3)
    // keeps its value.
    EXPECT_EQ(Entry<ClearRange>(6, 5)(ctx_, Area(1, 2, 0, 1)), 1);
    EXPECT_EQ(Calls(), Joined({AreaRangeCalls(Area(1, 2, 0, 1)), {L"Range.Clear call()"}}));
    EXPECT_EQ(ActiveSheet().ValueAt(1, 1), CellValue{});
    EXPECT_EQ(ActiveSheet().ValueAt(3, 3), CellValue::Number(3));
    // The 3-D form clears on the area's sheet, whichever sheet is active.
    const SPRD_area3d_t on_sheet2{1, 1, 0, 0, 2, 2, 0x1E};
    EXPECT_EQ(Entry<ClearRange3d>(6, 6)(ctx_, on_sheet2), 1);
    EXPECT_EQ(Sheet(2).ValueAt(1, 1), CellValue{});
    EXPECT_EQ(Sheet(2).ValueAt(2, 2), CellValue::Number(22));
    // Clearing on sheet 2 does not make sheet 2 active.
    EXPECT_EQ(Book().active_sheet, Book().sheets[0]);
}

// A 3-D area names its sheet by sheet1: a sheet2 that differs takes no part.
TEST_F(Ranges, AThreeDimensionalAreaIsClearedOnItsFirstSheetAlone) {
    // One pair has sheet2 above sheet1 and one below, so neither order widens the clear to other
    // sheets.
    for (const auto& [sheet1, sheet2] : {std::pair{2, 3}, std::pair{3, 1}}) {
        SCOPED_TRACE(std::to_string(sheet1) + " " + std::to_string(sheet2));
        // Every sheet gets a value at the same cell, so any sheet wrongly cleared shows up.
        for (int sheet = 1; sheet <= 3; ++sheet) Sheet(sheet).Set(4, 2, CellValue::Number(sheet));
        const SPRD_area3d_t area{4, 4, 1, 1, static_cast<std::uint16_t>(sheet1), static_cast<std::uint16_t>(sheet2), 0x1E};
        Log().Clear();
        EXPECT_EQ(Entry<ClearRange3d>(6, 6)(ctx_, area), 1);
        EXPECT_EQ(Calls(), Joined({Area3dRangeCalls(area), {L"Range.Clear call()"}}));
        for (int sheet = 1; sheet <= 3; ++sheet) {
            EXPECT_EQ(Sheet(sheet).ValueAt(4, 2), sheet == sheet1 ? CellValue{} : CellValue::Number(sheet)) << sheet;
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

// Rows 1 to 0x7FFF stand for whole columns; an area from row 1 to any other
// row, also one between 0x7FFF and the last, is cleared at its rows only.
TEST_F(Ranges, AnAreaFromRowOneToARowPast32767KeepsItsRows) {
    // Three last rows at and above 0x8000 as 16-bit values, the highest being 65535. Only the
    // range 1 to 0x7FFF means a whole column.
    for (const std::uint16_t last : {std::uint16_t{0x8000}, std::uint16_t{40000}, std::uint16_t{65535}}) {
        SCOPED_TRACE(last);
        ActiveSheet().Set(1, 1, CellValue::Number(1));
        ActiveSheet().Set(last, 1, CellValue::Number(2));
        // last + 1 is computed as int, so for 65535 the kept cell is at row 65536, just past the
        // area.
        ActiveSheet().Set(last + 1, 1, CellValue::Number(3));
        Log().Clear();
        EXPECT_EQ(Entry<ClearRange>(6, 5)(ctx_, Area(1, last, 0, 0)), 1);
        EXPECT_EQ(Calls(), Joined({AreaRangeCalls(Area(1, last, 0, 0)), {L"Range.Clear call()"}}));
        EXPECT_EQ(ActiveSheet().ValueAt(1, 1), CellValue{});
        EXPECT_EQ(ActiveSheet().ValueAt(last, 1), CellValue{});
        // The row after the area keeps its value, so the clear stopped at the area's own last row.
        EXPECT_EQ(ActiveSheet().ValueAt(last + 1, 1), CellValue::Number(3));
        // The same rows of a 3-D area.
        Sheet(2).Set(last, 1, CellValue::Number(2));
        Sheet(2).Set(last + 1, 1, CellValue::Number(3));
        // The same rows as a 3-D area on sheet 2 must be cleared the same way.
        EXPECT_EQ(Entry<ClearRange3d>(6, 6)(ctx_, Area3d(1, last, 0, 0, 2)), 1);
        EXPECT_EQ(Sheet(2).ValueAt(last, 1), CellValue{});
        EXPECT_EQ(Sheet(2).ValueAt(last + 1, 1), CellValue::Number(3));
    }
    EXPECT_TRUE(Boxes().empty());
}

// The date codes take the letters of Application.International, as the
// local text of NumberFormatLocal needs them.
TEST_F(Ranges, TheDateCharactersTakeTheLocalDateLetters) {
    // Sets several International entries to ".", the letters J, M and T and the number 1. The
    // expected formats are built from exactly those values: 'd' gives TT.MM.JJ, and 't' uses no
    // date letters.
    auto& excel = World().excel.Excel();
    excel.SetInternational(17, CellValue::Text(L"."));
    excel.SetInternational(19, CellValue::Text(L"J"));
    excel.SetInternational(20, CellValue::Text(L"M"));
    excel.SetInternational(21, CellValue::Text(L"T"));
    excel.SetInternational(32, CellValue::Number(1));
    const struct {
        int character;
        const wchar_t* format;
    } cases[] = {{'a', L"TT-MMM-JJ"}, {'b', L"TT-MMM"}, {'c', L"MMM-JJ"}, {'d', L"TT.MM.JJ"}, {'t', L"hh:mm:ss"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.character));
        Log().Clear();
        Entry<SetNumberFormat>(6, 8)(ctx_, c.character, 2, Area(2, 2, 1, 1));
        const auto puts = Log().Of(L"NumberFormatLocal");
        ASSERT_EQ(puts.size(), 1u);
        // Exactly one NumberFormatLocal put is made per character, with the local text built from
        // those entries.
        EXPECT_EQ(puts[0].ToString(), std::wstring(L"Range.NumberFormatLocal put(VT_BSTR \"") + c.format + L"\")");
    }
    EXPECT_TRUE(Boxes().empty());
}

// Styles 1 to 4 give plain, bold, italic and both; 0 gives plain as well.
TEST_F(Ranges, TheFontStyleWritesItalicThenBoldOnEveryCall) {
    const struct {
        int style;
        bool bold, italic;
    } cases[] = {{1, false, false}, {2, true, false}, {3, false, true}, {4, true, true}, {0, false, false}};
    for (const auto& c : cases) {
        // Each case starts with bold and italic opposite to the expected result, so a skipped
        // write would leave the wrong value.
        ActiveSheet().At(1, 1).format.bold = !c.bold;
        ActiveSheet().At(1, 1).format.italic = !c.italic;
        Log().Clear();
        Entry<SetFontStyle>(6, 7)(ctx_, c.style, Area(1, 1, 0, 0));
        EXPECT_EQ(ActiveSheet().At(1, 1).format.bold, c.bold) << c.style;
        EXPECT_EQ(ActiveSheet().At(1, 1).format.italic, c.italic) << c.style;
        const std::wstring italic = c.italic ? L"true" : L"false", bold = c.bold ? L"true" : L"false";
        // Font is fetched anew for each property, and italic is always written before bold, even
        // when a value does not change.
        EXPECT_EQ(Calls(), Joined({AreaRangeCalls(Area(1, 1, 0, 0)),
                                   {L"Range.Font get()", L"Font.Italic put(VT_BOOL " + italic + L")",
                                    L"Range.Font get()", L"Font.Bold put(VT_BOOL " + bold + L")"}}));
    }
}

// '$' ignores the digit count: 0 and 7 both give two decimals. Characters the code does not handle
// give General, including 'F' and 0x100 + 'f', so only the full character value selects a format,
// not its low byte.
TEST_F(Ranges, TheNumberFormatCharacterPicksTheLocalFormat) {
    const struct {
        int character;
        int digits;
        const wchar_t* format;
    } cases[] = {{'$', 0, L"\"$\"#,##0.00"}, {'$', 7, L"\"$\"#,##0.00"}, {'f', 2, L"0.00"}, {'%', 1, L"0.0%"},
                 {'e', 2, L"##0.00E+0"}, {',', 1, L"#,##0.0"},   {'F', 2, L"General"}, {'z', 2, L"General"},
                 {'t', 0, L"hh:mm:ss"},  {0x100 + 'f', 2, L"General"}};
    for (const auto& c : cases) {
        // Host heap counters before the call; the difference afterwards must show as many frees as
        // allocations.
        const int host_allocs = testing_host::HostHeap::allocations, host_frees = testing_host::HostHeap::frees;
        Log().Clear();
        Entry<SetNumberFormat>(6, 8)(ctx_, c.character, c.digits, Area(2, 3, 1, 1));
        // Both rows 2 and 3 of column B take the format, as the area covers them.
        EXPECT_EQ(ActiveSheet().At(2, 2).format.number_format, c.format) << c.character;
        EXPECT_EQ(ActiveSheet().At(3, 2).format.number_format, c.format) << c.character;
        const auto puts = Log().Of(L"NumberFormatLocal");
        ASSERT_EQ(puts.size(), 1u);
        EXPECT_EQ(puts[0].ToString(), std::wstring(L"Range.NumberFormatLocal put(VT_BSTR \"") + c.format + L"\")");
        // Every host block (letters, address, format text) went back.
        EXPECT_EQ(testing_host::HostHeap::allocations - host_allocs, testing_host::HostHeap::frees - host_frees);
    }
    EXPECT_TRUE(Boxes().empty());
}

// The area covers rows 2 to 4 and columns B to C. Only its first cell (2, 2) is read, and the
// English NumberFormat is returned, not the local text.
TEST_F(Ranges, TheAskedNumberFormatIsTheEnglishFormatOfTheFirstCell) {
    ActiveSheet().At(2, 2).format.number_format = L"0.000";
    ActiveSheet().At(2, 3).format.number_format = L"General";
    char* format = nullptr;
    EXPECT_EQ(Entry<AskNumberFormat>(6, 9)(ctx_, Area(2, 4, 1, 2), &format), 1);
    EXPECT_EQ(TakeHostText(format), "0.000");
    // The first cell is fetched twice through Cells and Item(1, 1), then joined by Worksheet.Range
    // into a one-cell range whose NumberFormat is read.
    EXPECT_EQ(Calls(), Joined({{L"Workbook.ActiveSheet get()"},
                               AreaRangeCalls(Area(2, 4, 1, 2)),
                               {L"Range.Cells get()", L"Range.Item get(VT_I4 1, VT_I4 1)", L"Range.Cells get()",
                                L"Range.Item get(VT_I4 1, VT_I4 1)",
                                L"Worksheet.Range get(VT_DISPATCH object, VT_DISPATCH object)",
                                L"Range.NumberFormat get()"}}));
}

TEST_F(Ranges, AThreeDimensionalAreaIsClearedAtItsWholeRowsOnEitherGrid) {
    // kGrids holds grids of different row counts. UsingGrid sets the active one for this
    // iteration, and each case depends on grid.rows.
    for (const Grid& grid : kGrids) {
        SCOPED_TRACE(testing::PrintToString(grid.version));
        const UsingGrid using_grid(grid);
        struct Case {
            SPRD_area3d_t area;
            long cleared;  // a row of column A the clear reaches
            long kept;     // a row of column A it must not reach
        };
        std::vector<Case> cases = {
            {Area3d(grid.rows, grid.rows, 0, 0, 2), grid.rows, 1},
            {Area3d(grid.rows - 1, grid.rows, 0, 0, 2), grid.rows - 1, grid.rows - 2},
            // Rows 1 to 0x7FFF stand for whole columns, down to the last row.
            {Area3d(1, 0x7FFF, 0, 0, 2), grid.rows, 0},
        };
        // Only the larger grid has rows past 65536. The kept row is 70000 − 65536 = 4464, the row
        // that 70000 would land on if cut to 16 bits, so a wrapped clear would erase it.
        if (grid.rows > 65536) cases.push_back({Area3d(70000, 70001, 0, 0, 2), 70001, 70000 - 65536});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.area.row1);
            Sheet(2).Set(c.cleared, 1, CellValue::Number(1));
            // A kept row of 0 means the case has no cell that must survive; the whole-column case
            // clears every row of column A.
            if (c.kept > 0) Sheet(2).Set(c.kept, 1, CellValue::Number(2));
            Log().Clear();
            EXPECT_EQ(Entry<ClearRange3d>(6, 6)(ctx_, c.area), 1) << HostLog();
            EXPECT_EQ(Sheet(2).ValueAt(c.cleared, 1), CellValue{});
            if (c.kept > 0) {
                EXPECT_EQ(Sheet(2).ValueAt(c.kept, 1), CellValue::Number(2));
            }
            EXPECT_EQ(Calls(), Joined({Area3dRangeCalls(c.area), {L"Range.Clear call()"}}));
        }
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(HostLog().empty());
}

TEST_F(Ranges, ASelectionReadBackWithItsSheetCanBeGivenBackOnEitherGrid) {
    // With the second sheet active, sheet1 and sheet2 come back as 2.
    Book().active_sheet = Book().sheets[1];
    for (const Grid& grid : kGrids) {
        SCOPED_TRACE(testing::PrintToString(grid.version));
        const UsingGrid using_grid(grid);
        struct Case {
            Rect selection;
            std::vector<int> expected;  // row1, row2, col1, col2, sheet1, sheet2, flags
        };
        const int last = static_cast<int>(grid.rows);
        const Case cases[] = {
            {Rect{1, 2, grid.rows, 2}, {1, last, 1, 1, 2, 2, 0x1E}},                  // column B
            {Rect{grid.rows - 1, 1, grid.rows, 3}, {last - 1, last, 0, 2, 2, 2, 0x1E}},  // the last two rows
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.selection.row1);
            SelectOnActiveSheet({c.selection});
            Sheet(2).Set(grid.rows, 2, CellValue::Number(1));
            Sheet(2).Set(grid.rows - 1, 2, CellValue::Number(1));
            Sheet(2).Set(grid.rows, 4, CellValue::Number(4));  // beside both selections
            SPRD_area3d_t out{};
            ASSERT_EQ(Entry<AskSelection3d>(6, 3)(ctx_, &out), 1);
            EXPECT_EQ((std::vector<int>{out.row1, out.row2, out.col1, out.col2, out.sheet1, out.sheet2, out.flags}),
                      c.expected);
            // Giving the record back to the 3-D clear must reach the same cells: both selected
            // cells are cleared and column D is left alone.
            EXPECT_EQ(Entry<ClearRange3d>(6, 6)(ctx_, out), 1) << HostLog();
            EXPECT_EQ(Sheet(2).ValueAt(grid.rows, 2), CellValue{});
            EXPECT_EQ(Sheet(2).ValueAt(grid.rows - 1, 2), CellValue{});
            EXPECT_EQ(Sheet(2).ValueAt(grid.rows, 4), CellValue::Number(4));
        }
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(HostLog().empty());
}

TEST_F(Ranges, AreasAreTheSessionWorkbooksWhileAnotherWorkbookIsActive) {
    Sheet(2).name = L"Data";
    // Another workbook becomes active. Each entry below must still act on the session's workbook
    // and never go through Application's Range.
    const AnotherWorkbookActive other(Book());
    for (int sheet = 1; sheet <= 2; ++sheet) {
        Sheet(sheet).Set(1, 1, CellValue::Number(sheet));
        Sheet(sheet).Set(2, 2, CellValue::Number(sheet));
        other.Sheet(sheet).Set(1, 1, CellValue::Number(100 + sheet));
        other.Sheet(sheet).Set(2, 2, CellValue::Text(L"Bolt"));
    }
    // Both forms clear A1, once on the session's active sheet and once on its sheet 2. The other
    // workbook keeps 101 and 102.
    EXPECT_EQ(Entry<ClearRange>(6, 5)(ctx_, Area(1, 1, 0, 0)), 1);
    EXPECT_EQ(Entry<ClearRange3d>(6, 6)(ctx_, SPRD_area3d_t{1, 1, 0, 0, 2, 2, 0x1E}), 1);
    EXPECT_EQ(ActiveSheet().ValueAt(1, 1), CellValue{});
    EXPECT_EQ(Sheet(2).ValueAt(1, 1), CellValue{});
    EXPECT_EQ(other.Sheet(1).ValueAt(1, 1), CellValue::Number(101));
    EXPECT_EQ(other.Sheet(2).ValueAt(1, 1), CellValue::Number(102));
    // The text is only in the other workbook: not found in the session's.
    SPRD_cellref_t found{9, 9, 9};
    // The other workbook has "Bolt" at (2, 2) while the session's has not, so the search misses
    // and writes 0, 0 and flags 3.
    EXPECT_EQ(Entry<FindInRange>(6, 4)(ctx_, "Bolt", 1, 0, Area(1, 5, 0, 5), &found), 0);
    EXPECT_EQ((std::vector<int>{found.row, found.col, found.flags}), (std::vector<int>{0, 0, 3}));
    Entry<SetFontStyle>(6, 7)(ctx_, 2, Area(2, 2, 1, 1));
    EXPECT_TRUE(ActiveSheet().At(2, 2).format.bold);
    EXPECT_FALSE(other.Sheet(1).At(2, 2).format.bold);
    Entry<SetNumberFormat>(6, 8)(ctx_, 'f', 2, Area(2, 2, 1, 1));
    EXPECT_EQ(ActiveSheet().At(2, 2).format.number_format, L"0.00");
    EXPECT_NE(other.Sheet(1).At(2, 2).format.number_format, L"0.00");
    char* format = nullptr;
    EXPECT_EQ(Entry<AskNumberFormat>(6, 9)(ctx_, Area(2, 2, 1, 1), &format), 1);
    EXPECT_EQ(TakeHostText(format), "0.00");
    EXPECT_EQ(Log().Count(L"Range", L"Application"), 0u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Ranges, AnAreaOnAChartSheetClearsNothingAndIsReported) {
    // The chart sheet is added after the existing sheets; sheet 1 holds a value that neither call
    // may clear.
    const auto chart = Book().AddChartSheet(L"Chart1");  // sheet 4
    Sheet(1).Set(1, 1, CellValue::Number(1));
    struct Case {
        const char* name;
        bool chart_active;
    };
    for (const Case& c : {Case{"active chart sheet", true}, Case{"chart sheet named by the area", false}}) {
        SCOPED_TRACE(c.name);
        Book().active_sheet = c.chart_active ? chart : Book().sheets[0];
        const std::string log_before = HostLog();
        // The 2-D clear acts on the active sheet, and the 3-D clear on the sheet its area names,
        // here the chart sheet.
        const int result = c.chart_active ? Entry<ClearRange>(6, 5)(ctx_, Area(1, 1, 0, 0))
                                          : Entry<ClearRange3d>(6, 6)(ctx_, Area3d(1, 1, 0, 0, 4));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(1));
        // Only the log written during this case is searched, so the first case's report cannot
        // satisfy the second.
        EXPECT_NE(HostLog().substr(log_before.size()).find(std::string(" at ") +
                                                           (kRangeTag[0] == '.' ? ".\\SPRDRange" : "SPRDRange")),
                  std::string::npos);
    }
}

// A whole column (rows 1 to the sheet's last row) comes back in the
// whole-column form, rows 1 to 0x7FFF, on either grid, and given back it
// names the whole column again.
TEST_F(Ranges, AWholeColumnSelectedComesBackAsTheWholeColumnFormAndIsGivenBack) {
    for (const Grid& grid : kGrids) {
        SCOPED_TRACE(testing::PrintToString(grid.version));
        const UsingGrid using_grid(grid);
        // Rows 1 to the grid's last row make whole columns B and C on either grid.
        SelectOnActiveSheet({Rect{1, 2, grid.rows, 3}});  // columns B:C
        ActiveSheet().Set(grid.rows, 2, CellValue::Number(1));
        ActiveSheet().Set(1, 3, CellValue::Number(2));
        ActiveSheet().Set(grid.rows, 4, CellValue::Number(4));  // beside the columns
        const Selection s = AskSelectionList();
        ASSERT_EQ(s.result, 1);
        ASSERT_EQ(s.count, 1);
        const SPRD_area_t area = s.areas[0];
        // The area is copied out before the block is freed, so it can still be used afterwards.
        SM_free(s.areas);
        EXPECT_TRUE(SameArea(area, Area(1, 0x7FFF, 1, 2)))
            << area.row1 << ' ' << area.row2 << ' ' << area.col1 << ' ' << area.col2;
        // The 0x7FFF form given back clears the full columns. The last row of B and row 1 of C are
        // emptied, while column D keeps its value.
        EXPECT_EQ(Entry<ClearRange>(6, 5)(ctx_, area), 1) << HostLog();
        EXPECT_EQ(ActiveSheet().ValueAt(grid.rows, 2), CellValue{});
        EXPECT_EQ(ActiveSheet().ValueAt(1, 3), CellValue{});
        EXPECT_EQ(ActiveSheet().ValueAt(grid.rows, 4), CellValue::Number(4));
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(HostLog().empty());
}

// On the large grid a row past 0xFFFF does not fit the host's 16-bit row
// fields: it is refused and reported, never wrapped into another row. The
// int outputs of the extent take Excel's own numbers.
TEST_F(Ranges, ARowPastSixteenBitsIsRefusedInAnAreaAndKeptWholeInTheExtent) {
    // kGrids[1] is the grid with rows past 65536, as the cells at row 70000 need.
    const UsingGrid using_grid(kGrids[1]);
    ActiveSheet().Set(2, 2, CellValue::Number(1));
    ActiveSheet().Set(70000, 1, CellValue::Text(L"Bolt"));

    int row1 = kUntouched, col1 = kUntouched, row2 = kUntouched, col2 = kUntouched;
    EXPECT_EQ(Entry<Extent>(6, 0)(ctx_, &row1, &col1, &row2, &col2), 1);
    // Cells (2, 2) and (70000, 1) give rows 2 to 70000 and zero-based columns 0 to 1. The int
    // outputs hold 70000 without refusal.
    EXPECT_EQ((std::vector<int>{row1, col1, row2, col2}), (std::vector<int>{2, 0, 70000, 1}));
    EXPECT_TRUE(Boxes().empty());

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"a found cell past row 65535",
         [&] {
             SPRD_cellref_t found{9, 9, 9};
             // The area 1 to 0x7FFF covers all of column A, so Find reaches row 70000. That row
             // cannot be reported, and found keeps its 9s, unlike a plain miss, which writes
             // zeros.
             EXPECT_EQ(Entry<FindInRange>(6, 4)(ctx_, "Bolt", 0, 0, Area(1, 0x7FFF, 0, 0), &found), 0);
             EXPECT_EQ((std::vector<int>{found.row, found.col, found.flags}), (std::vector<int>{9, 9, 9}));
         }},
        {"a selection down to row 70000",
         [&] {
             SelectOnActiveSheet({Rect{1, 1, 70000, 1}});
             const Selection s = AskSelectionList();
             EXPECT_EQ(s.result, 0);
             EXPECT_EQ(s.count, 0);
             EXPECT_EQ(s.areas, nullptr);
         }},
        {"a selection from row 2 down to the sheet's last row",
         [&] {
             // Not from row 1: no whole column, and its last row does not fit.
             SelectOnActiveSheet({Rect{2, 1, kGrids[1].rows, 1}});
             const Selection s = AskSelectionList();
             EXPECT_EQ(s.result, 0);
             EXPECT_EQ(s.areas, nullptr);
         }},
        {"a selection from row 70000",
         [&] {
             // A first row past 0xFFFF is refused as well, not only a last row.
             SelectOnActiveSheet({Rect{70000, 1, 70001, 1}});
             const Selection s = AskSelectionList();
             EXPECT_EQ(s.result, 0);
             EXPECT_EQ(s.areas, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t boxes = Boxes().size();
        const std::size_t log = HostLog().size();
        c.call();
        // Each refusal adds exactly one message box and one host log report carrying kRangeTag and
        // the error 8002000a.
        ASSERT_EQ(Boxes().size(), boxes + 1);
        EXPECT_EQ(Boxes().back().text, L"COM error code 8002000a");
        ExpectOneReport({}, HostLog().substr(log), L"", "8002000a", kRangeTag);
    }
    // Rows up to 0xFFFF still fit.
    SelectOnActiveSheet({Rect{65535, 1, 65535, 1}});
    const Selection s = AskSelectionList();
    ASSERT_EQ(s.result, 1);
    EXPECT_TRUE(SameArea(s.areas[0], Area(65535, 65535, 0, 0)));
    SM_free(s.areas);
}
