// A chart's axes and plot area through interface 3, slots 0 and 3: a set mask
// bit puts the field into the stand-in Excel, a clear bit reads it back.
#include <gtest/gtest.h>

#include <cstring>

#include "chart_session.h"

using excel_standin::AxisModel;
using excel_standin::ChartModel;
using namespace testing_host;

namespace {

class ChartAxes : public ChartSession {
protected:
    void SetUp() override {
        ChartSession::SetUp();
        // Each test gets one scatter chart. Clearing the log afterwards keeps the setup's calls
        // out of Calls().
        chart_ = &AddChart();
        chart_->chart_type = -4169;  // xlXYScatter
        Log().Clear();
    }
    // The id reaches Sheets.Item after a read of Sheets.Count, so the default 4 gives
    // Sheets.Item(4).
    int SetAxisEntry(int axis, XL_axis_t* rec, int mask, int id = 4) { return Entry<SetAxis>(3, 0)(ctx_, id, axis, rec, mask); }
    // The entries' axis 1 is reached through Chart.Axes(2, 1), as the call list below shows.
    AxisModel& Axis(int axis) { return chart_->axes[axis]; }
    // A record whose every field shows whether the entry wrote it.
    static XL_axis_t Untouched(char* title) {
        XL_axis_t rec{};
        rec.title = title;
        // -7 is no value the entry writes, so a field still at -7 after the call was not read
        // back.
        rec.font = rec.divisions = rec.logarithmic = rec.auto_unit = rec.auto_scale = -7;
        rec.tick_marks = rec.reserved = rec.gridlines = -7;
        rec.minimum = rec.maximum = -7.0;
        return rec;
    }
    ChartModel* chart_ = nullptr;
    char title_[8] = "Load";
};

}  // namespace

TEST_F(ChartAxes, TheValueAxisTakesTheUnitFromTheRecordBeforeItsScale) {
    Axis(1).has_title = true;
    Axis(1).title_font.name = L"Arial";
    XL_axis_t rec = Untouched(title_);
    rec.divisions = 5;
    rec.minimum = 0;
    rec.maximum = 100;
    // As these tests show, mask 0x01 is the title, 0x02 the font, 0x04 the divisions, 0x08 the
    // minimum and 0x10 the maximum. 0x20, 0x40 and 0x80 are the scale flags. 0x100 and 0x400 are
    // tick marks and gridlines, and 0x200 is reserved. Here 0x001D gives a major unit of (100 - 0)
    // / (5 - 1) = 25, put before both scale ends; every clear field is read back afterwards.
    EXPECT_EQ(SetAxisEntry(1, &rec, 0x001D), 1);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.Sheets get()", L"Sheets.Count get()", L"Sheets.Item get(VT_I4 4)",
                           L"Chart.Axes get(VT_I4 2, VT_I4 1)",
                           L"Axis.HasTitle put(VT_BOOL true)", L"Axis.AxisTitle get()",
                           L"AxisTitle.Caption put(VT_BSTR \"Load\")",
                           L"Axis.MajorTickMark get()",
                           L"Axis.HasTitle get()", L"Axis.AxisTitle get()", L"AxisTitle.Font get()", L"Font.Name get()",
                           L"Axis.MajorUnit put(VT_R8 25)",
                           L"Axis.MaximumScale put(VT_R8 100)",
                           L"Axis.MinimumScale put(VT_R8 0)",
                           L"Axis.ScaleType get()",
                           L"Axis.MajorUnitIsAuto get()",
                           L"Axis.MaximumScaleIsAuto get()", L"Axis.MinimumScaleIsAuto get()",
                           L"Axis.HasMajorGridlines get()",
                       }));
    EXPECT_EQ(Axis(1).title, L"Load");
    EXPECT_EQ(Axis(1).major_unit, 25);
    EXPECT_EQ(rec.title, title_);
    // The tick mark Excel holds reads back as 1, and the title font Arial as 3.
    EXPECT_EQ(rec.tick_marks, 1);
    EXPECT_EQ(rec.font, 3);
    EXPECT_EQ(rec.divisions, 5);
    EXPECT_EQ(rec.logarithmic, 0);
    EXPECT_EQ(rec.auto_unit, 0);
    EXPECT_EQ(rec.auto_scale, 0);
    EXPECT_EQ(rec.reserved, 0);
    EXPECT_EQ(rec.gridlines, 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartAxes, DivisionsWithoutBothScaleBitsAreNeitherUsedNorRead) {
    Axis(1).minimum = 10;
    Axis(1).maximum = 50;
    Axis(1).maximum_is_auto = false;
    Axis(1).major_tick_mark = 2;
    Axis(1).has_major_gridlines = true;
    XL_axis_t rec = Untouched(title_);
    rec.divisions = 77;
    // 0x0005 sets divisions without either scale end, so no major unit is put, divisions stays 77,
    // and both ends are read back.
    EXPECT_EQ(SetAxisEntry(1, &rec, 0x0005), 1);
    EXPECT_EQ(Log().Count(L"MajorUnit"), 0u);
    EXPECT_EQ(rec.divisions, 77);
    EXPECT_EQ(rec.minimum, 10);
    EXPECT_EQ(rec.maximum, 50);
    // A major tick mark of 2 reads back as 0, the reverse of the put in
    // TickMarksGridlinesAndFontArePut.
    EXPECT_EQ(rec.tick_marks, 0);
    EXPECT_EQ(rec.font, 3);
    EXPECT_EQ(rec.logarithmic, 0);
    EXPECT_EQ(rec.auto_unit, 1);
    EXPECT_EQ(rec.auto_scale, 1);  // the minimum is still Excel's choice
    EXPECT_EQ(rec.reserved, 0);
    EXPECT_EQ(rec.gridlines, 1);
}

