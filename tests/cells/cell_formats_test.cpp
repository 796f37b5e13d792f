// Cell formats through interface 7: XL_set_cell_format (put on a block or
// read back from its top-left cell, by mask bit) and XL_ask_default_cell_format,
// against the stand-in Excel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/host_records.h"
#include "standin/excel/number_format_local.h"
#include "support/open_session.h"

// Its program's files are compiled as one unit: this file's names stay in
// a namespace of their own.
namespace cell_formats_test {

using excel_standin::BorderFormat;
using excel_standin::CellFormat;
using testing_host::OpenSession;

namespace {

using SetCellFormat = void (*)(XLContext*, SPRD_area_t, XL_cell_format_t*, int);
using AskDefaultCellFormat = void (*)(XLContext*, XL_default_cell_format_t*);

// Every attribute bit.
constexpr int kAllBits = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x400 | 0x800 | 0x1000 |
                         0x2000 | 0x4000;
// Bits that select nothing.
constexpr int kUnusedBits = static_cast<int>(0x200u | 0xFFFF8000u);
// A caller's value that no read gives back.
constexpr std::int32_t kUntouched = -5;

#ifdef SHEETLNK_LEGACY
constexpr char kCellTag[] = "SPRDCell";
#else
constexpr char kCellTag[] = ".\\\\SPRDCell";
#endif

std::array<std::int32_t, 26> Fields(const XL_cell_format_t& format) {
    std::array<std::int32_t, 26> fields{};
    static_assert(sizeof(fields) == sizeof(format));
    std::memcpy(fields.data(), &format, sizeof(format));
    return fields;
}

XL_cell_format_t Untouched() {
    XL_cell_format_t format;
    std::array<std::int32_t, 26> fields;
    fields.fill(kUntouched);
    std::memcpy(&format, fields.data(), sizeof(format));
    return format;
}

// A format every field of which the read-back tells apart from the defaults.
CellFormat DistinctFormat() {
    CellFormat f;
    f.number_format = L"0.000";
    f.font_name = L"Times New Roman";
    f.font_size = 11.5;  // read back through VT_I4: 12 points
    f.bold = f.italic = true;
    f.font_color_index = 3;
    f.interior_color_index = 5;
    f.horizontal_alignment = -4108;  // xlCenter
    f.vertical_alignment = -4160;    // xlTop
    f.locked = true;
    f.wrap_text = true;
    f.underline = -4119;  // xlUnderlineStyleDouble
    f.strikethrough = true;
    f.orientation = -4171;  // xlUpward
    f.pattern = -4125;      // xlPatternGray50
    f.borders[8] = {-4115, 2, 6};   // top: xlDash, colour index 6
    f.borders[7] = {-4118, 2, 1};   // left: xlDot, colour index 1
    f.borders[10] = {4, 2, 10};     // right: xlDashDot, colour index 10
    return f;
}

// What the host reads from DistinctFormat (fields 0 to 23), fields 24 and 25 untouched.
constexpr std::array<std::int32_t, 26> kDistinctFields = {
    2,  // font: Times New Roman
    3,  // size: 12 points
    4,  // style: bold and italic
    4,  // text colour: index 3
    8,  // fill colour: index 5
    3,  // h_align: centre
    1,  // locked: the sheet is not protected
    2,  // wrap
    2,  // underline: double counts as underlined
    2, 3,  // number format 0.000
    2,  // strikethrough
    3,  // orientation: upward
    8,  // pattern colour: the interior's colour
    3,  // pattern: 50% grey
    7, 2,  // top: index 6, dash
    0, 1,  // left: index 1, dot
    5, 4,  // right: index 10, dash-dot
    0, 0,  // bottom: automatic, none
    1,  // v_align: top
    kUntouched, kUntouched,
};

// A record that puts a different value for every attribute.
XL_cell_format_t PutEverything() {
    XL_cell_format_t f = Untouched();
    f.font = 6;           // Century Schoolbook
    f.size = 5;           // 18 points
    f.style = 4;          // bold italic
    f.text_color = 2;     // index 1
    f.fill_color = 3;     // index 3, then replaced by the pattern colour
    f.h_align = 5;        // xlCenterAcrossSelection
    f.locked = 2;
    f.wrap = 2;
    f.underline = 2;
    f.number_format = 5;  // #,##0.00
    f.digits = 2;
    f.strikethrough = 2;
    f.orientation = 4;    // xlDownward
    f.pattern_color = 5;  // index 5
    f.pattern = 3;        // xlPatternGray50
    f.border_top_color = 9, f.border_top_style = 3;
    f.border_left_color = 12, f.border_left_style = 1;
    f.border_right_color = 15, f.border_right_style = 4;
    f.border_bottom_color = 1, f.border_bottom_style = 0;
    f.v_align = 2;        // xlBottom
    return f;
}

CellFormat PutEverythingInExcel() {
    CellFormat f;
    f.number_format = L"#,##0.00";
    f.font_name = L"Century Schoolbook";
    f.font_size = 18;
    f.bold = f.italic = true;
    f.font_color_index = 1;
    f.interior_color_index = 5;
    f.horizontal_alignment = 7;
    f.vertical_alignment = -4107;
    f.locked = true;
    f.wrap_text = true;
    f.underline = 2;
    f.strikethrough = true;
    f.orientation = -4170;
    f.pattern = -4125;
    f.borders[8] = {5, 2, 13};
    f.borders[7] = {-4118, 2, 9};
    f.borders[10] = {4, 2, 7};
    f.borders[9] = {1, 2, 2};
    return f;
}

class CellFormats : public OpenSession {
protected:
    void SetFormat(SPRD_area_t area, XL_cell_format_t* format, int mask) {
        Entry<SetCellFormat>(7, 1)(ctx_, area, format, mask);
    }
    static SPRD_area_t Area(std::uint16_t row1, std::uint16_t row2, std::uint16_t col1, std::uint16_t col2) {
        return SPRD_area_t{row1, row2, col1, col2, 0x1E};
    }
    std::map<std::pair<long, long>, CellFormat> Formats() const {
        std::map<std::pair<long, long>, CellFormat> formats;
        for (const auto& [key, cell] : ActiveSheet().cells) formats[key] = cell.format;
        return formats;
    }
    // The calls of the entry's steps: from the top-left cell's range on,
    // without the number-format helper's reads of the application.
    std::vector<std::wstring> StepCalls() const {
        const std::vector<std::wstring> all = Calls();
        std::vector<std::wstring> steps;
        bool started = false;
        for (const std::wstring& line : all) {
            if (!started) {
                started = line == L"Worksheet.Range get(VT_DISPATCH object, VT_DISPATCH object)";
                continue;
            }
            if (line.starts_with(L"Application.") || line == L"Workbook.Application get()") continue;
            steps.push_back(line);
        }
        return steps;
    }
};

}  // namespace

TEST_F(CellFormats, AMaskWithoutAttributeBitsReadsEveryFieldFromTheTopLeftCellAndChangesNothing) {
    for (const int mask : {0, kUnusedBits}) {
        SCOPED_TRACE(mask);
        ActiveSheet().cells.clear();
        ActiveSheet().At(2, 2).format = DistinctFormat();
        ActiveSheet().At(3, 3).format.bold = false;
        ActiveSheet().At(2, 3).format.font_name = L"Courier";
        const auto before = Formats();
        Log().Clear();
        XL_cell_format_t format = Untouched();
        SetFormat(Area(2, 3, 1, 2), &format, mask);
        EXPECT_EQ(Fields(format), kDistinctFields);
        EXPECT_EQ(Formats(), before);
        for (const auto& call : Log().Calls()) EXPECT_NE(call.kind, excel_standin::CallKind::Put) << call.ToString();
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CellFormats, ReadingBackGoesStepByStepThroughTheTopLeftCell) {
    ActiveSheet().At(1, 1).format = DistinctFormat();
    XL_cell_format_t format = Untouched();
    SetFormat(Area(1, 2, 0, 1), &format, 0);
    const std::vector<std::wstring> calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), L"Workbook.ActiveSheet get()");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), L"Range.Item get(VT_I4 1, VT_I4 1)"), 1);
    EXPECT_EQ(StepCalls(), (std::vector<std::wstring>{
                               L"Range.NumberFormatLocal get()",
                               L"Range.Font get()",
                               L"Font.Name get()",
                               L"Font.Size get()",
                               L"Font.Bold get()",
                               L"Font.Italic get()",
                               L"Font.ColorIndex get()",
                               L"Range.Interior get()",
                               L"Interior.ColorIndex get()",
                               L"Range.HorizontalAlignment get()",
                               L"Range.VerticalAlignment get()",
                               L"Worksheet.ProtectContents get()",
                               L"Range.WrapText get()",
                               L"Font.Underline get()",
                               L"Font.Strikethrough get()",
                               L"Range.Orientation get()",
                               L"Interior.ColorIndex get()",
                               L"Interior.Pattern get()",
                               L"Range.Borders get()",
                               L"Borders.Item get(VT_I4 8)",
                               L"Border.ColorIndex get()",
                               L"Borders.Item get(VT_I4 7)",
                               L"Border.ColorIndex get()",
                               L"Borders.Item get(VT_I4 10)",
                               L"Border.ColorIndex get()",
                               L"Borders.Item get(VT_I4 9)",
                               L"Border.ColorIndex get()",
                               L"Border.LineStyle get()",
                               L"Border.LineStyle get()",
                               L"Border.LineStyle get()",
                               L"Border.LineStyle get()",
                           }));
}

