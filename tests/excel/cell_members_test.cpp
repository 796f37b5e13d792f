// The stand-in Excel's members for cell formulas, arrays, comments and
// number formats, held to Excel's documented behaviour.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "excel_world.h"
#include "platform/dispatch_call.h"
#include "standin/excel/excel_standin.h"

using excel_standin::CellValue;
using excel_standin::Rect;
using platform::ComError;
using platform::Dispatch;
using platform::Get;
using platform::Put;

namespace {

struct World : testing_excel::ExcelWorld {
    Dispatch Range(const wchar_t* address) { return platform::GetDispatch(app.get(), 0xc5, address); }
};

constexpr DISPID kFormulaArray = 0x24a;
constexpr DISPID kNumberFormat = 0xc1;
constexpr DISPID kNumberFormatLocal = 0x449;

HRESULT FailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ComError& error) {
        return error.Error();
    }
    return S_OK;
}

}  // namespace

// Excel refuses to change part of an array; an array that lies wholly inside
// the block may be replaced.
TEST(StandinCellMembers, ArrayFormulasRefuseBlocksThatCutThroughAnotherArray) {
    World w;
    Put(w.Range(L"B2:C3").get(), kFormulaArray, L"=1+2");
    EXPECT_EQ(w.sheet1.At(3, 3).array, (Rect{2, 2, 3, 3}));
    struct Case {
        const wchar_t* block;
        DISPID member;
        bool refused;
    };
    const Case cases[] = {
        {L"A1:B2", kFormulaArray, true},
        {L"C3:D4", kFormulaArray, true},
        {L"B2", 0x105, true},   // Formula
        {L"C2", 0x6, true},     // Value
        {L"A1:D4", kFormulaArray, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.block)));
        const HRESULT hr = FailureOf([&] { Put(w.Range(c.block).get(), c.member, L"=4"); });
        EXPECT_EQ(hr, c.refused ? static_cast<HRESULT>(0x800A03EC) : S_OK);
    }
    EXPECT_EQ(w.sheet1.At(2, 2).array, (Rect{1, 1, 4, 4}));
    // Cells.Item(row, column) = value is a put of the cell's value.
    Put(w.Range(L"E5:F5").get(), kFormulaArray, L"=7");
    Dispatch cells = platform::GetDispatch(w.Range(L"A1").get(), 0xee);
    EXPECT_EQ(FailureOf([&] { Put(cells.get(), 0xaa, 5, 6, 1.0); }), static_cast<HRESULT>(0x800A03EC));
    // A one-cell array is a whole array of its own.
    Put(w.Range(L"H8").get(), kFormulaArray, L"=7");
    Put(cells.get(), 0xaa, 8, 8, 1.0);
    EXPECT_EQ(w.sheet1.ValueAt(8, 8), CellValue::Number(1));
}

TEST(StandinCellMembers, NumberFormatLocalUsesTheInternationalSeparatorsAndGeneralName) {
    World w;
    Dispatch cell = w.Range(L"A1");
    // English (United States): the same text both ways.
    Put(cell.get(), kNumberFormatLocal, L"#,##0.00");
    EXPECT_EQ(Get(cell.get(), kNumberFormat).as_bstr().view(), L"#,##0.00");
    w.excel.Excel().SetInternational(3, CellValue::Text(L","));
    w.excel.Excel().SetInternational(4, CellValue::Text(L"."));
    w.excel.Excel().SetInternational(26, CellValue::Text(L"Standard"));
    EXPECT_EQ(Get(cell.get(), kNumberFormatLocal).as_bstr().view(), L"#.##0,00");
    Put(cell.get(), kNumberFormatLocal, L"0,000\" m.\"");
    EXPECT_EQ(w.sheet1.At(1, 1).format.number_format, L"0.000\" m.\"");
    Put(cell.get(), kNumberFormat, L"General");
    EXPECT_EQ(Get(cell.get(), kNumberFormatLocal).as_bstr().view(), L"Standard");
    Put(cell.get(), kNumberFormatLocal, L"Standard");
    EXPECT_EQ(w.sheet1.At(1, 1).format.number_format, L"General");
}

TEST(StandinCellMembers, AnInjectedAnswerReplacesTheNthResultAndKeepsANullString) {
    World w;
    w.sheet1.Set(1, 1, CellValue::Text(L"shown"));
    VARIANT null_string;
    null_string.vt = VT_BSTR;
    null_string.bstrVal = nullptr;
    w.excel.Log().AnswerCall(L"Text", 2, null_string, L"Range");
    Dispatch cell = w.Range(L"A1");
    EXPECT_EQ(Get(cell.get(), 0x8a).as_bstr().view(), L"shown");
    const platform::Variant second = Get(cell.get(), 0x8a);
    EXPECT_EQ(second.vt, VT_BSTR);
    EXPECT_EQ(second.bstrVal, nullptr);
    EXPECT_EQ(Get(cell.get(), 0x8a).as_bstr().view(), L"shown");
}
