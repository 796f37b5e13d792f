// The stand-in Excel's members for cell formulas, arrays, comments and
// number formats, held to Excel's documented behaviour.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "excel_world.h"
#include "platform/dispatch_call.h"
#include "standin/excel/call_log.h"
#include "standin/excel/excel_standin.h"

// Its program's files are compiled as one unit: this file's names stay in
// a namespace of their own.
namespace cell_members_test {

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

// Range.FormulaArray takes at most 255 characters.
TEST(StandinCellMembers, ArrayFormulasLongerThan255CharactersAreRefused) {
    World w;
    std::wstring longest = L"=11";
    while (longest.size() < 255) longest += L"+1";
    ASSERT_EQ(longest.size(), 255u);
    EXPECT_EQ(FailureOf([&] { Put(w.Range(L"A1:B2").get(), kFormulaArray, longest.c_str()); }), S_OK);
    EXPECT_EQ(w.sheet1.At(2, 2).formula, longest);
    const std::wstring longer = longest + L"1";
    EXPECT_EQ(FailureOf([&] { Put(w.Range(L"D1:D2").get(), kFormulaArray, longer.c_str()); }),
              static_cast<HRESULT>(0x800A03EC));
    EXPECT_EQ(w.sheet1.Find(1, 4), nullptr);
}

// The fill's colour index and pattern are linked: no pattern clears the
// colour, no colour clears the pattern, a colour on an unfilled cell fills it
// solid.
TEST(StandinCellMembers, TheInteriorsColorIndexAndPatternAreLinked) {
    World w;
    constexpr DISPID kInterior = 0x81, kColorIndex = 0x61, kPattern = 0x5f;
    constexpr long kNone = -4142, kSolid = 1, kGray50 = -4125;
    Dispatch interior = platform::GetDispatch(w.Range(L"A1").get(), kInterior);
    auto read = [&] {
        return std::pair<long, long>{Get(interior.get(), kColorIndex).as_long(), Get(interior.get(), kPattern).as_long()};
    };
    using State = std::pair<long, long>;
    EXPECT_EQ(read(), (State{kNone, kNone}));
    Put(interior.get(), kColorIndex, 3);
    EXPECT_EQ(read(), (State{3, kSolid}));
    Put(interior.get(), kPattern, kGray50);
    EXPECT_EQ(read(), (State{3, kGray50}));
    Put(interior.get(), kColorIndex, 6);
    EXPECT_EQ(read(), (State{6, kGray50}));
    Put(interior.get(), kPattern, kNone);
    EXPECT_EQ(read(), (State{kNone, kNone}));
    Put(interior.get(), kColorIndex, 4);
    Put(interior.get(), kColorIndex, kNone);
    EXPECT_EQ(read(), (State{kNone, kNone}));
    // Excel's palette has 56 colours.
    EXPECT_EQ(FailureOf([&] { Put(interior.get(), kColorIndex, 57); }), static_cast<HRESULT>(0x800A03EC));
    EXPECT_EQ(FailureOf([&] { Put(interior.get(), kColorIndex, 0); }), static_cast<HRESULT>(0x800A03EC));
}

// Locked cannot change while the sheet's contents are protected.
TEST(StandinCellMembers, LockedIsRefusedOnAProtectedSheet) {
    World w;
    constexpr DISPID kLocked = 0x10d;
    Dispatch cell = w.Range(L"B2");
    w.sheet1.protect_contents = true;
    for (const bool user_interface_only : {false, true}) {
        w.sheet1.protection_mode = user_interface_only;
        EXPECT_EQ(FailureOf([&] { Put(cell.get(), kLocked, false); }), static_cast<HRESULT>(0x800A03EC));
        EXPECT_TRUE(w.sheet1.At(2, 2).format.locked);
    }
    w.sheet1.protect_contents = false;
    w.sheet1.protection_mode = false;
    EXPECT_EQ(FailureOf([&] { Put(cell.get(), kLocked, false); }), S_OK);
    EXPECT_FALSE(w.sheet1.At(2, 2).format.locked);
}

// The log tells a null BSTR from an empty one.
TEST(StandinCellMembers, TheCallLogTellsANullTextFromAnEmptyText) {
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = nullptr;
    EXPECT_EQ(excel_standin::DescribeArg(text).ToString(), L"VT_BSTR null");
    platform::Bstr empty(L"");
    text.bstrVal = empty.get();
    EXPECT_EQ(excel_standin::DescribeArg(text).ToString(), L"VT_BSTR \"\"");
    platform::Bstr quoted(L"null");
    text.bstrVal = quoted.get();
    EXPECT_EQ(excel_standin::DescribeArg(text).ToString(), L"VT_BSTR \"null\"");
}

// International follows the user's regional settings for what Excel takes
// from them; under English (United States) settings that is Excel's English.
TEST(StandinCellMembers, InternationalFollowsTheUsersRegionalSettings) {
    World w;
    constexpr DISPID kInternational = 0x16a;
    auto intl = [&](int index) { return Get(w.app.get(), kInternational, index); };
    wchar_t decimal[8] = {}, date[8] = {};
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8), 0);
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDATE, date, 8), 0);
    EXPECT_EQ(intl(3).as_bstr().view(), decimal);
    EXPECT_EQ(intl(17).as_bstr().view(), date);
    EXPECT_EQ(intl(26).as_bstr().view(), L"General");
    EXPECT_EQ(intl(19).as_bstr().view(), L"y");
    switch (PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID()))) {
        case LANG_GERMAN:
            EXPECT_EQ(intl(3).as_bstr().view(), L",");
            EXPECT_EQ(intl(4).as_bstr().view(), L".");
            EXPECT_EQ(intl(32).as_long(), 1);
            break;
        case LANG_JAPANESE:
            EXPECT_EQ(intl(3).as_bstr().view(), L".");
            EXPECT_EQ(intl(32).as_long(), 2);
            break;
        default:
            EXPECT_EQ(intl(3).as_bstr().view(), L".");
            EXPECT_EQ(intl(4).as_bstr().view(), L",");
            EXPECT_EQ(intl(17).as_bstr().view(), L"/");
            EXPECT_EQ(intl(25).as_bstr().view(), L"$");
            EXPECT_EQ(intl(32).as_long(), 0);
            break;
    }
}

}  // namespace cell_members_test