TEST_F(CellFormats, EveryBitSetPutsEveryAttributeOnEveryCellOfTheBlockInStepOrder) {
    XL_cell_format_t format = PutEverything();
    SetFormat(Area(2, 3, 1, 2), &format, kAllBits);
    EXPECT_EQ(Fields(format), Fields(PutEverything()));
    // The format text in the user's conventions, as Application.International gives them.
    const std::wstring local_format =
        excel_standin::LocalNumberFormat(World().excel.Excel(), PutEverythingInExcel().number_format);
    for (long row = 2; row <= 3; ++row) {
        for (long col = 2; col <= 3; ++col) {
            EXPECT_EQ(ActiveSheet().At(row, col).format, PutEverythingInExcel()) << row << "," << col;
        }
    }
    EXPECT_EQ(ActiveSheet().Find(1, 1), nullptr);
    EXPECT_EQ(ActiveSheet().Find(4, 4), nullptr);
    EXPECT_EQ(StepCalls(), (std::vector<std::wstring>{
                               L"Range.NumberFormatLocal put(VT_BSTR \"" + local_format + L"\")",
                               L"Range.Font get()",
                               L"Font.Name put(VT_BSTR \"Century Schoolbook\")",
                               L"Font.Size put(VT_I4 18)",
                               L"Font.Bold put(VT_BOOL true)",
                               L"Font.Italic put(VT_BOOL true)",
                               L"Font.ColorIndex put(VT_I4 1)",
                               L"Range.Interior get()",
                               L"Interior.ColorIndex put(VT_I4 3)",
                               L"Range.HorizontalAlignment put(VT_I4 7)",
                               L"Range.VerticalAlignment put(VT_I4 -4107)",
                               L"Range.Locked put(VT_BOOL true)",
                               L"Range.WrapText put(VT_BOOL true)",
                               L"Font.Underline put(VT_I4 2)",
                               L"Font.Strikethrough put(VT_BOOL true)",
                               L"Range.Orientation put(VT_I4 -4170)",
                               L"Interior.ColorIndex put(VT_I4 5)",
                               L"Interior.Pattern put(VT_I4 -4125)",
                               L"Range.Borders get()",
                               L"Borders.Item get(VT_I4 8)",
                               L"Border.ColorIndex put(VT_I4 13)",
                               L"Borders.Item get(VT_I4 7)",
                               L"Border.ColorIndex put(VT_I4 9)",
                               L"Borders.Item get(VT_I4 10)",
                               L"Border.ColorIndex put(VT_I4 7)",
                               L"Borders.Item get(VT_I4 9)",
                               L"Border.ColorIndex put(VT_I4 2)",
                               L"Border.LineStyle put(VT_I4 5)",
                               L"Border.LineStyle put(VT_I4 -4118)",
                               L"Border.LineStyle put(VT_I4 4)",
                               L"Border.LineStyle put(VT_I4 1)",
                           }));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CellFormats, ARefusedNumberFormatIsReportedOnceAndTheOtherStepsStillRun) {
    Log().FailCall(L"NumberFormatLocal", 1, E_FAIL, L"Unable to set the NumberFormatLocal property of the Range class");
    XL_cell_format_t format = PutEverything();
    SetFormat(Area(1, 1, 0, 0), &format, kAllBits);
    CellFormat expected = PutEverythingInExcel();
    expected.number_format = L"General";
    EXPECT_EQ(ActiveSheet().At(1, 1).format, expected);
    EXPECT_EQ(format.number_format, 5);
    EXPECT_EQ(format.digits, 2);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Unable to set the NumberFormatLocal property of the Range class");
    EXPECT_TRUE(std::regex_match(HostLog(), std::regex(std::string("SHEETLNK: caught com error 80004005 at ") +
                                                       kCellTag + ":[0-9]+\n")))
        << HostLog();
}

