// The stand-in Excel's column widths and row heights, AutoFit, the clipboard
// of Copy and PasteSpecial, and the confirmation before a sheet is deleted.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "excel_world.h"
#include "platform/dispatch_call.h"
#include "standin/excel/excel_standin.h"

// Its program's files are compiled as one unit: this file's names stay in
// a namespace of their own.
namespace sheet_layout_test {

using excel_standin::CellValue;
using platform::Call;
using platform::ComError;
using platform::Dispatch;
using platform::Get;
using platform::GetDispatch;
using platform::Put;
using platform::Variant;

namespace {

struct World : testing_excel::ExcelWorld {
    Dispatch Sheet() { return GetDispatch(app.get(), 0x133); }
    Dispatch Range(const wchar_t* address) { return GetDispatch(Sheet().get(), 0xc5, address); }
    Dispatch Line(DISPID columns_or_rows, long index) {
        return GetDispatch(GetDispatch(Sheet().get(), columns_or_rows).get(), 0xaa, index);
    }
};

// The HRESULT a call fails with; 0 when it succeeds.
unsigned ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ComError& error) {
        return static_cast<unsigned>(error.Error());
    }
    return 0;
}

}  // namespace

TEST(StandinSheetLayout, WidthsAreInCharactersAndPointsAsExcelKeepsThem) {
    World w;
    const struct {
        double column_width, points;
    } cases[] = {{8.43, 48.0}, {13.0, 72.0}, {10.5, 59.25}, {0.0, 0.0}, {0.5, 4.5}};
    for (const auto& c : cases) {
        Put(w.Line(0xf1, 2).get(), 0xf2, c.column_width);
        EXPECT_EQ(Get(w.Line(0xf1, 2).get(), 0xf2).as_double(), c.column_width);
        EXPECT_EQ(Get(w.Line(0xf1, 2).get(), 0x7a).as_double(), c.points) << c.column_width;
    }
    EXPECT_EQ(Get(w.Range(L"A1:C1").get(), 0x7a).as_double(), 48.0 + 4.5 + 48.0);
    Put(w.Line(0x102, 3).get(), 0x110, 30.0);
    EXPECT_EQ(Get(w.Range(L"A2:A4").get(), 0x7b).as_double(), 12.75 + 30.0 + 12.75);
}

TEST(StandinSheetLayout, AutoFitWorksOnColumnsAndRowsOnly) {
    World w;
    w.sheet1.Set(3, 2, CellValue::Text(L"twelve chars"));
    Call(w.Line(0xf1, 2).get(), 0xed);
    EXPECT_EQ(w.sheet1.column_widths.at(2), 12.0);
    // A block that is neither columns nor rows is refused, as Excel refuses it.
    EXPECT_EQ(ErrorOf([&] { Call(w.Range(L"B2:C3").get(), 0xed); }), 0x800A03ECu);
    Call(GetDispatch(w.Range(L"A3:B3").get(), 0xf1).get(), 0xed);  // Range(...).Columns.AutoFit
    EXPECT_EQ(w.sheet1.column_widths.count(1), 0u);                // no content: standard width
}

TEST(StandinSheetLayout, DeletingAColumnMovesTheWidthsBehindIt) {
    World w;
    w.sheet1.column_widths = {{2, 5.0}, {4, 20.0}};
    w.sheet1.Set(1, 4, CellValue::Number(4));
    Call(w.Line(0xf1, 2).get(), 0x75);
    EXPECT_EQ(w.sheet1.column_widths, (std::map<long, double>{{3, 20.0}}));
    EXPECT_EQ(w.sheet1.ValueAt(1, 3), CellValue::Number(4));
}

