// The stand-in Excel's charts: chart sheets among the sheets, series and
// their formulas, axes, elements, and what Excel refuses.
#include <gtest/gtest.h>

#include <string>

#include "excel_world.h"
#include "platform/dispatch_call.h"
#include "standin/excel/excel_standin.h"

using excel_standin::CellValue;
using platform::Call;
using platform::ComError;
using platform::Dispatch;
using platform::Get;
using platform::GetDispatch;
using platform::Put;
using platform::Variant;

namespace {

// A workbook (Sheet1 .. Sheet3) with numbers in Sheet1!A1:B3 and a chart sheet added through Sheets.Add.
struct ChartWorld : testing_excel::ExcelWorld {
    Dispatch workbook = GetDispatch(app.get(), 0x134);
    Dispatch sheets = GetDispatch(workbook.get(), 0x1e5);
    Dispatch chart;
    excel_standin::ChartModel* model = nullptr;

    ChartWorld() {
        chart = GetDispatch(sheets.get(), 0xb5, Variant::Missing(), Variant::Missing(), 1, -4109);
        model = &book->active_sheet->chart;
        for (long row = 1; row <= 3; ++row) {
            book->sheets[1]->Set(row, 1, CellValue::Number(row));
            book->sheets[1]->Set(row, 2, CellValue::Number(10 * row));
        }
    }
    Dispatch Series(long index) { return GetDispatch(chart.get(), 0x44, index); }
    // Runs a call that Excel refuses; true when it raised.
    template <class F>
    static bool Refused(F&& f) {
        try {
            f();
        } catch (const ComError&) {
            return true;
        }
        return false;
    }
};

}  // namespace

TEST(StandinCharts, ChartSheetsCountAmongSheetsButNotWorksheets) {
    ChartWorld w;
    EXPECT_EQ(Get(w.sheets.get(), 0x76).as_long(), 4);
    const Dispatch worksheets = GetDispatch(w.workbook.get(), 0x1ee);
    EXPECT_EQ(Get(worksheets.get(), 0x76).as_long(), 3);
    EXPECT_EQ(Get(w.chart.get(), 0x1e6).as_long(), 1);  // added before the active sheet
    EXPECT_EQ(Get(w.chart.get(), 0x6e).as_bstr().ToAnsi(), "Chart1");
    const Dispatch last = GetDispatch(w.sheets.get(), 0xaa, 4);
    Call(w.chart.get(), 0x27d, Variant::Missing(), Variant(last.get()));
    EXPECT_EQ(Get(w.chart.get(), 0x1e6).as_long(), 4);
}

TEST(StandinCharts, SeriesAddedFromARangeWriteTheirFormulaAsExcelDoes) {
    ChartWorld w;
    const Dispatch collection = GetDispatch(w.chart.get(), 0x44);
    const Dispatch sheet1 = GetDispatch(w.sheets.get(), 0xaa, 2);
    const Dispatch data = GetDispatch(sheet1.get(), 0xc5, L"A1:B3");
    Call(collection.get(), 0xb5, Variant(data.get()), 2);
    ASSERT_EQ(Get(collection.get(), 0x76).as_long(), 2);
    EXPECT_EQ(Get(w.Series(1).get(), 0x105).as_bstr().ToAnsi(), "=SERIES(,,Sheet1!$A$1:$A$3,1)");
    Put(w.Series(2).get(), 0x6e, L"Load");
    Put(w.Series(2).get(), 0x457, Variant(GetDispatch(sheet1.get(), 0xc5, L"A1:A3").get()));
    EXPECT_EQ(Get(w.Series(2).get(), 0x105).as_bstr().ToAnsi(), "=SERIES(\"Load\",Sheet1!$A$1:$A$3,Sheet1!$B$1:$B$3,2)");
    Call(collection.get(), 0xb5, Variant(data.get()), 1, true, true);
    ASSERT_EQ(Get(collection.get(), 0x76).as_long(), 4);
    EXPECT_EQ(Get(w.Series(3).get(), 0x105).as_bstr().ToAnsi(), "=SERIES(Sheet1!$A$2,Sheet1!$B$1,Sheet1!$B$2,3)");
    Call(w.Series(1).get(), 0x75);
    EXPECT_EQ(Get(collection.get(), 0x76).as_long(), 3);
    EXPECT_EQ(Get(w.Series(1).get(), 0x6e).as_bstr().ToAnsi(), "Load");
}