TEST_F(CellFormats, AFailedStepEndsTheEntryWithoutRollingBack) {
    Log().FailCall(L"HorizontalAlignment", 1, E_FAIL, L"alignment refused");
    XL_cell_format_t format = PutEverything();
    SetFormat(Area(1, 1, 0, 0), &format, kAllBits);
    const CellFormat& cell = ActiveSheet().At(1, 1).format;
    EXPECT_EQ(cell.interior_color_index, 3);  // step 5 stays put
    EXPECT_FALSE(cell.wrap_text);             // step 9 never ran
    EXPECT_EQ(Boxes().size(), 1u);
    // A read that fails leaves the later fields as the caller set them.
    Log().FailCall(L"Orientation", 1, E_FAIL, L"orientation lost");
    ActiveSheet().At(2, 1).format = DistinctFormat();
    format = Untouched();
    SetFormat(Area(2, 2, 0, 0), &format, 0);
    EXPECT_EQ(format.strikethrough, 2);
    EXPECT_EQ(format.orientation, kUntouched);
    EXPECT_EQ(format.pattern, kUntouched);
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(CellFormats, OddRulesOfSingleSteps) {
    // Font 0 with its bit set: the name is neither put nor read.
    ActiveSheet().At(1, 1).format.font_name = L"Symbol";
    XL_cell_format_t format = Untouched();
    format.font = 0;
    SetFormat(Area(1, 1, 0, 0), &format, 0x1);
    EXPECT_EQ(format.font, 0);
    EXPECT_EQ(Log().Count(L"Name", L"Font"), 0u);
    EXPECT_EQ(ActiveSheet().At(1, 1).format.font_name, L"Symbol");

    // The plain style puts nothing; bold on an italic cell keeps it italic.
    ActiveSheet().At(2, 1).format.bold = true;
    ActiveSheet().At(3, 1).format.italic = true;
    format = Untouched();
    format.style = 1;
    SetFormat(Area(2, 2, 0, 0), &format, 0x4);
    format.style = 2;
    SetFormat(Area(3, 3, 0, 0), &format, 0x4);
    EXPECT_TRUE(ActiveSheet().At(2, 1).format.bold);
    EXPECT_TRUE(ActiveSheet().At(3, 1).format.bold);
    EXPECT_TRUE(ActiveSheet().At(3, 1).format.italic);

    // Colours and pattern both set: the interior keeps the pattern colour.
    format = PutEverything();
    SetFormat(Area(4, 4, 0, 0), &format, 0x8 | 0x1000);
    EXPECT_EQ(ActiveSheet().At(4, 1).format.interior_color_index, 5);

    // A font name that cannot be read counts as no name, without a report.
    Log().FailCall(L"Name", 1, E_FAIL, L"no font", L"Font");
    ActiveSheet().At(5, 1).format.font_name = L"Arial";
    format = Untouched();
    SetFormat(Area(5, 5, 0, 0), &format, 0);
    EXPECT_EQ(format.font, 0);
    EXPECT_EQ(format.size, 2);
    EXPECT_TRUE(Boxes().empty());
}

// A solid fill read back and written again stays a fill: the host's solid
// pattern goes out as Excel's solid one, not as "none", which clears the
// colour in Excel.
TEST_F(CellFormats, AFillReadBackAndWrittenAgainStaysFilled) {
    for (const long color_index : {3L, 5L, 6L}) {
        SCOPED_TRACE(color_index);
        auto& cell = ActiveSheet().At(1, 1).format;
        cell.interior_color_index = color_index;
        cell.pattern = 1;  // xlPatternSolid
        XL_cell_format_t format = Untouched();
        SetFormat(Area(1, 1, 0, 0), &format, 0);
        EXPECT_EQ(format.pattern, 1);
        SetFormat(Area(1, 1, 0, 0), &format, 0x8 | 0x1000);
        EXPECT_EQ(ActiveSheet().At(1, 1).format.pattern, 1);
        EXPECT_NE(ActiveSheet().At(1, 1).format.interior_color_index, excel_standin::xlNone);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CellFormats, LockedIsReadFromTheCellOnlyOnAProtectedSheet) {
    struct Case {
        bool protect;
        bool locked;
        std::int32_t expected;
    };
    for (const Case& c : {Case{false, true, 1}, Case{true, true, 2}, Case{true, false, 1}}) {
        SCOPED_TRACE(testing::Message() << "protected " << c.protect << ", locked " << c.locked);
        ActiveSheet().protect_contents = c.protect;
        ActiveSheet().At(1, 1).format.locked = c.locked;
        Log().Clear();
        XL_cell_format_t format = Untouched();
        SetFormat(Area(1, 1, 0, 0), &format, 0);
        EXPECT_EQ(format.locked, c.expected);
        EXPECT_EQ(Log().Count(L"Locked"), c.protect ? 1u : 0u);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CellFormats, TheDefaultFormatHasFixedElementsAndTheTruncatedStandardFontSize) {
    World().excel.Excel().standard_font = L"Times New Roman";
    World().excel.Excel().standard_font_size = 11.5;
    XL_default_cell_format_t defaults;
    std::fill(std::begin(defaults.element), std::end(defaults.element), kUntouched);
    Entry<AskDefaultCellFormat>(7, 0)(ctx_, &defaults);
    const std::array<std::int32_t, 26> expected = {3, 2, 2, 1, 2, 1, 1, 1, 1, 0, 1, 0, 1,
                                                   1, 3, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), std::begin(defaults.element)));
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()",
                           L"Worksheet.Application get()",
                           L"Application.StandardFont get()",
                           L"Application.StandardFontSize get()",
                       }));
    // The same size read back from a cell is rounded: 12 points.
    ActiveSheet().At(1, 1).format.font_size = 11.5;
    XL_cell_format_t format = Untouched();
    SetFormat(Area(1, 1, 0, 0), &format, 0);
    EXPECT_EQ(format.size, 3);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CellFormats, AFailedDefaultFontSizeLeavesTheEarlierElementsWritten) {
    Log().FailCall(L"StandardFontSize", 1, E_FAIL, L"no size");
    XL_default_cell_format_t defaults;
    std::fill(std::begin(defaults.element), std::end(defaults.element), kUntouched);
    Entry<AskDefaultCellFormat>(7, 0)(ctx_, &defaults);
    EXPECT_EQ(defaults.element[0], 3);
    EXPECT_EQ(defaults.element[1], 2);
    EXPECT_EQ(defaults.element[2], 3);  // Arial
    EXPECT_EQ(defaults.element[3], 1);
    for (int i = 4; i < 26; ++i) EXPECT_EQ(defaults.element[i], kUntouched) << i;
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"no size");
}

