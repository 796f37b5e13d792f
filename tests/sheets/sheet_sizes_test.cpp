// Column widths and row heights through interface 5, in Excel's units, in
// units of 13 points and in screen pixels, against the stand-in Excel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "debug_traces.h"
#include "sheet_test_support.h"

// Its program's files are compiled as one unit: this file's names stay in
// a namespace of their own.
namespace sheet_sizes_test {

using excel_standin::CellValue;
using testing_host::OpenSession;
using namespace sheet_tests;

namespace {

using SetSize = void (*)(XLContext*, int, int, int, XL_size_option);
using AskSize = void (*)(XLContext*, int, int*);

// Sentinel preset in the size output, so a test can see a call that never wrote it.
constexpr int kUntouched = -77;
// Trace texts the set-width and set-height entries print for an option they do not handle,
// including a column or row whose pixel size cannot be converted.
constexpr char kWidthTrace[] = "XL_set_width: Unsupported option for set width\n";
constexpr char kHeightTrace[] = "XL_set_height: Unsupported option for set height\n";

// Fixture that calls the width and height entries. Slot 9 sets widths and slot 12 sets heights;
// slots 10 and 11 read widths, and 13 and 14 read heights.
class SheetSizes : public OpenSession {
protected:
    void SetUp() override {
        OpenSession::SetUp();
        // A 12.8 by 10.24 inch screen of 1280 by 1024 pixels: 100 pixels to 72 points.
        hoststub::State().screen = {};
        hoststub::State().screen.width_in = 12.8;
        hoststub::State().screen.height_in = 10.24;
        hoststub::State().screen.width_px = 1280;
        hoststub::State().screen.height_px = 1024;
    }
    // Reads one size through the given slot. The result stays kUntouched if the entry does not
    // write it.
    int Ask(int slot, int line) {
        int out = kUntouched;
        Entry<AskSize>(5, slot)(ctx_, line, &out);
        return out;
    }
    // Columns are zero-based here: first = 1 and last = 2 reach Excel columns 2 and 3.
    void SetWidth(int first, int last, int value, XL_size_option option) {
        Entry<SetSize>(5, 9)(ctx_, first, last, value, option);
    }
    // Rows keep their number: row 3 is Excel row 3.
    void SetHeight(int first, int last, int value, XL_size_option option) {
        Entry<SetSize>(5, 12)(ctx_, first, last, value, option);
    }
};

}  // namespace

TEST_F(SheetSizes, WidthsAndHeightsComeBackRoundedAsOleAutomationRounds) {
    const struct {
        double column_width;
        int width;
    } widths[] = {{8.43, 8}, {10.5, 10}, {11.5, 12}, {0.0, 0}};
    for (const auto& c : widths) {
        ActiveSheet().column_widths[3] = c.column_width;
        EXPECT_EQ(Ask(10, 2), c.width) << c.column_width;
    }
    const struct {
        double row_height;
        int height;
    } heights[] = {{12.75, 1}, {25.5, 2}, {12.5, 0}, {26.0, 2}, {409.0, 31}};
    for (const auto& c : heights) {
        ActiveSheet().row_heights[4] = c.row_height;
        EXPECT_EQ(Ask(13, 4), c.height) << c.row_height;
    }
    Log().Clear();
    Ask(10, 2);
    Ask(13, 4);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()", L"Worksheet.Columns get()", L"Range.Item get(VT_I4 3)",
                           L"Range.ColumnWidth get()", L"Workbook.ActiveSheet get()", L"Worksheet.Rows get()",
                           L"Range.Item get(VT_I4 4)", L"Range.RowHeight get()"}));
}