TEST(StandinCharts, ChartsRefuseWhatExcelRefuses) {
    ChartWorld w;
    excel_standin::ChartSeriesModel s;
    s.id = w.model->next_series_id++;
    s.values = L"Sheet1!$B$1:$B$3";
    w.model->series.push_back(s);
    const Dispatch series = w.Series(1);
    const Dispatch interior = GetDispatch(series.get(), 0x81);
    // A column chart (Excel's default) has no markers; an XY line chart no fill.
    EXPECT_TRUE(ChartWorld::Refused([&] { Put(series.get(), 0x48, 8); }));
    Put(w.chart.get(), 0x578, 74);
    EXPECT_FALSE(ChartWorld::Refused([&] { Put(series.get(), 0x48, 8); }));
    EXPECT_TRUE(ChartWorld::Refused([&] { Put(interior.get(), 0x5f, 1); }));
    Put(w.chart.get(), 0x578, -4169);
    EXPECT_FALSE(ChartWorld::Refused([&] { Put(interior.get(), 0x5f, -4126); }));
    EXPECT_TRUE(ChartWorld::Refused([&] { Put(w.chart.get(), 0x578, 0); }));
    // Axes: no series axis on a 2-D chart, no title before HasTitle, no unit of 0.
    EXPECT_TRUE(ChartWorld::Refused([&] { GetDispatch(w.chart.get(), 0x17, 3, 1); }));
    const Dispatch axis = GetDispatch(w.chart.get(), 0x17, 2, 1);
    EXPECT_TRUE(ChartWorld::Refused([&] { GetDispatch(axis.get(), 0x52); }));
    EXPECT_TRUE(ChartWorld::Refused([&] { Put(axis.get(), 0x25, 0.0); }));
    EXPECT_TRUE(ChartWorld::Refused([&] { Put(axis.get(), 0x23, -5.0); }));  // below the minimum
    Put(axis.get(), 0x25, 20.0);
    EXPECT_FALSE(Get(axis.get(), 0x26).as_bool());
    // Legend and title exist only while the chart has them.
    Put(w.chart.get(), 0x35, false);
    EXPECT_TRUE(ChartWorld::Refused([&] { GetDispatch(w.chart.get(), 0x54); }));
    EXPECT_TRUE(ChartWorld::Refused([&] { GetDispatch(w.chart.get(), 0x51); }));
    Put(w.chart.get(), 0x36, true);
    const Dispatch title = GetDispatch(w.chart.get(), 0x51);
    Put(title.get(), 0x8a, L"Title");
    EXPECT_EQ(w.model->title, L"Title");
    Put(w.chart.get(), 0x36, false);
    EXPECT_TRUE(ChartWorld::Refused([&] { Get(title.get(), 0x8a); }));
    // A deleted series is gone for the objects that named it.
    Call(series.get(), 0x75);
    EXPECT_TRUE(ChartWorld::Refused([&] { Get(series.get(), 0x6e); }));
}

TEST(StandinCharts, SmoothFollowsTheXYLineTypes) {
    ChartWorld w;
    excel_standin::ChartSeriesModel s;
    s.id = w.model->next_series_id++;
    w.model->series.push_back(s);
    Put(w.chart.get(), 0x578, 72);
    EXPECT_TRUE(Get(w.Series(1).get(), 0xa3).as_bool());
    Put(w.chart.get(), 0x578, 74);
    EXPECT_FALSE(Get(w.Series(1).get(), 0xa3).as_bool());
}