namespace {

struct NumberFormatCase {
    std::int32_t code;
    std::int32_t digits;
    const wchar_t* english;  // the cell's format as Excel keeps it (NumberFormat)
};

}  // namespace

// Under a German Excel (decimal comma, thousands point, General named
// "Standard") the text is built, put, read and classified in one convention.
TEST_F(CellFormats, NumberFormatsAgreeWithAGermanExcelBothWays) {
    auto& excel = World().excel.Excel();
    excel.UseEnglishUnitedStates();
    excel.SetInternational(3, excel_standin::CellValue::Text(L","));
    excel.SetInternational(4, excel_standin::CellValue::Text(L"."));
    excel.SetInternational(25, excel_standin::CellValue::Text(L"\u20ac"));
    excel.SetInternational(26, excel_standin::CellValue::Text(L"Standard"));
    const NumberFormatCase cases[] = {
        {3, 0, L"General"},
        {2, 2, L"0.00"},
        {2, 3, L"0.000"},
        {5, 1, L"#,##0.0"},
        {14, 2, L"0.00%"},
        {1, 2, L"##0.00E+0"},
    };
    std::uint16_t row = 1;
    for (const NumberFormatCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.english)));
        XL_cell_format_t format = Untouched();
        format.number_format = c.code;
        format.digits = c.digits;
        SetFormat(Area(row, row, 0, 0), &format, 0x100);
        EXPECT_EQ(ActiveSheet().At(row, 1).format.number_format, c.english);
        ActiveSheet().At(row + 1, 1).format.number_format = c.english;
        format = Untouched();
        SetFormat(Area(row + 1, row + 1, 0, 0), &format, 0);
        // A percent or thousands format is classified as a fixed one.
        EXPECT_EQ(format.number_format, c.code == 5 || c.code == 14 ? 2 : c.code);
        EXPECT_EQ(format.digits, c.digits);
        row += 2;
    }
    EXPECT_TRUE(Boxes().empty());
}