TEST_F(SheetSizes, SizesInUnitsGoToEachColumnAndRow) {
    SetWidth(1, 2, 15, 0);
    EXPECT_EQ(ActiveSheet().column_widths, (std::map<long, double>{{2, 15.0}, {3, 15.0}}));
    // 2 units of 13 points put 26 points into row 3.
    SetHeight(3, 3, 2, 0);
    EXPECT_EQ(ActiveSheet().row_heights.at(3), 26.0);
    EXPECT_EQ(Ask(13, 3), 2);
    EXPECT_EQ(Log().Of(L"ColumnWidth")[0].ToString(), L"Range.ColumnWidth put(VT_I4 15)");
    EXPECT_EQ(Log().Of(L"RowHeight")[0].ToString(), L"Range.RowHeight put(VT_I4 26)");
    // Reversed bounds touch nothing.
    Log().Clear();
    // first above last makes no call at all, not even an Item lookup.
    SetWidth(5, 4, 20, 0);
    SetHeight(5, 4, 20, 0);
    EXPECT_EQ(Log().Count(L"Item"), 0u);
}

TEST_F(SheetSizes, PixelsConvertThroughTheScreenDimensions) {
    // 100 pixels are 72 points; a column 8.43 characters (48 points) wide becomes 13 characters.
    SetWidth(0, 0, 100, 6);
    // The column's 8.43 characters in 48 points scale 72 points to 8.43 × 72 / 48 = 12.65, put as
    // 13.
    EXPECT_EQ(ActiveSheet().column_widths.at(1), 13.0);
    EXPECT_EQ(Log().Of(L"ColumnWidth").back().ToString(), L"Range.ColumnWidth put(VT_I4 13)");
    EXPECT_EQ(Ask(11, 0), 100);  // 13 characters are 96 pixels, 72 points
    SetHeight(2, 2, 100, 6);
    EXPECT_EQ(ActiveSheet().row_heights.at(2), 72.0);
    EXPECT_EQ(Ask(14, 2), 100);
    // The screen is asked once for each column or row, with 1.
    Log().Clear();
    const int asked = hoststub::State().CountOf("WINDOW_SYS_ask_screen_dimensions");
    // Each column reads its own Width and ColumnWidth for the ratio, so the already widened first
    // column gets 7 while the other two get 6.
    SetWidth(0, 2, 50, 6);
    // The screen dimensions are asked once per column, three here, and the last ask is made with
    // argument 1.
    EXPECT_EQ(hoststub::State().CountOf("WINDOW_SYS_ask_screen_dimensions"), asked + 3);
    EXPECT_EQ(hoststub::State().calls.back().args, std::vector<std::string>{"1"});
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()", L"Worksheet.Columns get()",
                           L"Range.Item get(VT_I4 1)", L"Range.Width get()", L"Range.ColumnWidth get()",
                           L"Range.ColumnWidth put(VT_I4 7)",
                           L"Range.Item get(VT_I4 2)", L"Range.Width get()", L"Range.ColumnWidth get()",
                           L"Range.ColumnWidth put(VT_I4 6)",
                           L"Range.Item get(VT_I4 3)", L"Range.Width get()", L"Range.ColumnWidth get()",
                           L"Range.ColumnWidth put(VT_I4 6)"}));
}

