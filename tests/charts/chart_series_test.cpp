// Series, series attributes, chart type and title through interface 3,
// slots 7 to 9, against the stand-in Excel.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "chart_session.h"
#include "platform/bstr.h"
#include "sheets/sheet_test_support.h"

using excel_standin::CellValue;
using excel_standin::ChartModel;
using excel_standin::ChartSeriesModel;
using namespace testing_host;
using sheet_tests::AnotherWorkbookActive;

namespace {

class ChartSeries : public ChartSession {
protected:
    void SetUp() override {
        ChartSession::SetUp();
        Sheet(1).Set(1, 1, CellValue::Text(L"Force"));
        for (long row = 2; row <= 10; ++row) {
            Sheet(1).Set(row, 2, CellValue::Number(row));
            Sheet(1).Set(row, 3, CellValue::Number(row * row));
        }
        chart_ = &AddChart();
        chart_->chart_type = -4169;
        Log().Clear();
    }
    int Series(int series, XL_series_t* rec, int mask) { return Entry<SetSeries>(3, 7)(ctx_, 4, series, rec, mask); }
    int Attributes(int series, XL_series_attributes_t* rec, int mask) {
        return Entry<SetGraphAttributes>(3, 8)(ctx_, 4, series, rec, mask);
    }
    int TypeTitle(XL_graph_type_t* rec, int mask) { return Entry<SetGraphTypeTitle>(3, 9)(ctx_, 4, rec, mask); }
    ChartSeriesModel& AddDefaultSeries() {
        AddSeries(*chart_, L"Sheet1!$C$2:$C$10", L"Sheet1!$B$2:$B$10");
        return chart_->series.back();
    }
    ChartModel* chart_ = nullptr;
    char x_[32] = "Sheet1!$B$2:$B$10";
    char y_[32] = "Sheet1!$C$2:$C$10";
    char name_[16] = "Deflection";
};

XL_series_t SeriesRecord(char* x, char* y, char* name) {
    XL_series_t rec{};
    rec.x_values = x;
    rec.values = y;
    rec.name = name;
    rec.marker = rec.line_style = rec.curve_type = rec.delete_series = -7;
    return rec;
}

}  // namespace