// The currency (code 4) and short date (code 11) formats of a German Excel:
// the euro between quotes, the decimal comma and thousands point, and the
// date in German letters, day first, with the German date separator.
TEST_F(CellFormats, CurrencyAndShortDateFollowAGermanExcel) {
    auto& excel = World().excel.Excel();
    excel.UseEnglishUnitedStates();
    excel.SetInternational(3, excel_standin::CellValue::Text(L","));
    excel.SetInternational(4, excel_standin::CellValue::Text(L"."));
    excel.SetInternational(17, excel_standin::CellValue::Text(L"."));
    excel.SetInternational(19, excel_standin::CellValue::Text(L"J"));
    excel.SetInternational(20, excel_standin::CellValue::Text(L"M"));
    excel.SetInternational(21, excel_standin::CellValue::Text(L"T"));
    excel.SetInternational(25, excel_standin::CellValue::Text(L"\u20ac"));
    excel.SetInternational(26, excel_standin::CellValue::Text(L"Standard"));
    excel.SetInternational(32, excel_standin::CellValue::Number(1));
    const struct {
        std::int32_t code;
        const wchar_t* local;  // what goes to NumberFormatLocal
    } cases[] = {{4, L"\"\u20ac\"#.##0,00"}, {11, L"TT.MM.JJ"}};
    std::uint16_t row = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Log().Clear();
        XL_cell_format_t format = Untouched();
        format.number_format = c.code;
        format.digits = 5;
        SetFormat(Area(row, row, 0, 0), &format, 0x100);
        EXPECT_EQ(StepCalls().at(0), L"Range.NumberFormatLocal put(VT_BSTR \"" + std::wstring(c.local) + L"\")");
        ++row;
    }
    // The currency format, as Excel keeps it and as it reads back.
    EXPECT_EQ(ActiveSheet().At(1, 1).format.number_format, L"\"\u20ac\"#,##0.00");
    XL_cell_format_t format = Untouched();
    SetFormat(Area(1, 1, 0, 0), &format, 0);
    EXPECT_EQ(format.number_format, 4);
    EXPECT_EQ(format.digits, 2);
    // A currency format the user typed with the euro bare reads back alike.
    ActiveSheet().At(3, 1).format.number_format = L"#,##0.00 \u20ac";
    format = Untouched();
    SetFormat(Area(3, 3, 0, 0), &format, 0);
    EXPECT_EQ(format.number_format, 4);
    EXPECT_EQ(format.digits, 2);
    EXPECT_TRUE(Boxes().empty());
}