TEST(StandinCharts, SeriesLabelsAndCategoriesNotGivenAreGuessedFromTheSource) {
    ChartWorld w;
    excel_standin::SheetModel& cells = *w.book->sheets[1];
    cells.Set(1, 1, CellValue::Text(L"Force"));
    cells.Set(2, 3, CellValue::Text(L"low"));
    cells.Set(3, 3, CellValue::Text(L"high"));
    cells.Set(1, 4, CellValue::Text(L"Load \"max\""));
    cells.Set(2, 4, CellValue::Number(5));
    cells.Set(3, 4, CellValue::Number(7));
    const Dispatch collection = GetDispatch(w.chart.get(), 0x44);
    const Dispatch sheet1 = GetDispatch(w.sheets.get(), 0xaa, 2);
    const Variant missing = Variant::Missing();
    const struct {
        const wchar_t* source;
        Variant series_labels;
        const char* formula;
    } cases[] = {
        // A source that starts with a text cell: the series is named by it.
        {L"A1:A3", missing, "=SERIES(Sheet1!$A$1,,Sheet1!$A$2:$A$3,1)"},
        // Texts down the first column under an empty corner are the categories.
        {L"C1:D3", missing, "=SERIES(Sheet1!$D$1,Sheet1!$C$2:$C$3,Sheet1!$D$2:$D$3,2)"},
        // Numbers only: no labels.
        {L"B1:B3", missing, "=SERIES(,,Sheet1!$B$1:$B$3,3)"},
        // Labels given are taken as given.
        {L"A1:A3", Variant(false), "=SERIES(,,Sheet1!$A$1:$A$3,4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::WideToAnsi(c.source));
        const Dispatch data = GetDispatch(sheet1.get(), 0xc5, c.source);
        Call(collection.get(), 0xb5, Variant(data.get()), 2, c.series_labels, missing, missing);
        const long count = Get(collection.get(), 0x76).as_long();
        EXPECT_EQ(Get(w.Series(count).get(), 0x105).as_bstr().ToAnsi(), c.formula);
    }
    EXPECT_EQ(Get(w.Series(1).get(), 0x6e).as_bstr().ToAnsi(), "Force");
    // A literal name's own quotes are doubled in the formula.
    Put(w.Series(3).get(), 0x6e, L"Load \"max\"");
    EXPECT_EQ(Get(w.Series(3).get(), 0x105).as_bstr().ToAnsi(), "=SERIES(\"Load \"\"max\"\"\",,Sheet1!$B$1:$B$3,3)");
}

TEST(StandinCharts, MarkersAreRefusedOnBarsAndPiesWhoseFillIsThere) {
    ChartWorld w;
    excel_standin::ChartSeriesModel s;
    s.id = w.model->next_series_id++;
    s.values = L"Sheet1!$B$1:$B$3";
    w.model->series.push_back(s);
    const Dispatch series = w.Series(1);
    for (const long type : {51L, 57L, 58L, 5L}) {
        SCOPED_TRACE(type);
        Put(w.chart.get(), 0x578, type);
        EXPECT_TRUE(ChartWorld::Refused([&] { Get(series.get(), 0x48); }));
        const Dispatch interior = GetDispatch(series.get(), 0x81);
        EXPECT_FALSE(ChartWorld::Refused([&] { Get(interior.get(), 0x5f); }));
        EXPECT_FALSE(ChartWorld::Refused([&] { Get(interior.get(), 0x61); }));
    }
    for (const long type : {74L, 65L, -4169L}) {
        Put(w.chart.get(), 0x578, type);
        EXPECT_FALSE(ChartWorld::Refused([&] { Get(series.get(), 0x48); })) << type;
    }
}

TEST(StandinCharts, SeriesDrawnAsLinesRefuseAFill) {
    ChartWorld w;
    excel_standin::ChartSeriesModel s;
    s.id = w.model->next_series_id++;
    s.values = L"Sheet1!$B$1:$B$3";
    w.model->series.push_back(s);
    const Dispatch interior = GetDispatch(w.Series(1).get(), 0x81);
    // Line, XY line and radar line charts.
    for (const long type : {4L, 63L, 64L, 65L, 66L, 67L, 72L, 73L, 74L, 75L, -4151L, 81L}) {
        SCOPED_TRACE(type);
        Put(w.chart.get(), 0x578, type);
        EXPECT_TRUE(ChartWorld::Refused([&] { Put(interior.get(), 0x5f, -4126); }));
        EXPECT_TRUE(ChartWorld::Refused([&] { Put(interior.get(), 0x61, 3); }));
    }
    // Filled radars, areas, columns, pies and scatter charts.
    for (const long type : {82L, 1L, 51L, 5L, -4169L}) {
        SCOPED_TRACE(type);
        Put(w.chart.get(), 0x578, type);
        EXPECT_FALSE(ChartWorld::Refused([&] { Put(interior.get(), 0x5f, -4126); }));
        EXPECT_FALSE(ChartWorld::Refused([&] { Put(interior.get(), 0x61, 3); }));
    }
    // A filled radar carries no markers; the radar line types do.
    Put(w.chart.get(), 0x578, 82);
    EXPECT_TRUE(ChartWorld::Refused([&] { Put(w.Series(1).get(), 0x48, 8); }));
    for (const long type : {-4151L, 81L}) {
        Put(w.chart.get(), 0x578, type);
        EXPECT_FALSE(ChartWorld::Refused([&] { Put(w.Series(1).get(), 0x48, 8); })) << type;
    }
}

TEST(StandinCharts, AChartSheetNameFollowsTheRulesOfSheetNames) {
    ChartWorld w;
    for (const wchar_t* name : {L"Load/Case", L"a:b", L"[x]", L"x*", L"why?", L"back\\slash", L"", L"Sheet2",
                                L"abcdefghijklmnopqrstuvwxyz123456"}) {
        EXPECT_TRUE(ChartWorld::Refused([&] { Put(w.chart.get(), 0x6e, name); })) << platform::WideToAnsi(name);
        EXPECT_EQ(Get(w.chart.get(), 0x6e).as_bstr().ToAnsi(), "Chart1");
    }
    Put(w.chart.get(), 0x6e, L"Load (max) 'A'");
    EXPECT_EQ(Get(w.chart.get(), 0x6e).as_bstr().ToAnsi(), "Load (max) 'A'");
}