TEST_F(ChartAxes, DivisionsAreReadBackFromTheScaleExcelHadBefore) {
    Axis(1).minimum = 0;
    Axis(1).maximum = 40;
    Axis(1).major_unit = 10;
    XL_axis_t rec = Untouched(title_);
    rec.maximum = 100;
    // Only the maximum is set. Divisions come from the scale read before the put, (40 - 0) / 10 +
    // 1 = 5, not from the new maximum of 100.
    EXPECT_EQ(SetAxisEntry(1, &rec, 0x0011), 1);
    EXPECT_EQ(rec.divisions, 5);
    EXPECT_EQ(Axis(1).maximum, 100);
}

TEST_F(ChartAxes, OtherAxesRefuseScaleBitsAndReadNoScale) {
    XL_axis_t rec = Untouched(title_);
    rec.maximum = 100;
    // Axis 0 returns 0 for a scale bit, yet still takes the title. It reads no scale field, so the
    // minimum and the divisions stay at -7.
    EXPECT_EQ(SetAxisEntry(0, &rec, 0x0011), 0);
    EXPECT_EQ(Axis(0).title, L"Load");
    EXPECT_EQ(Log().Count(L"MaximumScale") + Log().Count(L"MinimumScale") + Log().Count(L"ScaleType"), 0u);
    EXPECT_EQ(rec.maximum, 100);
    EXPECT_EQ(rec.minimum, -7);
    EXPECT_EQ(rec.divisions, -7);
    EXPECT_EQ(rec.tick_marks, 1);
    EXPECT_EQ(rec.font, 3);
    EXPECT_EQ(rec.gridlines, 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartAxes, TheReservedBitFailsOnEveryAxisAndReadsBackZero) {
    for (const int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        XL_axis_t rec = Untouched(title_);
        // 0x0201 is the title plus the reserved bit. It fails on both axes and leaves reserved
        // unread. Without that bit, reserved reads back 0.
        EXPECT_EQ(SetAxisEntry(axis, &rec, 0x0201), 0);
        EXPECT_EQ(rec.reserved, -7);
    }
    XL_axis_t rec = Untouched(title_);
    EXPECT_EQ(SetAxisEntry(1, &rec, 0x0001), 1);
    EXPECT_EQ(rec.reserved, 0);
}

TEST_F(ChartAxes, TheScaleFlagsOnlyTurnThingsOn) {
    Axis(1).maximum_is_auto = Axis(1).minimum_is_auto = Axis(1).major_unit_is_auto = false;
    XL_axis_t rec = Untouched(title_);
    rec.logarithmic = 0;
    rec.auto_unit = 0;
    rec.auto_scale = 0;
    // All three flags are 0 in the record, yet their set bits still change the scale type to -4133
    // and turn on every auto setting.
    EXPECT_EQ(SetAxisEntry(1, &rec, 0x00E1), 1);
    EXPECT_EQ(Axis(1).scale_type, -4133);
    EXPECT_TRUE(Axis(1).major_unit_is_auto);
    EXPECT_TRUE(Axis(1).maximum_is_auto);
    EXPECT_TRUE(Axis(1).minimum_is_auto);
}

TEST_F(ChartAxes, TickMarksGridlinesAndFontArePut) {
    Axis(0).has_title = true;
    // Counted before the call, so the check below can see the single host allocation the font name
    // took.
    const int host_allocations = HostHeap::allocations;
    XL_axis_t rec = Untouched(title_);
    rec.tick_marks = 0;
    rec.gridlines = 1;
    rec.font = 2;
    // tick_marks 0 puts major tick mark 2, and 1 puts 3. Gridlines 1 turns gridlines on, and 2
    // turns them off. Font 2 names Times New Roman on both the title and the tick labels.
    EXPECT_EQ(SetAxisEntry(0, &rec, 0x0503), 1);
    EXPECT_EQ(Axis(0).major_tick_mark, 2);
    EXPECT_TRUE(Axis(0).has_major_gridlines);
    EXPECT_EQ(Axis(0).title_font.name, L"Times New Roman");
    EXPECT_EQ(Axis(0).tick_font.name, L"Times New Roman");
    // The font name came from the host's allocator and went back to it.
    EXPECT_EQ(HostHeap::allocations - host_allocations, 1);
    ExpectHostHeapBalanced();
    rec.tick_marks = 1;
    rec.gridlines = 2;
    EXPECT_EQ(SetAxisEntry(0, &rec, 0x0501), 1);
    EXPECT_EQ(Axis(0).major_tick_mark, 3);
    EXPECT_FALSE(Axis(0).has_major_gridlines);
}

// An axis without a title (as every axis of a new chart) takes the font on
// its tick labels alone: Excel refuses the AxisTitle of such an axis.
TEST_F(ChartAxes, TheFontOfAnAxisWithoutTitleGoesToItsTickLabels) {
    for (const int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        Axis(axis).has_title = false;
        Axis(axis).title_font.name = L"Arial";
        Axis(axis).tick_font.name = L"Arial";
        Log().Clear();
        XL_axis_t rec = Untouched(title_);
        rec.font = 2;
        // The font bit is set, so rec.font keeps 2. The clear title bit reads back an empty title
        // into a new block.
        EXPECT_EQ(SetAxisEntry(axis, &rec, 0x0002), 1);
        EXPECT_EQ(Axis(axis).tick_font.name, L"Times New Roman");
        EXPECT_EQ(Axis(axis).title_font.name, L"Arial");
        EXPECT_FALSE(Axis(axis).has_title);
        EXPECT_EQ(Log().Count(L"AxisTitle"), 0u);
        EXPECT_EQ(rec.font, 2);
        EXPECT_EQ(TakeSmText(rec.title), "");
    }
    // A title made in the same call takes the font too.
    XL_axis_t rec = Untouched(title_);
    rec.font = 8;
    // 0x0003 makes the title and sets font 8, Symbol, on the title and the tick labels in one
    // call.
    EXPECT_EQ(SetAxisEntry(0, &rec, 0x0003), 1);
    EXPECT_TRUE(Axis(0).has_title);
    EXPECT_EQ(Axis(0).title, L"Load");
    EXPECT_EQ(Axis(0).title_font.name, L"Symbol");
    EXPECT_EQ(Axis(0).tick_font.name, L"Symbol");
    // Every block handed out through rec.title has been taken back by TakeSmText.
    ExpectNoSmBlockLeft();
    ExpectHostHeapBalanced();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

TEST_F(ChartAxes, TheFontReadsBackFromTheTitle) {
    const struct {
        bool has_title;
        std::wstring name;
        int font;
    } cases[] = {
        {true, L"Times New Roman", 2},
        {true, L"Symbol", 8},
        {true, L"arial", 0},
        {true, std::wstring(150, L'A'), 0},  // longer than the host's buffer: cut, not overrun
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        Axis(0).has_title = c.has_title;
        Axis(0).title_font.name = c.name;
        XL_axis_t rec = Untouched(title_);
        // The title bit is set and the font is read. Names map case-sensitively: "arial" reads as
        // 0 here, while "Arial" read as 3 earlier. An unknown name also reads as 0.
        EXPECT_EQ(SetAxisEntry(0, &rec, 0x0001), 1);
        EXPECT_EQ(rec.font, c.font);
    }
}

TEST_F(ChartAxes, TheTitleIsReadBackIntoANewBlockTheHostOwns) {
    Axis(1).has_title = true;
    Axis(1).title = L"Stress [MPa]";
    XL_axis_t rec = Untouched(title_);
    // Mask 0 reads every field. The title comes back in a fresh block, never in the host's own
    // buffer.
    EXPECT_EQ(SetAxisEntry(1, &rec, 0), 1);
    ASSERT_NE(rec.title, title_);
    EXPECT_EQ(TakeSmText(rec.title), "Stress [MPa]");
    // An empty title comes from Excel as a null text: the host gets an empty one.
    Axis(1).title.clear();
    rec.title = title_;
    EXPECT_EQ(SetAxisEntry(1, &rec, 0), 1);
    ASSERT_NE(rec.title, title_);
    EXPECT_EQ(TakeSmText(rec.title), "");
    ExpectNoSmBlockLeft();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartAxes, AnAxisWithoutTitleReadsBackAnEmptyTitleAndTakesItsScale) {
    for (const int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        Axis(axis).has_title = false;
        Log().Clear();
        XL_axis_t rec = Untouched(title_);
        rec.maximum = 80;
        // Axis 0 gets mask 0 because it refuses scale bits. Axis 1 sets only the maximum.
        EXPECT_EQ(SetAxisEntry(axis, &rec, axis == 1 ? 0x0010 : 0), 1);
        ASSERT_NE(rec.title, title_);
        EXPECT_EQ(TakeSmText(rec.title), "");
        EXPECT_EQ(rec.font, 6);
        EXPECT_EQ(Log().Count(L"AxisTitle"), 0u) << "Excel refuses AxisTitle on an axis without one";
        EXPECT_FALSE(Axis(axis).has_title);
        if (axis == 1) {
            EXPECT_EQ(Axis(1).maximum, 80);
        }
    }
    ExpectNoSmBlockLeft();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

TEST_F(ChartAxes, TooFewDivisionsAreRefusedBeforeExcelIsCalled) {
    for (const int divisions : {1, 0, -3}) {
        SCOPED_TRACE(divisions);
        Log().Clear();
        XL_axis_t rec = Untouched(title_);
        rec.divisions = divisions;
        rec.minimum = 0;
        rec.maximum = 100;
        // Divisions at or below 1 leave no positive divisor in (max - min) / (divisions - 1). The
        // entry returns 0 before any Excel call and writes nothing into the record.
        EXPECT_EQ(SetAxisEntry(1, &rec, 0x001D), 0);
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(rec.divisions, divisions);
        EXPECT_EQ(rec.tick_marks, -7);
    }
    // Nothing was put, so axis 1 keeps the major unit it had.
    EXPECT_EQ(Axis(1).major_unit, 10);
    EXPECT_NE(HostLog().find("SHEETLNK: XL_set_axis: 1 divisions give no major unit; nothing changed\n"),
              std::string::npos)
        << HostLog();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartAxes, AnAxisOfAChartThatIsNotFoundLeavesTheRecord) {
    XL_axis_t rec = Untouched(title_);
    // Id 5 finds no chart here. The entry returns 0 and reads nothing back, not even the title.
    EXPECT_EQ(SetAxisEntry(1, &rec, 0, 5), 0);
    EXPECT_EQ(rec.tick_marks, -7);
    EXPECT_EQ(rec.title, title_);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ChartAxes, ThePlotAreaReadsBackTruncatedTowardZero) {
    chart_->plot_left = 12.75;
    chart_->plot_top = -3.5;
    chart_->plot_width = 300.9;
    chart_->plot_height = 200;
    int rect[4] = {-1, -1, -1, -1};
    // Mask 0 reads all four as ints truncated toward zero: 12.75 gives 12, -3.5 gives -3, 300.9
    // gives 300. Each field fetches PlotArea again, hence four fetches.
    EXPECT_EQ(Entry<SetPlotArea>(3, 3)(ctx_, 4, rect, 0), 1);
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{12, -3, 300, 200}));
    EXPECT_EQ(Log().Count(L"PlotArea", L"Chart"), 4u);
}

TEST_F(ChartAxes, ThePlotAreaPutsTheSetFieldsInOrder) {
    int rect[4] = {20, -1, 250, -1};
    // Mask 0x5 sets bits 0 and 2, the left and the width. The top and the height are read back.
    // Fields go left, top, width, height, each through a fresh PlotArea get.
    EXPECT_EQ(Entry<SetPlotArea>(3, 3)(ctx_, 4, rect, 0x5), 1);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.Sheets get()", L"Sheets.Count get()", L"Sheets.Item get(VT_I4 4)",
                           L"Chart.PlotArea get()", L"PlotArea.Left put(VT_R8 20)",
                           L"Chart.PlotArea get()", L"PlotArea.Top get()",
                           L"Chart.PlotArea get()", L"PlotArea.Width put(VT_R8 250)",
                           L"Chart.PlotArea get()", L"PlotArea.Height get()",
                       }));
    EXPECT_EQ(chart_->plot_left, 20);
    EXPECT_EQ(chart_->plot_width, 250);
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{20, 10, 250, 200}));
    int unchanged[4] = {1, 2, 3, 4};
    // With no chart, the entry returns 0 and leaves every field of the rectangle as it was.
    EXPECT_EQ(Entry<SetPlotArea>(3, 3)(ctx_, 5, unchanged, 0), 0);
    EXPECT_EQ(std::vector<int>(unchanged, unchanged + 4), (std::vector<int>{1, 2, 3, 4}));
}