// With English (United States) settings the local text is the English one:
// the cells get, and the host reads, what the English property gave.
TEST_F(CellFormats, EnglishSettingsGiveTheFormatsOfTheEnglishProperty) {
    World().excel.Excel().UseEnglishUnitedStates();
    const NumberFormatCase puts[] = {
        {2, 3, L"0.000"},         {2, 0, L"0."},          {1, 2, L"##0.00E+0"}, {5, 2, L"#,##0.00"},
        {14, 1, L"0.0%"},         {4, 7, L"\"$\"#,##0.00"}, {20, 0, L"\"$\"#,##0.00"}, {8, 0, L"dd-mmm-yy"},
        {9, 0, L"dd-mmm"},        {10, 0, L"mmm-yy"},     {11, 0, L"mm/dd/yy"}, {16, 0, L"yy-mm-dd"},
        {17, 0, L"dd.mm.yy"},     {22, 0, L"yyyy-mm-dd"}, {13, 0, L"hh:mm:ss"}, {18, 0, L"hh:mm"},
        {3, 0, L"General"},       {23, 0, L"General"},    {7, 0, L"0"},         {19, 0, L"0/0"},
    };
    std::uint16_t row = 1;
    for (const NumberFormatCase& c : puts) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << ", digits " << c.digits);
        XL_cell_format_t format = Untouched();
        format.number_format = c.code;
        format.digits = c.digits;
        SetFormat(Area(row, row, 0, 0), &format, 0x100);
        EXPECT_EQ(ActiveSheet().At(row, 1).format.number_format, c.english);
        ++row;
    }
    const NumberFormatCase reads[] = {
        {3, 0, L"General"},   {24, 0, L"dd-mmm-yy"}, {2, 3, L"0.000"}, {4, 2, L"$#,##0.00"},
        {1, 2, L"##0.00E+0"}, {2, 1, L"0.0%"},       {2, 0, L"0"},     {2, 0, L"0/0"},
    };
    for (const NumberFormatCase& c : reads) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.english)));
        ActiveSheet().At(row, 1).format.number_format = c.english;
        XL_cell_format_t format = Untouched();
        SetFormat(Area(row, row, 0, 0), &format, 0);
        EXPECT_EQ(format.number_format, c.code);
        EXPECT_EQ(format.digits, c.digits);
        ++row;
    }
    EXPECT_TRUE(Boxes().empty());
}