TEST(StandinSheetLayout, PasteSpecialPastesTheCopiedBlockAndNeedsOne) {
    World w;
    EXPECT_EQ(ErrorOf([&] { Call(w.Range(L"D1").get(), 0x788); }), 0x800A03ECu);  // nothing copied yet
    w.sheet1.Set(1, 1, CellValue::Number(2));
    w.sheet1.SetFormula(2, 1, L"=A1+$A$1");
    w.sheet1.Set(3, 4, CellValue::Number(9));
    Call(w.Range(L"A1:A2").get(), 0x227);
    // Values only, skipping blanks, transposed onto row 3.
    Variant values(-4163L), none(-4142L);
    Call(w.Range(L"C3").get(), 0x788, values, none, true, true);
    EXPECT_EQ(w.sheet1.ValueAt(3, 3), CellValue::Number(2));
    EXPECT_EQ(w.sheet1.ValueAt(3, 4), CellValue::Number(4));
    EXPECT_TRUE(w.sheet1.At(3, 4).formula.empty());
    // All: formulas move their relative references.
    Call(w.Range(L"F5").get(), 0x788);
    EXPECT_EQ(w.sheet1.At(6, 6).formula, L"=F5+$A$1");
    EXPECT_EQ(w.sheet1.ValueAt(6, 6), CellValue::Number(4));
    // Arithmetic operations are not modelled and refused.
    EXPECT_EQ(ErrorOf([&] { Call(w.Range(L"H1").get(), 0x788, Variant(-4104L), Variant(2L)); }), 0x800A03ECu);
}

TEST(StandinSheetLayout, ASheetIsDeletedWithoutAskingOnlyWhenAlertsAreOff) {
    World w;
    Dispatch sheets = GetDispatch(GetDispatch(w.app.get(), 0x134).get(), 0x1e5);  // ActiveWorkbook.Sheets
    Dispatch second = GetDispatch(sheets.get(), 0xaa, 2L);
    // Alerts on: Excel asks; the stand-in's user cancels, and the sheet stays.
    EXPECT_FALSE(Call(second.get(), 0x75).as_bool());
    EXPECT_EQ(w.book->sheets.size(), 3u);
    EXPECT_EQ(w.excel.Excel().alerts_shown.size(), 1u);
    w.excel.Excel().alert_answer = true;
    EXPECT_TRUE(Call(second.get(), 0x75).as_bool());
    EXPECT_EQ(w.book->sheets.size(), 2u);
    Put(w.app.get(), 0x157, false);
    Dispatch third = GetDispatch(sheets.get(), 0xaa, 2L);
    EXPECT_TRUE(Call(third.get(), 0x75).as_bool());
    EXPECT_EQ(w.book->sheets.size(), 1u);
    EXPECT_EQ(w.excel.Excel().alerts_shown.size(), 2u);
}

TEST(StandinSheetLayout, CalculateEvaluatesTheFormulasOfTheRange) {
    World w;
    w.sheet1.Set(1, 1, CellValue::Number(3));
    w.sheet1.SetFormula(1, 2, L"=A1*2");
    Call(w.Range(L"B1").get(), 0x117);
    EXPECT_EQ(w.sheet1.Find(1, 2)->value, CellValue::Number(6));
}

TEST(StandinSheetLayout, FromVersion12TheGridReachesXFD1048576) {
    World w;
    w.excel.Excel().version = L"12.0";
    Dispatch first = w.Line(0xf1, 1);
    EXPECT_EQ(Get(first.get(), 0xec, false, false).as_bstr().ToAnsi(), "A:A");
    Dispatch last = w.Line(0xf1, 16384);
    EXPECT_EQ(Get(last.get(), 0xec, false, false).as_bstr().ToAnsi(), "XFD:XFD");
    Dispatch cell = w.Range(L"XFD1048576");
    EXPECT_EQ(Get(cell.get(), 0x101).as_long(), 1048576);
    w.excel.Excel().version = L"11.0";
    EXPECT_EQ(ErrorOf([&] { w.Line(0xf1, 257); }), 0x800A03ECu);
    EXPECT_EQ(ErrorOf([&] { w.Range(L"A65537"); }), 0x800A03ECu);
}

}  // namespace sheet_layout_test