TEST_F(ChartSeries, RangeTextsComeFromTheSeriesFormulaByArgument) {
    const struct {
        const wchar_t* name_ref;
        const wchar_t* name;
        const wchar_t* x_values;
        const wchar_t* values;
        const char* host_x;
        const char* host_values;
        const wchar_t* host_name;  // in the host's code page
    } cases[] = {
        {L"", L"", L"Sheet1!$B$2:$B$10", L"Sheet1!$C$2:$C$10", "$B$2:$B$10", "$C$2:$C$10", L"Series1"},
        // A series named by a cell: its reference is the first argument, not the x values.
        {L"Sheet1!$A$1", L"", L"Sheet1!$B$2:$B$10", L"Sheet1!$C$2:$C$10", "$B$2:$B$10", "$C$2:$C$10", L"Force"},
        // Without x values the second argument is empty.
        {L"", L"", L"", L"Sheet1!$C$2:$C$10", "", "$C$2:$C$10", L"Series1"},
        {L"Sheet1!$A$1", L"", L"", L"Sheet1!$C$2:$C$10", "", "$C$2:$C$10", L"Force"},
        // Literal arrays give no range text.
        {L"", L"", L"{1,2,3}", L"{4,5,6}", "", "", L"Series1"},
        {L"", L"", L"{1,2,3}", L"Sheet1!$C$2:$C$4", "", "$C$2:$C$4", L"Series1"},
        // A literal name holding "!", "," and a quote of its own.
        {L"", L"Load, \"max\"!", L"Sheet1!$B$2:$B$10", L"Sheet1!$C$2:$C$10", "$B$2:$B$10", "$C$2:$C$10",
         L"Load, \"max\"!"},
        // Quoted sheet names holding "!", "," and an apostrophe.
        {L"'Load!, Case'!$A$1", L"", L"'Load!, Case'!$B$2:$B$10", L"'O''Brien'!$C$2:$C$10", "$B$2:$B$10",
         "$C$2:$C$10", L""},
        // A union in parentheses keeps its areas.
        {L"", L"", L"(Sheet1!$B$2:$B$4,Sheet1!$B$6:$B$10)", L"(Sheet1!$C$2:$C$4,Sheet1!$C$6:$C$10)",
         "$B$2:$B$4,$B$6:$B$10", "$C$2:$C$4,$C$6:$C$10", L"Series1"},
        // Double-byte texts: in code page 932 the second byte of \u30dc is "{" and of \u30bd "\\".
        {L"", L"\u30dc{\u8868}, \u30bd!", L"'\u30bd\u8868'!$B$2:$B$10", L"\u8868!$C$2:$C$10", "$B$2:$B$10", "$C$2:$C$10",
         L"\u30dc{\u8868}, \u30bd!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::WideToAnsi(std::wstring(c.x_values) + L" " + c.values + L" " + c.name));
        chart_->series.clear();
        AddSeries(*chart_, c.values, c.x_values);
        chart_->series[0].name_ref = c.name_ref;
        chart_->series[0].name = c.name;
        const int host_allocations = HostHeap::allocations;
        XL_series_t rec = SeriesRecord(x_, y_, name_);
        EXPECT_EQ(Series(1, &rec, 0), 1);
        EXPECT_EQ(TakeSmText(rec.x_values), c.host_x);
        EXPECT_EQ(TakeSmText(rec.values), c.host_values);
        EXPECT_EQ(TakeSmText(rec.name), platform::WideToAnsi(c.host_name));
        EXPECT_EQ(rec.delete_series, 0);
        // The DLL's own copies went back to the host's allocator.
        EXPECT_GT(HostHeap::allocations, host_allocations);
        ExpectHostHeapBalanced();
    }
    ExpectNoSmBlockLeft();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSeries, ASeriesReadBackAndWrittenBackKeepsItsRanges) {
    AddDefaultSeries().name_ref = L"Sheet1!$A$1";
    XL_series_t rec = SeriesRecord(x_, y_, name_);
    ASSERT_EQ(Series(1, &rec, 0), 1);
    EXPECT_EQ(TakeSmText(rec.name), "Force");
    std::string x = TakeSmText(rec.x_values), values = TakeSmText(rec.values);
    // The host hands the texts back as it got them.
    rec.x_values = x.data();
    rec.values = values.data();
    rec.name = name_;
#ifdef SHEETLNK_LEGACY
    // The legacy build's values bit always adds a series: only the x values go back.
    constexpr int kRanges = 0x01;
#else
    constexpr int kRanges = 0x03;
#endif
    EXPECT_EQ(Series(1, &rec, kRanges | 0x08 | 0x10 | 0x20 | 0x80), 1);
#ifdef SHEETLNK_LEGACY
    EXPECT_EQ(TakeSmText(rec.values), "$C$2:$C$10");
#endif
    ASSERT_EQ(chart_->series.size(), 1u);
    EXPECT_EQ(chart_->series[0].x_values, L"Sheet1!$B$2:$B$10");
    EXPECT_EQ(chart_->series[0].values, L"Sheet1!$C$2:$C$10");
    EXPECT_EQ(chart_->series[0].name_ref, L"Sheet1!$A$1");
    EXPECT_EQ(TakeSmText(rec.name), "Force");
    ExpectNoSmBlockLeft();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSeries, ValuesStartingWithATextCellGiveASeriesNamedByIt) {
    Sheet(1).Set(1, 3, CellValue::Text(L"Deflection"));
    char values[32] = "Sheet1!$C$1:$C$10";
    XL_series_t rec = SeriesRecord(x_, values, name_);
    EXPECT_EQ(Series(1, &rec, 0x02 | 0x08 | 0x10 | 0x20 | 0x80), 1);
    ASSERT_EQ(chart_->series.size(), 1u);
    EXPECT_EQ(chart_->series[0].name_ref, L"Sheet1!$C$1");
    EXPECT_EQ(chart_->series[0].values, L"Sheet1!$C$2:$C$10");
    EXPECT_EQ(TakeSmText(rec.x_values), "");
    EXPECT_EQ(TakeSmText(rec.name), "Deflection");
    XL_series_t back = SeriesRecord(x_, y_, name_);
    EXPECT_EQ(Series(1, &back, 0), 1);
    EXPECT_EQ(TakeSmText(back.values), "$C$2:$C$10");
    EXPECT_EQ(TakeSmText(back.x_values), "");
    EXPECT_EQ(TakeSmText(back.name), "Deflection");
    ExpectNoSmBlockLeft();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSeries, TheDeleteBitEndsTheEntryWhetherASeriesWentOrNot) {
    AddDefaultSeries();
    AddDefaultSeries();
    XL_series_t rec = SeriesRecord(x_, y_, name_);
    rec.delete_series = 1;
    EXPECT_EQ(Series(3, &rec, 0xff), 1);
    EXPECT_EQ(chart_->series.size(), 2u);
    EXPECT_EQ(Calls().back(), L"SeriesCollection.Count get()");
    EXPECT_EQ(Series(1, &rec, 0x80), 1);
    EXPECT_EQ(chart_->series.size(), 1u);
    EXPECT_EQ(rec.marker, -7);
    rec.delete_series = 0;
    EXPECT_EQ(Series(1, &rec, 0xC0), 1);  // goes on to the name
    EXPECT_EQ(chart_->series[0].name, L"Deflection");
    EXPECT_EQ(chart_->series.size(), 1u);
    EXPECT_EQ(rec.marker, 1);
    EXPECT_EQ(TakeSmText(rec.values), "$C$2:$C$10");
    EXPECT_EQ(TakeSmText(rec.x_values), "$B$2:$B$10");
    ExpectNoSmBlockLeft();
}

TEST_F(ChartSeries, ValuesForAMissingSeriesAddOneByRowsOrColumns) {
    struct {
        char values[32];
        const wchar_t* rowcol;
        const wchar_t* stored;
    } cases[] = {{"Sheet1!$C$2:$C$10", L"2", L"Sheet1!$C$2:$C$10"}, {"Sheet1!$B$2:$C$2", L"1", L"Sheet1!$B$2:$C$2"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.values);
        chart_->series.clear();
        Log().Clear();
        XL_series_t rec = SeriesRecord(x_, c.values, name_);
        rec.marker = 2;
        EXPECT_EQ(Series(1, &rec, 0x4B), 1);
        EXPECT_EQ(Log().Of(L"Add", L"SeriesCollection").at(0).ToString(),
                  std::wstring(L"SeriesCollection.Add call(VT_DISPATCH object, VT_I4 ") + c.rowcol +
                      L", missing, missing, missing)");
        ASSERT_EQ(chart_->series.size(), 1u);
        EXPECT_EQ(chart_->series[0].values, c.stored);
        EXPECT_EQ(chart_->series[0].x_values, L"Sheet1!$B$2:$B$10");
        EXPECT_EQ(chart_->series[0].name, L"Deflection");
        EXPECT_EQ(chart_->series[0].marker_style, 8);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSeries, RangeTextsAreCellsOfTheSessionsWorkbookWhicheverIsActive) {
    Sheet(2).name = L"It's!";
    for (long row = 2; row <= 5; ++row) {
        Sheet(2).Set(row, 1, CellValue::Number(row));
        Sheet(2).Set(row, 2, CellValue::Number(-row));
    }
    Book().names.push_back({L"Loads", L"=Sheet1!$C$2:$C$10", true});
    Book().active_sheet = Book().sheets[2];
    AnotherWorkbookActive other(Book());
    struct {
        char x_values[32];
        char values[32];
        const wchar_t* stored_x;
        const wchar_t* stored;
    } cases[] = {
        {"Sheet1!$B$2:$B$10", "Sheet1!$C$2:$C$10", L"Sheet1!$B$2:$B$10", L"Sheet1!$C$2:$C$10"},
        // An apostrophe doubled and a "!" inside the quoted sheet name.
        {"'It''s!'!$A$2:$A$5", "'It''s!'!$B$2:$B$5", L"'It''s!'!$A$2:$A$5", L"'It''s!'!$B$2:$B$5"},
        // A workbook name of another sheet than the active one, and an address
        // without a sheet, which lies on the session workbook's active sheet.
        {"$B$2:$B$10", "Loads", L"Sheet3!$B$2:$B$10", L"Sheet1!$C$2:$C$10"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.values);
        chart_->series.clear();
        XL_series_t rec = SeriesRecord(c.x_values, c.values, name_);
        EXPECT_EQ(Series(1, &rec, 0x43), 1);
        ASSERT_EQ(chart_->series.size(), 1u);
        EXPECT_EQ(chart_->series[0].x_values, c.stored_x);
        EXPECT_EQ(chart_->series[0].values, c.stored);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSeries, ValuesForAnExistingSeriesReplaceItsValues) {
    AddDefaultSeries();
    char values[32] = "Sheet1!$B$3:$B$9";
    XL_series_t rec = SeriesRecord(x_, values, name_);
    EXPECT_EQ(Series(1, &rec, 0x02), 1);
#ifdef SHEETLNK_LEGACY
    // The legacy build always adds a series.
    ASSERT_EQ(chart_->series.size(), 2u);
    EXPECT_EQ(chart_->series[1].values, L"Sheet1!$B$3:$B$9");
#else
    ASSERT_EQ(chart_->series.size(), 1u);
    EXPECT_EQ(chart_->series[0].values, L"Sheet1!$B$3:$B$9");
    EXPECT_EQ(Log().Of(L"Values").at(0).ToString(), L"Series.Values put(VT_DISPATCH object)");
#endif
    TakeSmText(rec.x_values);
    TakeSmText(rec.name);
    ExpectNoSmBlockLeft();
}

TEST_F(ChartSeries, TheCurveTypeChangesTheChartOrHidesTheLine) {
    const struct {
        int curve;
        long type;
        long line_style;
    } cases[] = {{1, 74, 1}, {2, 72, 1}, {0, -4169, -4142}, {3, -4169, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        chart_->series.clear();
        chart_->chart_type = -4169;
        AddDefaultSeries();
        XL_series_t rec = SeriesRecord(x_, y_, name_);
        rec.curve_type = c.curve;
        EXPECT_EQ(Series(1, &rec, 0x23 | 0x40), 1);
        EXPECT_EQ(chart_->chart_type, c.type);
        EXPECT_EQ(chart_->series[0].line_style, c.line_style);
    }
    const struct {
        long type;
        long line_style;
        int curve;
    } reads[] = {{74, 1, 1}, {72, 1, 2}, {-4169, -4142, 0}, {-4169, 1, 1}, {73, 1, 2}, {75, 1, 1}, {73, -4142, 0}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.type);
        chart_->chart_type = r.type;
        chart_->series[0].line_style = r.line_style;
        XL_series_t rec = SeriesRecord(x_, y_, name_);
        EXPECT_EQ(Series(1, &rec, 0x4F), 1);
        EXPECT_EQ(rec.curve_type, r.curve);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSeries, TheNameReadsBackOnlyWithALegend) {
    AddDefaultSeries().name = L"Measured";
    XL_series_t rec = SeriesRecord(x_, y_, name_);
    EXPECT_EQ(Series(1, &rec, 0x3F), 1);
    EXPECT_EQ(TakeSmText(rec.name), "Measured");
    chart_->has_legend = false;
    rec.name = name_;
    EXPECT_EQ(Series(1, &rec, 0x3F), 1);
    EXPECT_EQ(rec.name, nullptr);
    ExpectNoSmBlockLeft();
}

TEST_F(ChartSeries, LineStyleAndMarkerGoThroughTheConverters) {
    AddDefaultSeries();
    XL_series_t rec = SeriesRecord(x_, y_, name_);
    rec.line_style = 2;
    rec.marker = 4;
    EXPECT_EQ(Series(1, &rec, 0x7B), 1);
    EXPECT_EQ(chart_->series[0].line_style, -4115);
    EXPECT_EQ(chart_->series[0].marker_style, 2);
    chart_->series[0].marker_style = -4168;  // xlMarkerStyleX
    EXPECT_EQ(Series(1, &rec, 0x73), 1);
    EXPECT_EQ(rec.marker, 1);
    EXPECT_EQ(rec.line_style, 2);
}

TEST_F(ChartSeries, AnIndexBeyondTheSeriesIsReported) {
    AddDefaultSeries();
    XL_series_t rec = SeriesRecord(x_, y_, name_);
    EXPECT_EQ(Series(2, &rec, 0x7F & ~0x02), 0);
    EXPECT_TRUE(Boxes().empty());  // Excel's own code: logged only
    EXPECT_NE(HostLog().find(std::string("caught com error 800a03ec at ") + kGraphTag + ":"), std::string::npos);
}

namespace {

XL_series_attributes_t AttributesRecord() {
    XL_series_attributes_t rec{};
    std::strcpy(rec.x_values, "Sheet1!$B$2:$B$10");
    std::strcpy(rec.values, "Sheet1!$C$2:$C$10");
    std::strcpy(rec.name, "Deflection");
    for (std::int32_t* field : {&rec.legend_color, &rec.legend_font, &rec.legend_style, &rec.legend_size, &rec.marker,
                                &rec.border_style, &rec.border_weight, &rec.border_color, &rec.chart_type, &rec.present,
                                &rec.pattern, &rec.fill_color, &rec.reserved_1, &rec.reserved_2}) {
        *field = -7;
    }
    return rec;
}

constexpr int kTexts = 0x43;

}  // namespace

TEST_F(ChartSeries, AttributesWithoutALegendReadBackItsDefaults) {
    AddDefaultSeries();
    chart_->has_legend = false;
    XL_series_attributes_t rec = AttributesRecord();
    EXPECT_EQ(Attributes(1, &rec, kTexts), 1);
    EXPECT_EQ(rec.legend_color, 1);
    EXPECT_EQ(rec.legend_font, 6);
    EXPECT_EQ(rec.legend_style, 1);
    EXPECT_EQ(rec.legend_size, 1);
    EXPECT_EQ(rec.present, 1);
    EXPECT_EQ(rec.reserved_1, 0);
    EXPECT_EQ(rec.reserved_2, 0);
    EXPECT_EQ(Log().Count(L"Legend"), 0u);
    // Set legend bits without a legend put nothing.
    rec = AttributesRecord();
    EXPECT_EQ(Attributes(1, &rec, kTexts | 0x780), 1);
    EXPECT_EQ(rec.legend_color, -7);
    EXPECT_EQ(Log().Count(L"Legend"), 0u);
}

TEST_F(ChartSeries, AttributesReadBackTheSeriesAndTheLegend) {
    ChartSeriesModel& s = AddDefaultSeries();
    s.name_ref = L"Sheet1!$A$1";
    s.border_weight = -4138;
    s.border_color_index = 3;
    s.pattern = -4125;
    s.interior_color_index = 5;
    s.marker_style = 8;
    chart_->legend_font = {L"Times New Roman", 12, true, true, 4};
    XL_series_attributes_t rec = AttributesRecord();
    EXPECT_EQ(Attributes(1, &rec, 0), 1);
    EXPECT_STREQ(rec.x_values, "$B$2:$B$10");
    EXPECT_STREQ(rec.values, "$C$2:$C$10");
    EXPECT_STREQ(rec.name, "Force");
    EXPECT_EQ(rec.legend_color, 5);
    EXPECT_EQ(rec.legend_font, 2);
    EXPECT_EQ(rec.legend_style, 4);
    EXPECT_EQ(rec.legend_size, 3);
    EXPECT_EQ(rec.border_style, 0);
    EXPECT_EQ(rec.border_weight, 2);
    EXPECT_EQ(rec.border_color, 4);
    EXPECT_EQ(rec.chart_type, 0);
    EXPECT_EQ(rec.pattern, 5);
    EXPECT_EQ(rec.fill_color, 8);
    EXPECT_EQ(rec.marker, 2);
    EXPECT_TRUE(Boxes().empty());
}

// A reference cut to fit its field would name other cells: one that does not
// fit is given empty, logged, and the entry returns 0; one that just fits is
// given whole.
TEST_F(ChartSeries, RangeTextsThatDoNotFitTheirFieldAreGivenEmpty) {
    std::wstring long_values = L"(";
    std::string host_values;
    for (int area = 0; area < 20; ++area) {
        const std::wstring cells = L"$C$" + std::to_wstring(100 * area + 2) + L":$C$" + std::to_wstring(100 * area + 50);
        long_values += (area ? L"," : L"") + (L"Sheet1!" + cells);
        host_values += (area ? "," : "") + platform::WideToAnsi(cells);
    }
    long_values += L")";
    ASSERT_GT(host_values.size(), 255u);
    const struct {
        const wchar_t* x_values;
        std::wstring values;
        const char* host_x;
        std::string host_values;
        int result;
        std::string log;
    } cases[] = {
        // 32 characters: cut to 31 they would name $B$3000:$B$4000.
        {L"(Sheet1!$B$1000:$B$2000,Sheet1!$B$3000:$B$40000)", L"Sheet1!$C$2:$C$10", "", "$C$2:$C$10", 0,
         "SHEETLNK: XL_set_graph_attributes: the x values reference of 32 bytes does not fit its 32-byte field; "
         "given empty\n"},
        {L"(Sheet1!$B$1000:$B$2000,Sheet1!$B$3000:$B$4000)", L"Sheet1!$C$2:$C$10", "$B$1000:$B$2000,$B$3000:$B$4000",
         "$C$2:$C$10", 1, ""},
        {L"Sheet1!$B$2:$B$10", long_values, "$B$2:$B$10", "", 0,
         "SHEETLNK: XL_set_graph_attributes: the values reference of " + std::to_string(host_values.size()) +
             " bytes does not fit its 256-byte field; given empty\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host_x);
        chart_->series.clear();
        AddSeries(*chart_, c.values, c.x_values);
        const std::size_t log_before = hoststub::State().log.size();
        XL_series_attributes_t rec = AttributesRecord();
        std::memset(rec.x_values, 'x', sizeof rec.x_values);
        std::memset(rec.values, 'x', sizeof rec.values);
        EXPECT_EQ(Attributes(1, &rec, 0x40), c.result);
        EXPECT_STREQ(rec.x_values, c.host_x);
        EXPECT_EQ(std::string(rec.values), c.host_values);
        // The other rows still ran.
        EXPECT_EQ(rec.present, 1);
        EXPECT_EQ(rec.chart_type, 0);
        EXPECT_EQ(hoststub::State().log.substr(log_before), c.log);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSeries, TextsReadIntoTheRecordAreCutToFit) {
    AddDefaultSeries().name = std::wstring(600, L'n');
    chart_->legend_font.name = std::wstring(150, L'f');
    XL_series_attributes_t rec = AttributesRecord();
    std::memset(rec.name, 'x', sizeof rec.name);
    EXPECT_EQ(Attributes(1, &rec, 0x3), 1);
    EXPECT_EQ(std::strlen(rec.name), sizeof rec.name - 1);
    EXPECT_EQ(rec.name[0], 'n');
    EXPECT_EQ(rec.legend_font, 0);
}

// A text cut to fit its field ends at a whole character: in a double-byte
// code page half a character would become another one.
TEST_F(ChartSeries, TextsReadIntoTheRecordAreCutAtAWholeCharacter) {
    if (GetACP() != 932) GTEST_SKIP() << "needs the ANSI code page 932";
    AddDefaultSeries().name = std::wstring(600, L'\u30A2');  // katakana A: two bytes in code page 932
    XL_series_attributes_t rec = AttributesRecord();
    std::memset(rec.name, 'x', sizeof rec.name);
    EXPECT_EQ(Attributes(1, &rec, 0x3), 1);
    ASSERT_EQ(std::strlen(rec.name), sizeof rec.name - 2) << "511 bytes would end in half a character";
    wchar_t wide[sizeof rec.name] = {};
    const int length = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, rec.name, -1, wide, static_cast<int>(std::size(wide)));
    EXPECT_EQ(std::wstring(wide), std::wstring(255, L'\u30A2')) << length;
}

TEST_F(ChartSeries, TheLegendStylePutsOnlyTheFlagsItSets) {
    AddDefaultSeries();
    chart_->legend_font.italic = true;
    XL_series_attributes_t rec = AttributesRecord();
    rec.legend_style = 2;  // bold only
    rec.legend_size = 4;
    rec.legend_color = 1;
    rec.legend_font = 8;
    EXPECT_EQ(Attributes(1, &rec, kTexts | 0x780), 1);
    EXPECT_TRUE(chart_->legend_font.bold);
    EXPECT_TRUE(chart_->legend_font.italic);
    EXPECT_EQ(chart_->legend_font.size, 14);
    EXPECT_EQ(chart_->legend_font.color_index, 2);
    EXPECT_EQ(chart_->legend_font.name, L"Symbol");
    EXPECT_EQ(Log().Count(L"Italic"), 0u);
    ExpectHostHeapBalanced();
}

TEST_F(ChartSeries, AFillOnAnXYLineChartIsRefusedAndOnAScatterChartPut) {
    AddDefaultSeries();
    chart_->chart_type = 74;
    XL_series_attributes_t rec = AttributesRecord();
    rec.pattern = 7;
    EXPECT_EQ(Attributes(1, &rec, kTexts | 0x200000), 0);
    EXPECT_EQ(Log().Count(L"Pattern"), 0u);
    EXPECT_EQ(rec.fill_color, 0);
    rec = AttributesRecord();
    EXPECT_EQ(Attributes(1, &rec, kTexts | 0x400000), 0);
    EXPECT_EQ(rec.pattern, 1);
    EXPECT_TRUE(Boxes().empty());

    chart_->chart_type = -4169;
    rec = AttributesRecord();
    rec.pattern = 7;
    rec.fill_color = 2;
    EXPECT_EQ(Attributes(1, &rec, kTexts | 0x600000), 1);
    EXPECT_EQ(chart_->series[0].pattern, -4126);
    EXPECT_EQ(chart_->series[0].interior_color_index, 1);
}

// Series drawn as lines have no area to fill: a set fill bit puts nothing and
// makes the result 0, the rows after it (the marker) still run, and read back
// the fill is none in the automatic colour.
TEST_F(ChartSeries, LineChartsTakeNoFillAndStillPutTheMarker) {
    AddDefaultSeries();
    for (const long type : {4L, 63L, 64L, 65L, 66L, 67L, 72L, 73L, 74L, 75L, -4151L, 81L}) {
        SCOPED_TRACE(type);
        chart_->chart_type = type;
        chart_->series[0].marker_style = 8;
        Log().Clear();
        XL_series_attributes_t rec = AttributesRecord();
        rec.pattern = 7;
        rec.fill_color = 2;
        rec.marker = 4;
        EXPECT_EQ(Attributes(1, &rec, kTexts | 0x200000 | 0x400000 | 0x8000), 0);
        EXPECT_EQ(Log().Count(L"Pattern"), 0u);
        EXPECT_EQ(Log().Count(L"ColorIndex", L"Interior"), 0u);
        EXPECT_EQ(chart_->series[0].marker_style, 2);
        rec = AttributesRecord();
        EXPECT_EQ(Attributes(1, &rec, kTexts), 1);
        EXPECT_EQ(rec.pattern, 1);
        EXPECT_EQ(rec.fill_color, 0);
        EXPECT_EQ(rec.marker, 4);
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

// Areas, columns, filled radars and plain scatter charts take the fill.
TEST_F(ChartSeries, ChartsWithAnAreaTakeTheFill) {
    AddDefaultSeries();
    for (const long type : {-4169L, 1L, 51L, 82L}) {
        SCOPED_TRACE(type);
        chart_->chart_type = type;
        chart_->series[0].pattern = 1;
        XL_series_attributes_t rec = AttributesRecord();
        rec.pattern = 5;
        rec.fill_color = 2;
        EXPECT_EQ(Attributes(1, &rec, kTexts | 0x600000), 1);
        EXPECT_EQ(chart_->series[0].pattern, -4125);
        EXPECT_EQ(chart_->series[0].interior_color_index, 1);
        rec = AttributesRecord();
        EXPECT_EQ(Attributes(1, &rec, kTexts), 1);
        EXPECT_EQ(rec.pattern, 5);
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

// Radar charts with lines carry markers; a filled radar has none.
TEST_F(ChartSeries, RadarLinesCarryMarkersAndFilledRadarsNone) {
    AddDefaultSeries();
    const struct {
        long type;
        bool markers;
    } cases[] = {{-4151, true}, {81, true}, {82, false}, {4, true}, {-4169, true}, {51, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        chart_->chart_type = c.type;
        chart_->series[0].marker_style = 8;
        Log().Clear();
        XL_series_attributes_t rec = AttributesRecord();
        EXPECT_EQ(Attributes(1, &rec, kTexts), 1);
        EXPECT_EQ(rec.marker, c.markers ? 2 : 0);
        rec = AttributesRecord();
        rec.marker = 4;
        EXPECT_EQ(Attributes(1, &rec, kTexts | 0x8000), c.markers ? 1 : 0);
        EXPECT_EQ(chart_->series[0].marker_style, c.markers ? 2 : 8);
        XL_series_t series = SeriesRecord(x_, y_, name_);
        series.marker = 3;
        EXPECT_EQ(Series(1, &series, 0x4B), 1);
        EXPECT_EQ(chart_->series[0].marker_style, c.markers ? 3 : 8);
        EXPECT_EQ(Log().Count(L"MarkerStyle"), c.markers ? 3u : 0u);
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

// A record read back and written back unchanged leaves the chart's curve and
// markers as they were: smoothed lines stay smoothed, also without markers.
TEST_F(ChartSeries, AnUnchangedRecordWrittenBackKeepsTheCurveAndMarkers) {
    // As Excel holds them: the types without markers have series marked
    // none, and a scatter chart's series have no line.
    const struct {
        long type;
        long marker_style;
        long line_style;
    } cases[] = {{72, 8, 1}, {73, -4142, 1}, {74, 8, 1}, {75, -4142, 1}, {-4169, 8, -4142}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const bool smooth = c.type == 72 || c.type == 73;
        const auto reset = [&] {
            chart_->series.clear();
            AddDefaultSeries();
            chart_->chart_type = c.type;
            chart_->series[0].smooth = smooth;
            chart_->series[0].marker_style = c.marker_style;
            chart_->series[0].line_style = c.line_style;
        };
        reset();
        XL_series_attributes_t rec = AttributesRecord();
        EXPECT_EQ(Attributes(1, &rec, kTexts), 1);
        EXPECT_EQ(Attributes(1, &rec, kTexts | 0x80000 | 0x8000 | 0x600000), c.type == -4169 ? 1 : 0);
        EXPECT_EQ(chart_->series[0].smooth, smooth);
        EXPECT_EQ(chart_->series[0].marker_style, c.marker_style);
        EXPECT_EQ(chart_->chart_type == -4169, c.type == -4169);

        reset();
        XL_series_t series = SeriesRecord(x_, y_, name_);
        EXPECT_EQ(Series(1, &series, 0x43), 1);
        EXPECT_EQ(Series(1, &series, 0x43 | 0x08 | 0x10 | 0x20), 1);
        EXPECT_EQ(chart_->series[0].smooth, smooth);
        EXPECT_EQ(chart_->series[0].marker_style, c.marker_style);
        EXPECT_EQ(chart_->series[0].line_style, c.line_style);
        EXPECT_EQ(chart_->chart_type == -4169, c.type == -4169);
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

TEST_F(ChartSeries, TheChartTypeBitSetsAnXYTypeAndReadsBackItsCurve) {
    AddDefaultSeries();
    const struct {
        int code;
        long type;
    } puts[] = {{0, -4169}, {1, 74}, {2, 72}, {5, 74}};
    for (const auto& p : puts) {
        SCOPED_TRACE(p.code);
        XL_series_attributes_t rec = AttributesRecord();
        rec.chart_type = p.code;
        EXPECT_EQ(Attributes(1, &rec, kTexts | 0x80000), 1);
        EXPECT_EQ(chart_->chart_type, p.type);
    }
    for (const auto& [type, code] : {std::pair{73L, 2}, {72L, 2}, {74L, 1}, {75L, 1}, {-4169L, 0}, {65L, 1}}) {
        chart_->chart_type = type;
        XL_series_attributes_t rec = AttributesRecord();
        EXPECT_EQ(Attributes(1, &rec, kTexts), 1);
        EXPECT_EQ(rec.chart_type, code) << type;
    }
}

TEST_F(ChartSeries, ThePresentBitDeletesOrGoesOn) {
    AddDefaultSeries();
    XL_series_attributes_t rec = AttributesRecord();
    rec.present = 1;
    EXPECT_EQ(Attributes(1, &rec, kTexts | 0x100000 | 0x800000), 0);  // the reserved bit fails
#ifdef SHEETLNK_LEGACY
    // The legacy build's values bit always adds a series.
    constexpr std::size_t kSeriesBefore = 2;
#else
    constexpr std::size_t kSeriesBefore = 1;
#endif
    EXPECT_EQ(chart_->series.size(), kSeriesBefore);
    rec.present = 0;
    EXPECT_EQ(Attributes(1, &rec, 0x100000 | 0x800000), 1);
    EXPECT_EQ(chart_->series.size(), kSeriesBefore - 1);
}

TEST_F(ChartSeries, AnXYLineChartTurnedToLinesGivesEverySeriesTheFirstMarker) {
    chart_->chart_type = 72;
    for (long marker : {8L, 1L, 2L}) AddDefaultSeries().marker_style = marker;
    XL_graph_type_t rec{1, -7, -7, -7, nullptr, -7};
    EXPECT_EQ(TypeTitle(&rec, 0x01 | 0x02 | 0x08), 0);  // the reserved bit fails
    EXPECT_EQ(chart_->chart_type, 74);
    for (const auto& s : chart_->series) EXPECT_EQ(s.marker_style, 8);
    const auto calls = Calls();
    const std::vector<std::wstring> start(calls.begin() + 3, calls.begin() + 9);
    EXPECT_EQ(start, (std::vector<std::wstring>{
                         L"Chart.SeriesCollection get()", L"Chart.ChartType get()", L"SeriesCollection.Count get()",
                         L"SeriesCollection.Item get(VT_I4 1)", L"Series.MarkerStyle get()",
                         L"Chart.ChartType put(VT_I4 74)"}));
    EXPECT_EQ(Log().Count(L"MarkerStyle"), 4u);
}

TEST_F(ChartSeries, OtherKindsSetTheirTypeWithoutTouchingMarkers) {
    chart_->chart_type = 72;
    AddDefaultSeries().marker_style = 8;
    const struct {
        int kind;
        long type;
    } cases[] = {{8, 74}, {-1, 74}, {2, 58}, {3, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        chart_->chart_type = 72;
        Log().Clear();
        XL_graph_type_t rec{c.kind, -7, -7, -7, nullptr, -7};
        EXPECT_EQ(TypeTitle(&rec, 0x01), 1);
        EXPECT_EQ(chart_->chart_type, c.type);
        EXPECT_EQ(Log().Count(L"MarkerStyle"), 0u);
    }
}

TEST_F(ChartSeries, TypeLegendAndTitleReadBack) {
    chart_->chart_type = 58;
    chart_->has_legend = false;
    XL_graph_type_t rec{-7, -7, -7, -7, name_, -7};
    EXPECT_EQ(TypeTitle(&rec, 0), 1);
    EXPECT_EQ(rec.kind, 2);
    EXPECT_EQ(rec.reserved_1, 0);
    EXPECT_EQ(rec.reserved_2, 0);
    EXPECT_EQ(rec.legend, 0);
    EXPECT_EQ(rec.title, nullptr);
    EXPECT_EQ(rec.title_font, 0);

    chart_->has_title = true;
    chart_->title = L"Deflection over load";
    chart_->title_font.name = L"Courier";
    chart_->chart_type = 74;
    rec = {-7, -7, -7, -7, name_, -7};
    EXPECT_EQ(TypeTitle(&rec, 0), 1);
    EXPECT_EQ(rec.kind, 0);
    EXPECT_EQ(TakeSmText(rec.title), "Deflection over load");
    EXPECT_EQ(rec.title_font, 1);
    ExpectNoSmBlockLeft();
    ExpectHostHeapBalanced();
}

// Any legend value other than 0 turns the legend on.
TEST_F(ChartSeries, EveryLegendValueButZeroShowsTheLegend) {
    const struct {
        int legend;
        bool shown;
    } cases[] = {{2, true}, {-1, true}, {0x10000, true}, {0, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        chart_->has_legend = !c.shown;
        Log().Clear();
        XL_graph_type_t rec{0, 0, 0, c.legend, nullptr, 0};
        EXPECT_EQ(TypeTitle(&rec, 0x08), 1);
        EXPECT_EQ(chart_->has_legend, c.shown);
        EXPECT_EQ(Log().Of(L"HasLegend").at(0).ToString(),
                  std::wstring(L"Chart.HasLegend put(VT_BOOL ") + (c.shown ? L"true" : L"false") + L")");
        // Read back, the flag is 1 or 0.
        rec = {0, 0, 0, -7, nullptr, 0};
        EXPECT_EQ(TypeTitle(&rec, 0), 1);
        EXPECT_EQ(rec.legend, c.shown ? 1 : 0);
        TakeSmText(rec.title);
    }
    ExpectNoSmBlockLeft();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSeries, TheTitleFontIsPutAfterTheTitleText) {
    for (const bool had_title : {true, false}) {
        SCOPED_TRACE(had_title);
        chart_->has_title = had_title;
        chart_->title.clear();
        chart_->title_font.name = L"Arial";
        Log().Clear();
        XL_graph_type_t rec{0, 0, 0, 0, name_, 2};
        EXPECT_EQ(TypeTitle(&rec, 0x08 | 0x10 | 0x20), 1);
        EXPECT_FALSE(chart_->has_legend);
        EXPECT_TRUE(chart_->has_title);
        EXPECT_EQ(chart_->title, L"Deflection");
        EXPECT_EQ(chart_->title_font.name, L"Times New Roman");
        const auto calls = Calls();
        EXPECT_EQ(std::vector<std::wstring>(calls.end() - 7, calls.end()),
                  (std::vector<std::wstring>{L"Chart.HasLegend put(VT_BOOL false)", L"Chart.HasTitle put(VT_BOOL true)",
                                             L"Chart.ChartTitle get()", L"ChartTitle.Text put(VT_BSTR \"Deflection\")",
                                             L"Chart.ChartTitle get()", L"ChartTitle.Font get()",
                                             L"Font.Name put(VT_BSTR \"Times New Roman\")"}));
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

TEST_F(ChartSeries, ATypeTitleAndFontOnAChartWithoutTitleAreAllPut) {
    chart_->chart_type = 72;
    chart_->has_title = false;
    AddDefaultSeries();
    XL_graph_type_t rec{2, 0, 0, 1, name_, 3};
    EXPECT_EQ(TypeTitle(&rec, 0x01 | 0x08 | 0x10 | 0x20), 1);
    EXPECT_EQ(chart_->chart_type, 58);
    EXPECT_EQ(chart_->title, L"Deflection");
    EXPECT_EQ(chart_->title_font.name, L"Arial");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

TEST_F(ChartSeries, TheLegendStylePutsItalicAndReadsItBack) {
    AddDefaultSeries();
    const struct {
        int style;
        bool bold, italic;
        std::size_t bold_puts, italic_puts;
    } cases[] = {{3, false, true, 0, 1}, {4, true, true, 1, 1}, {1, false, false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        chart_->legend_font.bold = chart_->legend_font.italic = false;
        Log().Clear();
        XL_series_attributes_t rec = AttributesRecord();
        rec.legend_style = c.style;
        EXPECT_EQ(Attributes(1, &rec, kTexts | 0x200), 1);
        EXPECT_EQ(chart_->legend_font.bold, c.bold);
        EXPECT_EQ(chart_->legend_font.italic, c.italic);
        EXPECT_EQ(Log().Count(L"Bold"), c.bold_puts);
        EXPECT_EQ(Log().Count(L"Italic"), c.italic_puts);
        // Read back, the style is the one put.
        rec = AttributesRecord();
        EXPECT_EQ(Attributes(1, &rec, kTexts), 1);
        EXPECT_EQ(rec.legend_style, c.style);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartSeries, KindsFourToSevenOnAnXYLineChartKeepTheFirstSeriesMarkers) {
    for (const long type : {72L, 73L, 74L, 75L}) {
        for (const int kind : {0, 1, 4, 5, 6, 7}) {
            SCOPED_TRACE(std::to_string(type) + " kind " + std::to_string(kind));
            chart_->chart_type = type;
            chart_->series.clear();
            for (long marker : {8L, 1L, 2L}) AddDefaultSeries().marker_style = marker;
            Log().Clear();
            XL_graph_type_t rec{kind, -7, -7, -7, nullptr, -7};
            EXPECT_EQ(TypeTitle(&rec, 0x01 | 0x08), 1);
            EXPECT_EQ(chart_->chart_type, 74);
            for (const auto& s : chart_->series) EXPECT_EQ(s.marker_style, 8);
            EXPECT_EQ(Log().Count(L"MarkerStyle"), 4u);
        }
    }
    // From a chart that is no XY line chart nothing is copied.
    chart_->chart_type = -4169;
    Log().Clear();
    XL_graph_type_t rec{4, -7, -7, -7, nullptr, -7};
    EXPECT_EQ(TypeTitle(&rec, 0x01 | 0x08), 1);
    EXPECT_EQ(Log().Count(L"MarkerStyle"), 0u);
    EXPECT_TRUE(Boxes().empty());
}

// Bars, columns and pies draw no markers and Excel refuses their series'
// MarkerStyle: both entries read such a series whole, its marker as none, and
// put no marker on it.
TEST_F(ChartSeries, BarAndPieSeriesReadAndPutWithoutMarkers) {
    AddDefaultSeries().marker_style = 8;
    for (const long type : {58L, 5L, 51L}) {
        SCOPED_TRACE(type);
        chart_->chart_type = type;
        Log().Clear();
        XL_series_t rec = SeriesRecord(x_, y_, name_);
        EXPECT_EQ(Series(1, &rec, 0x40), 1);
        EXPECT_EQ(rec.marker, 0);
        EXPECT_EQ(TakeSmText(rec.values), "$C$2:$C$10");
        EXPECT_EQ(TakeSmText(rec.x_values), "$B$2:$B$10");
        rec = SeriesRecord(x_, y_, name_);
        rec.marker = 2;
        EXPECT_EQ(Series(1, &rec, 0x7d), 1);
        EXPECT_EQ(TakeSmText(rec.values), "$C$2:$C$10");
        EXPECT_EQ(chart_->series[0].name, L"Deflection");

        XL_series_attributes_t attributes = AttributesRecord();
        EXPECT_EQ(Attributes(1, &attributes, 0x41), 1);
        EXPECT_EQ(attributes.marker, 0);
        EXPECT_EQ(attributes.chart_type, 1);  // the rows before the marker were read back
        EXPECT_STREQ(attributes.values, "$C$2:$C$10");
        // A marker put on a chart without markers is a bit the chart does not support.
        attributes = AttributesRecord();
        attributes.marker = 2;
        EXPECT_EQ(Attributes(1, &attributes, 0x41 | 0x8000), 0);
        EXPECT_EQ(Log().Count(L"MarkerStyle"), 0u);
    }
    EXPECT_EQ(chart_->series.size(), 1u);
    EXPECT_EQ(chart_->series[0].marker_style, 8);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
    ExpectNoSmBlockLeft();
}

// On a chart type with markers a marker Excel refuses to give reads as none.
TEST_F(ChartSeries, ARefusedMarkerReadsAsNoMarker) {
    AddDefaultSeries().marker_style = 8;
    for (const long type : {-4169L, 65L}) {
        SCOPED_TRACE(type);
        chart_->chart_type = type;
        Log().FailCall(L"MarkerStyle", 1, 0x800A03EC, L"Unable to get the MarkerStyle property of the Series class");
        XL_series_t rec = SeriesRecord(x_, y_, name_);
        EXPECT_EQ(Series(1, &rec, 0x41), 1);
        EXPECT_EQ(rec.marker, 0);
        TakeSmText(rec.values);
        Log().FailCall(L"MarkerStyle", 1, 0x800A03EC, L"Unable to get the MarkerStyle property of the Series class");
        XL_series_attributes_t attributes = AttributesRecord();
        EXPECT_EQ(Attributes(1, &attributes, 0x41), 1);
        EXPECT_EQ(attributes.marker, 0);
        // Given, it is read; put, it is put.
        rec = SeriesRecord(x_, y_, name_);
        EXPECT_EQ(Series(1, &rec, 0x41), 1);
        EXPECT_EQ(rec.marker, 2);
        TakeSmText(rec.values);
        rec = SeriesRecord(x_, y_, name_);
        rec.marker = 3;
        EXPECT_EQ(Series(1, &rec, 0x49), 1);
        EXPECT_EQ(chart_->series[0].marker_style, 3);
        TakeSmText(rec.values);
        chart_->series[0].marker_style = 8;
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
    // Any other failure of the read is the entry's, and reported.
    Log().FailCall(L"MarkerStyle", 1, RPC_E_DISCONNECTED, L"", L"", false);
    XL_series_t rec = SeriesRecord(x_, y_, name_);
    EXPECT_EQ(Series(1, &rec, 0x41), 0);
    EXPECT_EQ(rec.marker, -7);
    TakeSmText(rec.values);
    ExpectOneReport(L"COM error code 80010108", "80010108");
    ExpectNoSmBlockLeft();
}