// A font name the host cannot allocate ends the entry, as a number-format
// text it cannot allocate does: nothing is put as an empty name.
TEST_F(CellFormats, AFontNameTheHostCannotAllocateEndsTheEntry) {
    ActiveSheet().At(1, 1).format.font_name = L"Symbol";
    // The target's Cells is read after the block's address text was made and
    // freed; the next host allocation is the font name's.
    Log().OnNextCall(L"Cells", [] { testing_host::HostHeap::fail_next = true; });
    XL_cell_format_t format = Untouched();
    format.font = 6;
    format.size = 5;
    SetFormat(Area(1, 1, 0, 0), &format, 0x1 | 0x2);
    EXPECT_FALSE(testing_host::HostHeap::fail_next);
    EXPECT_EQ(Log().Count(L"Name", L"Font"), 0u);
    EXPECT_EQ(Log().Count(L"Size", L"Font"), 0u);
    EXPECT_EQ(ActiveSheet().At(1, 1).format.font_name, L"Symbol");
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Unexpected exception");
    EXPECT_TRUE(std::regex_match(HostLog(), std::regex(std::string("SHEETLNK: unexpected C\\+\\+ exception caught at ") +
                                                       kCellTag + ":[0-9]+\n")))
        << HostLog();
}

// Excel refuses Locked on a protected sheet: the entry reports the refusal
// and ends there.
TEST_F(CellFormats, LockedOnAProtectedSheetIsRefusedAndReported) {
    ActiveSheet().protect_contents = true;
    XL_cell_format_t format = PutEverything();
    SetFormat(Area(1, 1, 0, 0), &format, 0x20 | 0x40);
    EXPECT_EQ(Log().Count(L"Locked"), 1u);
    EXPECT_EQ(Log().Count(L"WrapText"), 0u);
    // Excel's own refusal (0x800a03ec) goes to the log without a box.
    const std::regex refusal(std::string("SHEETLNK: caught com error 800a03ec at ") + kCellTag + ":[0-9]+\n");
    EXPECT_TRUE(std::regex_match(HostLog(), refusal)) << HostLog();
    EXPECT_TRUE(Boxes().empty());
    // Unprotected, the same record goes through.
    ActiveSheet().protect_contents = false;
    SetFormat(Area(1, 1, 0, 0), &format, 0x20 | 0x40);
    EXPECT_TRUE(ActiveSheet().At(1, 1).format.locked);
    EXPECT_TRUE(ActiveSheet().At(1, 1).format.wrap_text);
    EXPECT_TRUE(std::regex_match(HostLog(), refusal)) << HostLog();
}

}  // namespace cell_formats_test