TEST_F(SheetSizes, PixelsBecomeWholePointsRoundedBeforeTheyScaleTheColumn) {
    // On a screen 14.2 inches and 1440 pixels wide, 101 pixels are 71.71
    // points: 72 rounded, 71 cut. A column of 8.43 characters in 48 points
    // then becomes 13 characters (12.65 rounded); from 71 points it would
    // become 12 (12.47 rounded).
    hoststub::State().screen.width_in = 14.2;
    hoststub::State().screen.width_px = 1440;
    SetWidth(0, 0, 101, 6);
    // 101 pixels on this screen give 72 whole points, so the put is 13 characters, not 12.
    EXPECT_EQ(Log().Of(L"ColumnWidth").back().ToString(), L"Range.ColumnWidth put(VT_I4 13)");
    EXPECT_EQ(ActiveSheet().column_widths.at(1), 13.0);
    EXPECT_EQ(Ask(11, 0), 101);  // 13 characters are 72 points
    // 101 pixels of a screen 10.24 inches and 1024 pixels high are 72.72 points: 73, not 72.
    SetHeight(2, 2, 101, 6);
    // The height put is in whole points, 73 from 72.72 after rounding.
    EXPECT_EQ(Log().Of(L"RowHeight").back().ToString(), L"Range.RowHeight put(VT_I4 73)");
    EXPECT_EQ(Ask(14, 2), 101);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SheetSizes, AHiddenColumnIsSkippedWithTheTraceInsteadOfAnEndlessWidth) {
    ActiveSheet().column_widths[2] = 0.0;  // hidden: Width 0
    ActiveSheet().column_widths[3] = 8.43;
    DebugTraces traces;
    // Column 2, at zero width, gets no put and the width trace. Column 3 is still set.
    SetWidth(1, 2, 100, 6);
    EXPECT_EQ(ActiveSheet().column_widths.at(2), 0.0);
    EXPECT_EQ(ActiveSheet().column_widths.at(3), 13.0);
    EXPECT_EQ(traces.texts(), std::vector<std::string>{kWidthTrace});
    // Both columns' ColumnWidth are read, but only the visible one is written.
    EXPECT_EQ(Log().Count(L"ColumnWidth"), 3u);  // two reads, one put
    EXPECT_TRUE(Boxes().empty());
    // A screen without pixels gives no finite height either.
    hoststub::State().screen.height_px = 0;
    // With zero pixels the height cannot be converted, so only the trace is printed and RowHeight
    // is never touched.
    SetHeight(1, 1, 10, 6);
    EXPECT_EQ(traces.texts(), (std::vector<std::string>{kWidthTrace, kHeightTrace}));
    EXPECT_EQ(Log().Count(L"RowHeight"), 0u);
}

TEST_F(SheetSizes, AnUnsupportedOptionTracesOnceForEachLineAndChangesNothing) {
    DebugTraces traces;
    SetWidth(0, 2, 20, 5);
    SetHeight(1, 2, 20, 5);
    // Option 5 traces once per line: three columns from 0 to 2 and two rows from 1 to 2.
    EXPECT_EQ(traces.texts(), (std::vector<std::string>{kWidthTrace, kWidthTrace, kWidthTrace, kHeightTrace,
                                                        kHeightTrace}));
    EXPECT_TRUE(ActiveSheet().column_widths.empty());
    EXPECT_TRUE(ActiveSheet().row_heights.empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SheetSizes, AutoFitFitsTheColumnsAndRowsToTheirCells) {
    ActiveSheet().Set(1, 2, CellValue::Text(L"A rather long text"));
    ActiveSheet().At(2, 1).format.font_size = 20;
    ActiveSheet().Set(2, 1, CellValue::Number(1));
    // Option 2 fits to content, and the value 0 is not used as a size.
    SetWidth(1, 1, 0, 2);
    SetHeight(2, 2, 0, 2);
    // Column 2 fits its long text, and row 2 fits the 20-point font of its cell.
    EXPECT_EQ(ActiveSheet().column_widths.at(2), 18.0);
    EXPECT_EQ(ActiveSheet().row_heights.at(2), 25.5);
    EXPECT_EQ(Log().Of(L"AutoFit").size(), 2u);
}

TEST_F(SheetSizes, AFailureEndsTheLoopAndKeepsTheColumnsDone) {
    // The second ColumnWidth call fails, so the second column is never set and the columns after
    // it are never tried.
    Log().FailCall(L"ColumnWidth", 2, 0x800A01A8, L"Width refused");
    SetWidth(0, 3, 11, 0);
    EXPECT_EQ(ActiveSheet().column_widths, (std::map<long, double>{{1, 11.0}}));
    // The failure is reported once, as a box and a log entry with kWorksheetTag.
    ExpectOneReport(Boxes(), HostLog(), L"Width refused", "800a01a8", kWorksheetTag);
    int out = kUntouched;
    Log().FailCall(L"ColumnWidth", 1, 0x800A01A8, L"Width refused");
    // When the read fails, out keeps kUntouched.
    Entry<AskSize>(5, 10)(ctx_, 0, &out);
    EXPECT_EQ(out, kUntouched);
}

}  // namespace sheet_sizes_test
