// Chart sheets through interface 3 (create, delete, display, rename) and
// interface 1, slot 6 (show), against the stand-in Excel.
#include <gtest/gtest.h>

#include <algorithm>

#include "chart_session.h"

using excel_standin::SheetModel;
using testing_host::ChartSession;
using namespace testing_host;

namespace {

class ChartSheets : public ChartSession {
protected:
    int Create(int* id) { return Entry<CreateGraph>(3, 5)(ctx_, id); }
    int Delete(int id) { return Entry<GraphEntry>(3, 1)(ctx_, id); }
    bool Alerts() { return World().excel.Excel().display_alerts; }
};

const std::vector<std::wstring> kLookup4 = {L"Workbook.Sheets get()", L"Sheets.Count get()",
                                            L"Sheets.Item get(VT_I4 4)"};

std::vector<std::wstring> Join(std::vector<std::wstring> a, const std::vector<std::wstring>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(ChartSheets, CreatingAChartAddsAChartSheetAtTheEndAndHandsOutItsPosition) {
    ASSERT_EQ(Book().sheets.size(), 3u);
    World().excel.Excel().standard_font_size = 12;
    int id = -1;
    EXPECT_EQ(Create(&id), 1);
    EXPECT_EQ(id, 4);
    ASSERT_EQ(Book().sheets.size(), 4u);
    const SheetModel& chart = Sheet(4);
    EXPECT_EQ(chart.kind, SheetModel::Kind::Chart);
    EXPECT_TRUE(chart.chart.size_with_window);
    EXPECT_TRUE(chart.chart.series.empty());
    std::vector<std::wstring> expected = {
        L"Workbook.Sheets get()",
        L"Sheets.Add call(missing, missing, VT_I4 1, VT_I4 -4109)",
        L"Chart.Index get()",
        L"Sheets.Item get(VT_I4 1)",
        L"Sheets.Count get()",
        L"Sheets.Item get(VT_I4 4)",
        L"Chart.Move call(missing, VT_DISPATCH object)",
        L"Chart.SizeWithWindow put(VT_BOOL true)",
        L"Chart.Index get()",
        L"Chart.SeriesCollection get()",
        L"SeriesCollection.Count get()",
    };
#ifndef SHEETLNK_LEGACY
    expected = Join(expected, {L"Chart.ChartArea get()", L"ChartArea.Font get()", L"Font.Size get()",
                               L"Font.Size put(VT_R8 10)"});
#endif
    EXPECT_EQ(Calls(), expected);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSheets, CreatingAChartKeepsChartAreaFontsFromEightToTenPoints) {
    const struct {
        double standard, expected;
    } cases[] = {{6, 10}, {8, 8}, {9, 9}, {10, 10}, {12, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.standard);
        World().excel.Excel().standard_font_size = c.standard;
        int id = 0;
        ASSERT_EQ(Create(&id), 1);
#ifdef SHEETLNK_LEGACY
        // The legacy build leaves the chart area as Excel made it.
        EXPECT_EQ(Sheet(id).chart.chart_area_font.size, c.standard);
#else
        EXPECT_EQ(Sheet(id).chart.chart_area_font.size, c.expected);
#endif
    }
}

TEST_F(ChartSheets, CreatingAChartLeavesNoSeriesExcelPlottedFromTheSelection) {
    SheetModel& data = Sheet(1);
    for (long row = 1; row <= 3; ++row) {
        for (long column = 1; column <= 3; ++column) data.Set(row, column, excel_standin::CellValue::Number(row * column));
    }
    const struct {
        excel_standin::Rect selection;
        std::size_t plotted;
    } cases[] = {{{1, 1, 3, 3}, 3}, {{1, 1, 3, 1}, 1}, {{5, 5, 6, 6}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plotted);
        data.selection = {c.selection};
        Book().active_sheet = Book().sheets[0];
        Log().Clear();
        int id = 0;
        ASSERT_EQ(Create(&id), 1);
        EXPECT_TRUE(Sheet(id).chart.series.empty());
        EXPECT_EQ(Log().Count(L"Delete", L"Series"), c.plotted);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSheets, AFailingStepAfterTheIdIsWrittenLeavesTheChartSheetAndReports) {
    Log().FailCall(L"SeriesCollection", 1, 0x800A03EC, L"", L"Chart", true);
    int id = 0;
    EXPECT_EQ(Create(&id), 0);
    EXPECT_EQ(id, 4);
    EXPECT_EQ(Sheet(4).kind, SheetModel::Kind::Chart);
    // 0x800A03EC is only logged.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_NE(HostLog().find(std::string("caught com error 800a03ec at ") + kGraphTag + ":"), std::string::npos);
}

TEST_F(ChartSheets, DeletingAChartPutsTheAlertsBackAsTheyWere) {
    AddChart();
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before);
        if (Book().sheets.size() < 4) AddChart(L"Chart2");
        World().excel.Excel().display_alerts = before;
        Log().Clear();
        EXPECT_EQ(Delete(4), 1);
        EXPECT_EQ(Book().sheets.size(), 3u);
        const std::wstring flag = before ? L"true" : L"false";
        EXPECT_EQ(Calls(), Join(Join({L"Workbook.Application get()", L"Application.DisplayAlerts get()",
                                      L"Application.DisplayAlerts put(VT_BOOL false)"},
                                     kLookup4),
                                {L"Chart.Delete call()", L"Application.DisplayAlerts put(VT_BOOL " + flag + L")"}));
        EXPECT_EQ(Alerts(), before);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSheets, DeletingByAnIdThatNamesAWorksheetDeletesNothing) {
    Sheet(1).Set(1, 1, excel_standin::CellValue::Number(42));
    EXPECT_EQ(Delete(1), 0);
    ASSERT_EQ(Book().sheets.size(), 3u);
    EXPECT_EQ(Sheet(1).ValueAt(1, 1), excel_standin::CellValue::Number(42));
    EXPECT_EQ(Log().Count(L"Delete"), 0u);
    EXPECT_TRUE(Alerts());
    EXPECT_EQ(HostLog(), "SHEETLNK: XL_delete_graph: sheet 1 is not a chart sheet; nothing deleted\n");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSheets, DeletingBeyondTheLastSheetDeletesNothingAndRestoresTheAlerts) {
    EXPECT_EQ(Delete(4), 0);
    EXPECT_EQ(Book().sheets.size(), 3u);
    EXPECT_TRUE(Alerts());
    EXPECT_EQ(Calls().back(), L"Application.DisplayAlerts put(VT_BOOL true)");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(HostLog().empty());
}

TEST_F(ChartSheets, AFailedDeleteIsReportedAndStillRestoresTheAlerts) {
    AddChart();
    Log().FailCall(L"Delete", 1, E_FAIL, L"Delete refused");
    EXPECT_EQ(Delete(4), 0);
    EXPECT_EQ(Book().sheets.size(), 4u);
    EXPECT_TRUE(Alerts());
    ExpectOneReport(L"Delete refused", "80004005");
}

TEST_F(ChartSheets, AnIdOfZeroReachesExcelWhoseFailureIsReported) {
    EXPECT_EQ(Entry<RenameGraph>(3, 4)(ctx_, 0, "x"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(HostLog().find(std::string("caught com error 8002000b at ") + kGraphTag + ":"), std::string::npos)
        << HostLog();
}

TEST_F(ChartSheets, DisplayingAChartOpensTheWindowSizesItAndActivatesTheChart) {
    AddChart();
    World().excel.Excel().width = 1000;
    World().excel.Excel().height = 700;
    EXPECT_EQ(Entry<GraphEntry>(3, 2)(ctx_, 4), 1);
    EXPECT_EQ(Calls(), Join(kLookup4, {
                                          L"IOleObject.DoVerb ole(VT_I4 -2, VT_UNKNOWN object, VT_I4 0, VT_UNKNOWN null, VT_UNKNOWN null)",
                                          L"Workbook.Application get()",
                                          L"Application.Height get()",
                                          L"Application.Width get()",
                                          L"Application.ActiveWindow get()",
                                          L"Window.Width put(VT_R8 950)",
                                          L"Window.Height put(VT_R8 580)",
                                          L"Chart.Activate call()",
                                      }));
    EXPECT_EQ(Book().active_sheet, Book().sheets[3]);
    EXPECT_EQ(Book().window->width, 950);
    EXPECT_EQ(Book().window->height, 580);
    EXPECT_EQ(Entry<GraphEntry>(3, 2)(ctx_, 5), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSheets, RenamingAChartPutsItsName) {
    AddChart();
    EXPECT_EQ(Entry<RenameGraph>(3, 4)(ctx_, 4, "Deflection"), 1);
    EXPECT_EQ(Calls(), Join(kLookup4, {L"Chart.Name put(VT_BSTR \"Deflection\")"}));
    EXPECT_EQ(Sheet(4).name, L"Deflection");
    // Excel refuses what no sheet name may hold.
    EXPECT_EQ(Entry<RenameGraph>(3, 4)(ctx_, 4, "Load/Case"), 0);
    EXPECT_EQ(Sheet(4).name, L"Deflection");
    EXPECT_NE(HostLog().find(std::string("caught com error 800a03ec at ") + kGraphTag + ":"), std::string::npos);
    Log().Clear();
    EXPECT_EQ(Entry<RenameGraph>(3, 4)(ctx_, 5, "Other"), 0);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{L"Workbook.Sheets get()", L"Sheets.Count get()"}));
    EXPECT_TRUE(Boxes().empty());
}

// The user moved the chart sheet to the front: the host's id now names a
// worksheet, whose name is the user's and stays.
TEST_F(ChartSheets, RenamingByAnIdThatNamesAWorksheetRenamesNothing) {
    AddChart();
    std::rotate(Book().sheets.begin(), Book().sheets.begin() + 3, Book().sheets.end());
    ASSERT_EQ(Sheet(4).name, L"Sheet3");
    EXPECT_EQ(Entry<RenameGraph>(3, 4)(ctx_, 4, "Deflection"), 0);
    EXPECT_EQ(Sheet(4).name, L"Sheet3");
    EXPECT_EQ(Sheet(1).name, L"Chart1");
    EXPECT_EQ(Log().Count(L"Name"), 0u);
    EXPECT_EQ(HostLog(), "SHEETLNK: XL_rename_graph: sheet 4 is not a chart sheet; nothing renamed\n");
    EXPECT_TRUE(Boxes().empty());
    // The chart sheet at its new position is renamed.
    EXPECT_EQ(Entry<RenameGraph>(3, 4)(ctx_, 1, "Deflection"), 1);
    EXPECT_EQ(Sheet(1).name, L"Deflection");
}

TEST_F(ChartSheets, ShowingAChartActivatesItAndShowsTheObject) {
    AddChart();
    EXPECT_TRUE(Entry<ShowGraph>(1, 6)(ctx_, 4));
    EXPECT_EQ(Calls(), Join(kLookup4, {
                                          L"Chart.Activate call()",
                                          L"IOleObject.DoVerb ole(VT_I4 -1, VT_UNKNOWN object, VT_I4 0, VT_UNKNOWN null, VT_UNKNOWN null)",
                                      }));
    EXPECT_EQ(Book().active_sheet, Book().sheets[3]);
    Log().Clear();
    EXPECT_FALSE(Entry<ShowGraph>(1, 6)(ctx_, 5));
    EXPECT_EQ(Calls().size(), 2u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSheets, AFailedShowIsReportedWithTheDisplayModulesTag) {
    AddChart();
    Log().FailCall(L"Activate", 1, E_FAIL, L"Cannot activate");
    EXPECT_FALSE(Entry<ShowGraph>(1, 6)(ctx_, 4));
#ifdef SHEETLNK_LEGACY
    ExpectOneReport(L"Cannot activate", "80004005", "SPRDDisp");
#else
    ExpectOneReport(L"Cannot activate", "80004005", ".\\SPRDDisp");
#endif
}

TEST_F(ChartSheets, TheStubMakesNoCall) {
    EXPECT_EQ(Entry<int (*)()>(3, 6)(), 0);
    EXPECT_TRUE(Calls().empty());
}
