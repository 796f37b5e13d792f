// Writing and reading cell formulas (array members included) and comments
// through interface 7, against the stand-in Excel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "hostapi/host_records.h"
#include "platform/bstr.h"
#include "support/open_session.h"

// Its program's files are compiled as one unit: this file's names stay in
// a namespace of their own.
namespace cell_formulas_test {

using excel_standin::CellValue;
using excel_standin::ExcelErrorCode;
using excel_standin::Rect;
using testing_host::OpenSession;

namespace {

using SetFormula = int (*)(XLContext*, int, int, const char*);
using AskFormula = XL_cell_type (*)(XLContext*, int, int, char**);
using SetComment = int (*)(XLContext*, int, int, int, int, const char*);
using DeleteComment = int (*)(XLContext*, int, int, int);
using AskComment = XL_cell_type (*)(XLContext*, int, int, int, int, char**);

char kUntouchedText[] = "untouched";

#ifdef SHEETLNK_LEGACY
constexpr char kCellTag[] = "SPRDCell";
#else
constexpr char kCellTag[] = ".\\\\SPRDCell";
#endif

const std::wstring kRelativeAddress = L"Range.Address get(VT_I2 0, VT_I2 0, VT_I4 1, missing, missing)";

class CellFormulas : public OpenSession {
protected:
    struct Answer {
        XL_cell_type code;
        std::string text;  // "<null>" for NULL, "untouched" when not written
    };
    Answer Read(XL_cell_type code, char* text) {
        if (text == kUntouchedText) return {code, "untouched"};
        return {code, TakeHostText(text)};
    }
    int Set(int row, int col, const char* formula) { return Entry<SetFormula>(7, 3)(ctx_, row, col, formula); }
    Answer Ask(int row, int col) {
        char* text = kUntouchedText;
        const XL_cell_type code = Entry<AskFormula>(7, 9)(ctx_, row, col, &text);
        return Read(code, text);
    }
    int SetNote(int row, int col, const char* text) { return Entry<SetComment>(7, 15)(ctx_, 99, row, col, 98, text); }
    int DeleteNote(int row, int col) { return Entry<DeleteComment>(7, 16)(ctx_, 99, row, col); }
    Answer AskNote(int row, int col) {
        char* text = kUntouchedText;
        const XL_cell_type code = Entry<AskComment>(7, 17)(ctx_, 99, row, col, 98, &text);
        return Read(code, text);
    }
    // The calls that reach a cell (its Excel row and column), then the rest.
    static std::vector<std::wstring> CellCalls(int row, int column, std::vector<std::wstring> then) {
        std::vector<std::wstring> calls = {
            L"Workbook.ActiveSheet get()",
            L"Worksheet.Cells get()",
            L"Range.Item get(VT_I4 " + std::to_wstring(row) + L", VT_I4 " + std::to_wstring(column) + L")",
        };
        calls.insert(calls.end(), then.begin(), then.end());
        return calls;
    }
    // An array formula over block, as Excel keeps one.
    void MakeArray(const Rect& block, const std::wstring& formula) {
        for (long row = block.row1; row <= block.row2; ++row) {
            for (long col = block.col1; col <= block.col2; ++col) {
                ActiveSheet().SetFormula(row, col, formula);
                ActiveSheet().At(row, col).array = block;
            }
        }
    }
    // The text that went to Excel by the last Cells.Item put.
    std::wstring LastPutText() const {
        const auto puts = Log().Of(L"Item", L"Range");
        if (puts.empty() || puts.back().args.size() != 3) return L"<none>";
        return puts.back().args[2].text;
    }
    // Whether the user's ANSI code page is 932; under the Japanese user
    // locale run it must be.
    static bool JapaneseCodePage() {
        wchar_t locale[MAX_PATH] = {};
        const bool japanese_run = GetEnvironmentVariableW(L"SHEETLNK_TEST_LOCALE", locale, MAX_PATH) != 0 &&
                                  std::wstring(locale).find(L"ja_JP") != std::wstring::npos;
        if (japanese_run && GetACP() != 932) ADD_FAILURE() << "the Japanese user locale did not take";
        return GetACP() == 932;
    }
    void ExpectLoggedOnly(const char* hresult) {
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(std::regex_match(HostLog(), std::regex(std::string("SHEETLNK: caught com error ") + hresult +
                                                           " at " + kCellTag + ":[0-9]+\n")))
            << HostLog();
    }
};

}  // namespace

TEST_F(CellFormulas, APlainFormulaIsPutIntoTheCellWithoutFetchingIt) {
    EXPECT_EQ(Set(4, 1, "=@SUM(A1:A3)"), 1);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()",
                           L"Worksheet.Cells get()",
                           L"Range.Item put(VT_I4 4, VT_I4 2, VT_BSTR \"=SUM(A1:A3)\")",
                       }));
    EXPECT_EQ(ActiveSheet().At(4, 2).formula, L"=SUM(A1:A3)");
    EXPECT_TRUE(Boxes().empty());
}

// The "@" marks go by the count of double quotes before them.
TEST_F(CellFormulas, AtMarksOutsideStringLiteralsAreDropped) {
    struct Case {
        const char* given;
        const wchar_t* sent;
        bool taken;  // whether Excel takes the text
    };
    const Case cases[] = {
        {"=@SUM(A1:A3)", L"\"=SUM(A1:A3)\"", true},
        {"=@A1&\"x@y\"&@B1", L"\"=A1&\"x@y\"&B1\"", true},
        {"=\"@\"&\"\"\"@\"", L"\"=\"@\"&\"\"\"@\"\"", true},
        // A lone double quote keeps every later "@" (Excel then refuses the formula).
        {"=@A1&\"x@y&@B1", L"\"=A1&\"x@y&@B1\"", false},
        {"plain text", L"\"plain text\"", true},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Log().Clear();
        // Column D: the formulas refer to columns A and B.
        EXPECT_EQ(Set(row, 3, c.given), c.taken ? 1 : 0);
        EXPECT_EQ(LastPutText(), c.sent);
        ++row;
    }
    // Excel's refusal of the formula with the lone quote, logged only.
    ExpectLoggedOnly("800a03ec");
}

// A sheet name between apostrophes is a literal too: an "@" or a double
// quote inside it is part of the name, and an apostrophe inside a string
// literal opens no name.
TEST_F(CellFormulas, AtMarksAndQuotesInsideQuotedSheetNamesBelongToTheName) {
    Book().AddWorksheet(L"a@b");
    Book().AddWorksheet(L"x\"y");
    Book().AddWorksheet(L"O'B@");
    struct Case {
        const char* given;
        const wchar_t* formula;  // what reaches Excel and the cell
    };
    const Case cases[] = {
        {"='a@b'!A1", L"='a@b'!A1"},
        {"='x\"y'!A1&\"@\"", L"='x\"y'!A1&\"@\""},
        {"=@'O''B@'!A1+@B1", L"='O''B@'!A1+B1"},
        {"=\"it's\"&@B1&'a@b'!A1", L"=\"it's\"&B1&'a@b'!A1"},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Log().Clear();
        EXPECT_EQ(Set(row, 3, c.given), 1);
        EXPECT_EQ(LastPutText(), L"\"" + std::wstring(c.formula) + L"\"");
        EXPECT_EQ(ActiveSheet().At(row, 4).formula, c.formula);
        ++row;
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

// Only what Excel reads as a formula (a text beginning with "=") loses its
// "@" marks: a constant keeps them, so what XL_ask_cell_formula gives for it
// is written back unchanged.
TEST_F(CellFormulas, ConstantsKeepTheirAtMarksAndComeBackTheSame) {
    const char* constants[] = {"bolt@M6", "@home", " =@A1", "a\"@\"b@"};
    int row = 1;
    for (const char* constant : constants) {
        SCOPED_TRACE(constant);
        const std::wstring wide(constant, constant + std::strlen(constant));
        EXPECT_EQ(Set(row, 0, constant), 1);
        EXPECT_EQ(LastPutText(), L"\"" + wide + L"\"");
        EXPECT_EQ(ActiveSheet().ValueAt(row, 1), CellValue::Text(wide));
        const Answer answer = Ask(row, 0);
        EXPECT_EQ(answer.code, 5);
        EXPECT_EQ(answer.text, constant);
        EXPECT_EQ(Set(row + 1, 0, answer.text.c_str()), 1);
        EXPECT_EQ(ActiveSheet().ValueAt(row + 1, 1), CellValue::Text(wide));
        row += 2;
    }
    EXPECT_TRUE(Boxes().empty());
}

// In a double-byte code page the second byte of a character may be "\"
// (0x5C) or "@" (0x40): it is part of the character, neither the member
// mark nor an "@" mark. Runs where the user's code page is 932 (the
// Japanese user locale run of tests/CMakeLists.txt).
TEST_F(CellFormulas, DoubleByteCharactersAreNeitherMemberMarksNorAtMarks) {
    if (!JapaneseCodePage()) GTEST_SKIP() << "needs the ANSI code page 932";
    Book().AddWorksheet(L"\u30a1");  // katakana small a: 0x83 0x40
    struct Case {
        const wchar_t* text;
        const wchar_t* formula;  // what the cell holds; empty: a text constant
    };
    const Case cases[] = {
        {L"=\"\u30bd\"", L"=\"\u30bd\""},                    // katakana so: 0x83 0x5C
        {L"='\u30a1'!A1+@B1", L"='\u30a1'!A1+B1"},
        {L"=\"\u8868\"&\"@\"", L"=\"\u8868\"&\"@\""},        // a table: 0x95 0x5C
        {L"\u30a1\u30bd\u8868@", L""},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        const std::string ansi = platform::WideToAnsi(c.text);
        Log().Clear();
        EXPECT_EQ(Set(row, 0, ansi.c_str()), 1);
        EXPECT_EQ(Log().Count(L"FormulaArray"), 0u);
        EXPECT_EQ(Log().Count(L"Address"), 0u);
        if (*c.formula) {
            EXPECT_EQ(ActiveSheet().At(row, 1).formula, c.formula);
            EXPECT_EQ(Ask(row, 0).text, platform::WideToAnsi(c.formula));
        } else {
            EXPECT_EQ(ActiveSheet().ValueAt(row, 1), CellValue::Text(c.text));
            EXPECT_EQ(Ask(row, 0).text, ansi);
        }
        ++row;
    }
    // The member form still finds its mark behind a double-byte character.
    ActiveSheet().SetFormula(1, 3, L"=1+2");
    EXPECT_EQ(Set(2, 3, platform::WideToAnsi(L"\u30bd\\C1").c_str()), 1);
    EXPECT_EQ(ActiveSheet().At(2, 4).array, (Rect{1, 3, 2, 4}));
    EXPECT_TRUE(Boxes().empty());
    // The host's block is counted in bytes: 151 bytes of 77 characters fit.
    std::string so_many;
    for (int i = 0; i < 74; ++i) so_many += platform::WideToAnsi(L"\u30bd");
    const std::string longest = "=\"" + so_many + "\"";
    ASSERT_EQ(longest.size(), 151u);
    EXPECT_EQ(Set(10, 0, longest.c_str()), 1);
    EXPECT_EQ(ActiveSheet().At(10, 1).formula, L"=\"" + std::wstring(74, L'\u30bd') + L"\"");
    Log().Clear();
    EXPECT_EQ(Set(11, 0, (longest + "1").c_str()), 0);
    EXPECT_TRUE(Calls().empty());
}

// Excel takes array formulas of at most 255 characters: a member of an
// anchor with a longer formula is refused by Excel, and the refusal is the
// entry's failure.
TEST_F(CellFormulas, AMemberOfAnAnchorFormulaLongerThanExcelTakesIsReported) {
    std::wstring formula = L"=11";
    while (formula.size() < 257) formula += L"+1";
    ActiveSheet().SetFormula(1, 1, formula);
    EXPECT_EQ(Set(2, 1, "x\\A1"), 0);
    ASSERT_EQ(Log().Count(L"FormulaArray"), 1u);
    EXPECT_NE(Log().Of(L"FormulaArray").front().result, S_OK);
    EXPECT_EQ(ActiveSheet().Find(2, 2), nullptr);
    EXPECT_FALSE(ActiveSheet().At(1, 1).array.has_value());
    ExpectLoggedOnly("800a03ec");
}

TEST_F(CellFormulas, AMemberFormPutsTheAnchorsFormulaAsAnArrayFromTheAnchorToTheCell) {
    ActiveSheet().SetFormula(1, 1, L"=1+2");
    EXPECT_EQ(Set(3, 2, "7\\A1"), 1);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()",
                           L"Worksheet.Range get(VT_BSTR \"A1\", missing)",
                           L"Range.HasFormula get()",
                           L"Range.HasArray get()",
                           L"Worksheet.Range get(VT_BSTR \"A1:C3\", missing)",
                           L"Range.Formula get()",
                           L"Range.Formula get()",
                           L"Range.FormulaArray put(VT_BSTR \"=1+2\")",
                       }));
    for (long row = 1; row <= 3; ++row) {
        for (long col = 1; col <= 3; ++col) {
            EXPECT_EQ(ActiveSheet().At(row, col).array, (Rect{1, 1, 3, 3})) << row << "," << col;
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

// Only what XL_ask_cell_formula gives for a member is the member form: a
// text, a backslash and, behind the last backslash, the relative address of
// a cell above or to the left of the cell that holds a formula, with nothing
// of the user's between them. Every other text goes into the cell as it is,
// and no other cell changes.
TEST_F(CellFormulas, TextsThatAreNotTheMemberFormGoIntoTheCellAsTheyAre) {
    struct Case {
        const char* name;
        int row, col;  // host row and column of the cell written
        const char* text;
    };
    const Case cases[] = {
        {"a text between the anchor and the cell", 2, 2, "Q\\A1"},
        {"an anchor holding a text", 2, 2, "Q\\B1"},
        {"an empty anchor", 2, 2, "Q\\A2"},
        {"an anchor right of the cell, holding a formula", 3, 1, "Q\\C1"},
        {"an anchor below the cell, holding a formula", 2, 3, "Q\\A5"},
        {"the cell itself", 2, 0, "Q\\A2"},
        {"a name, not an address", 2, 2, "Plan\\FY24"},
        {"an absolute address", 2, 2, "x\\$A$1"},
        {"lower-case letters", 2, 2, "x\\a1"},
        {"a leading zero", 2, 2, "x\\A01"},
        {"a backslash first", 3, 3, "\\note"},
        {"a backslash last", 3, 3, "note\\"},
        {"a backslash in a string", 3, 3, "=IF(A1=\"\\\",\"x\",\"y\")"},
        {"a backslash in a string after an address", 3, 3, "=\"x\\A1\"&\"\""},
        {"money in code page 932", 3, 3, "\x5c" "1,000"},
        {"a format in code page 932", 3, 3, "=TEXT(A1,\"\x5c#,##0\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveSheet().cells.clear();
        ActiveSheet().SetFormula(1, 1, L"=1+2");       // A1
        ActiveSheet().Set(1, 2, CellValue::Text(L"user"));  // B1
        ActiveSheet().Set(1, 4, CellValue::Text(L"D1"));    // D1: no formula
        ActiveSheet().SetFormula(1, 3, L"=4");              // C1
        ActiveSheet().SetFormula(5, 1, L"=5");              // A5
        Log().Clear();
        EXPECT_EQ(Set(c.row, c.col, c.text), 1);
        EXPECT_EQ(Log().Count(L"FormulaArray"), 0u);
        const std::wstring wide = platform::AnsiToWide(c.text);
        EXPECT_EQ(LastPutText(), L"\"" + wide + L"\"");
        const auto& cell = ActiveSheet().At(c.row, c.col + 1);
        EXPECT_FALSE(cell.array.has_value());
        if (wide.front() == L'=') {
            EXPECT_EQ(cell.formula, wide);
        } else {
            EXPECT_EQ(ActiveSheet().ValueAt(c.row, c.col + 1), CellValue::Text(wide));
        }
        // It reads back as it was written, and nothing else changed.
        const Answer answer = Ask(c.row, c.col);
        EXPECT_EQ(answer.code, wide.front() == L'=' ? 4 : 5);
        EXPECT_EQ(answer.text, c.text);
        EXPECT_EQ(ActiveSheet().At(1, 1).formula, L"=1+2");
        EXPECT_FALSE(ActiveSheet().At(1, 1).array.has_value());
        EXPECT_EQ(ActiveSheet().ValueAt(1, 2), CellValue::Text(L"user"));
        EXPECT_EQ(ActiveSheet().ValueAt(1, 4), CellValue::Text(L"D1"));
        EXPECT_EQ(ActiveSheet().At(1, 3).formula, L"=4");
        EXPECT_EQ(ActiveSheet().At(5, 1).formula, L"=5");
        EXPECT_FALSE(ActiveSheet().At(1, 3).array.has_value());
        EXPECT_FALSE(ActiveSheet().At(5, 1).array.has_value());
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

// A member whose displayed text holds backslashes, even one that ends in an
// address, is read by its last backslash.
TEST_F(CellFormulas, AMemberWhoseTextHoldsABackslashComesBackTheSame) {
    const Rect block{1, 1, 2, 2};
    MakeArray(block, L"=\"a\\B2\"");
    const Answer member = Ask(2, 1);
    EXPECT_EQ(member.code, 4);
    EXPECT_EQ(member.text, "a\\B2\\A1");
    const Answer anchor = Ask(1, 0);
    ActiveSheet().cells.clear();
    EXPECT_EQ(Set(1, 0, anchor.text.c_str()), 1);
    EXPECT_EQ(Set(2, 1, member.text.c_str()), 1);
    for (long row = 1; row <= 2; ++row) {
        for (long col = 1; col <= 2; ++col) {
            EXPECT_EQ(ActiveSheet().At(row, col).array, block) << row << "," << col;
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

// A member written into the array it already belongs to changes nothing,
// whatever order the host writes an array back into the sheet it came from.
TEST_F(CellFormulas, AMemberOfTheArrayItIsAlreadyInIsLeftAsItIs) {
    const Rect block{1, 1, 2, 3};
    MakeArray(block, L"=1+2");
    for (const auto& [row, col] : std::vector<std::pair<int, int>>{{1, 1}, {2, 0}, {2, 2}, {1, 2}}) {
        Log().Clear();
        EXPECT_EQ(Set(row, col, ("3\\A1")), 1) << row << "," << col;
        EXPECT_EQ(Log().Count(L"FormulaArray"), 0u);
    }
    for (long row = 1; row <= 2; ++row) {
        for (long col = 1; col <= 3; ++col) EXPECT_EQ(ActiveSheet().At(row, col).array, block);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CellFormulas, ARefusedArrayPutOfAMemberIsReportedAndReturnsZero) {
    MakeArray({2, 2, 3, 3}, L"=5");
    ActiveSheet().SetFormula(1, 1, L"=1+2");
    // A1:B2 cuts through the array B2:C3.
    EXPECT_EQ(Set(2, 1, "x\\A1"), 0);
    ASSERT_EQ(Log().Count(L"FormulaArray"), 1u);
    EXPECT_NE(Log().Of(L"FormulaArray").front().result, S_OK);
    EXPECT_EQ(ActiveSheet().At(2, 2).array, (Rect{2, 2, 3, 3}));
    EXPECT_FALSE(ActiveSheet().At(1, 1).array.has_value());
    ExpectLoggedOnly("800a03ec");
}

TEST_F(CellFormulas, AFailingCallOfAMemberIsReported) {
    ActiveSheet().SetFormula(1, 1, L"=1+2");
    struct Case {
        const wchar_t* member;
        int nth;
    };
    const Case cases[] = {{L"Range", 1}, {L"HasFormula", 1}, {L"Range", 2}, {L"Formula", 2}, {L"FormulaArray", 1}};
    std::size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.member)) + " " + std::to_string(c.nth));
        Log().ClearFailures();
        Log().FailCall(c.member, c.nth, E_FAIL, L"no such block");
        EXPECT_EQ(Set(2, 1, "x\\A1"), 0);
        ASSERT_EQ(Boxes().size(), ++boxes);
        EXPECT_EQ(Boxes().back().text, L"no such block");
        EXPECT_FALSE(ActiveSheet().At(2, 2).array.has_value());
        EXPECT_EQ(ActiveSheet().Find(2, 2) ? ActiveSheet().At(2, 2).formula : L"", L"");
    }
}

// What XL_ask_cell_formula gives for every branch, and the calls it makes.
TEST_F(CellFormulas, AskingAFormulaCellGivesItsFormula) {
    ActiveSheet().SetFormula(2, 2, L"=1+2");
    const Answer answer = Ask(2, 1);
    EXPECT_EQ(answer.code, 4);
    EXPECT_EQ(answer.text, "=1+2");
    EXPECT_EQ(Calls(), (CellCalls(2, 2, {
                           L"Range.HasFormula get()",
                           L"Range.Formula get()",
                           L"Range.Text get()",
                           L"Range.HasArray get()",
                       })));
}

TEST_F(CellFormulas, AskingAnArrayGivesTheAnchorsFormulaAndEachMembersTextWithTheAnchor) {
    MakeArray({2, 2, 3, 4}, L"=1+2");
    const std::vector<std::wstring> array_calls = CellCalls(3, 4, {
        L"Range.HasFormula get()",
        L"Range.Formula get()",
        L"Range.Text get()",
        L"Range.HasArray get()",
        L"Range.CurrentArray get()",
        L"Range.Row get()",
        L"Range.Column get()",
        L"Worksheet.Cells get()",
        L"Range.Item get(VT_I4 2, VT_I4 2)",
        kRelativeAddress,
    });
    Answer answer = Ask(3, 3);
    EXPECT_EQ(answer.code, 4);
    EXPECT_EQ(answer.text, "3\\B2");
    EXPECT_EQ(Calls(), array_calls);
    answer = Ask(2, 1);
    EXPECT_EQ(answer.code, 4);
    EXPECT_EQ(answer.text, "=1+2");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CellFormulas, ConstantsComeBackAsANumberFormulaOrAsTheirDisplayedText) {
    struct Case {
        const char* name;
        CellValue value;
        const wchar_t* number_format;
        XL_cell_type code;
        const char* text;
    };
    const Case cases[] = {
        {"empty", CellValue{}, L"General", 0, "<null>"},
        {"number", CellValue::Number(-1234.5), L"#,##0.00", 4, "=-1234.5"},
        {"small number", CellValue::Number(0.125), L"0%", 4, "=0.125"},
        {"text", CellValue::Text(L"bolt M6"), L"General", 5, "bolt M6"},
        {"boolean", CellValue::Bool(false), L"General", 5, "FALSE"},
        {"error", CellValue::Error(ExcelErrorCode::NA), L"General", 5, "#N/A"},
        {"date", CellValue::Number(39448), L"m/d/yyyy", 5, "1/1/2008"},
        {"currency", CellValue::Number(12.5), L"$#,##0.00_);($#,##0.00)", 5, "$12.50"},
        {"formula showing a blank", CellValue{}, L"General", 0, "<null>"},
        {"formula showing nothing", CellValue{}, L"General", 4, "=\"\""},
    };
    long row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "formula showing a blank") {
            ActiveSheet().SetFormula(row, 1, L"=\" \"");
        } else if (std::string(c.name) == "formula showing nothing") {
            ActiveSheet().SetFormula(row, 1, L"=\"\"");
        } else {
            ActiveSheet().Set(row, 1, c.value);
        }
        ActiveSheet().At(row, 1).format.number_format = c.number_format;
        const Answer answer = Ask(row, 0);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.text, c.text);
        ++row;
    }
    EXPECT_TRUE(Boxes().empty());
}

// Whatever cell of an array the host reads, writing the texts back makes the
// same array again: into an empty block, and over a block that holds the
// array's values (the user pasted it as values, or the host wrote the values
// first), whose members stand as texts until the last one completes it.
TEST_F(CellFormulas, AnArrayReadCellByCellIsWrittenBackAsTheSameArray) {
    const Rect block{2, 1, 3, 3};
    // The host writes the anchor first (its member texts need its formula);
    // by rows or by columns, the bottom-right member comes last.
    for (const bool over_values : {false, true}) {
        for (const bool by_columns : {false, true}) {
            SCOPED_TRACE(std::string(over_values ? "over the values, " : "into an empty block, ") +
                         (by_columns ? "by columns" : "by rows"));
            ActiveSheet().cells.clear();
            MakeArray(block, L"=1+2");
            std::vector<std::pair<std::pair<int, int>, std::string>> texts;
            for (int row = 2; row <= 3; ++row) {
                for (int col = 0; col <= 2; ++col) {
                    const Answer answer = Ask(row, col);
                    EXPECT_EQ(answer.code, 4);
                    texts.push_back({{row, col}, answer.text});
                }
            }
            if (by_columns) {
                std::stable_sort(texts.begin(), texts.end(),
                                 [](const auto& a, const auto& b) { return a.first.second < b.first.second; });
            }
            ActiveSheet().cells.clear();
            if (over_values) {
                for (long row = 2; row <= 3; ++row) {
                    for (long col = 1; col <= 3; ++col) ActiveSheet().Set(row, col, CellValue::Number(3));
                }
            }
            for (const auto& [cell, text] : texts) EXPECT_EQ(Set(cell.first, cell.second, text.c_str()), 1);
            for (long row = 2; row <= 3; ++row) {
                for (long col = 1; col <= 3; ++col) {
                    const auto& cell = ActiveSheet().At(row, col);
                    EXPECT_EQ(cell.formula, L"=1+2") << row << "," << col;
                    EXPECT_EQ(cell.array, block) << row << "," << col;
                }
            }
            // Read again, it gives the texts it gave before.
            for (const auto& [cell, text] : texts) EXPECT_EQ(Ask(cell.first, cell.second).text, text);
        }
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}

// Over a block of the user's, the member texts of the host's stand in for the
// host's cells only: a member text of another anchor, or any other value,
// stays the user's, and the member written meanwhile goes in as its text.
TEST_F(CellFormulas, AMemberTextOfAnotherAnchorStaysTheUsers) {
    ActiveSheet().SetFormula(1, 1, L"=1+2");             // A1, the anchor
    ActiveSheet().Set(1, 2, CellValue::Text(L"3\\A1"));  // B1: a member text of A1
    ActiveSheet().Set(2, 1, CellValue::Text(L"3\\C7"));  // A2: one of another anchor
    EXPECT_EQ(Set(2, 1, "3\\A1"), 1);                    // B2
    EXPECT_EQ(Log().Count(L"FormulaArray"), 0u);
    EXPECT_EQ(ActiveSheet().ValueAt(2, 2), CellValue::Text(L"3\\A1"));
    EXPECT_EQ(ActiveSheet().ValueAt(2, 1), CellValue::Text(L"3\\C7"));
    EXPECT_EQ(ActiveSheet().ValueAt(1, 2), CellValue::Text(L"3\\A1"));
    EXPECT_FALSE(ActiveSheet().At(1, 1).array.has_value());
    // The host's own write of A2 makes that cell the host's: the array completes.
    EXPECT_EQ(Set(2, 0, "3\\A1"), 1);
    EXPECT_EQ(Set(2, 1, "3\\A1"), 1);
    for (long row = 1; row <= 2; ++row) {
        for (long col = 1; col <= 2; ++col) EXPECT_EQ(ActiveSheet().At(row, col).array, (Rect{1, 1, 2, 2}));
    }
    EXPECT_TRUE(Boxes().empty());
}

// Texts the host's blocks cannot hold are refused whole, before any call.
TEST_F(CellFormulas, OverLongFormulasAndNullFormulasAreRefusedWithoutCallingExcel) {
    const std::string longest = "=" + std::string(150, '1');
    struct Case {
        const char* name;
        std::optional<std::string> formula;
        bool reaches_excel;
    };
    const Case cases[] = {
        // No address behind the backslash: a text, whatever its length.
        {"51 characters behind a backslash", "x\\" + std::string(51, 'A'), true},
        {"52 characters behind a backslash", "x\\" + std::string(52, 'A'), true},
        {"151 characters", longest, true},
        {"152 characters", longest + "1", false},
        {"151 characters once the marks are dropped", "=@@" + longest.substr(1), true},
        {"a constant keeps its marks", "@@" + longest.substr(1), false},
        {"no formula", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().Clear();
        const std::size_t log_before = HostLog().size();
        const int result = Set(1, 0, c.formula ? c.formula->c_str() : nullptr);
        if (c.reaches_excel) {
            EXPECT_FALSE(Calls().empty());
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(Calls().empty());
        EXPECT_TRUE(std::regex_match(HostLog().substr(log_before),
                                     std::regex("SHEETLNK: XL_set_cell_formula refused [^\n]+\n")))
            << HostLog();
    }
    EXPECT_EQ(ActiveSheet().At(1, 1).formula, std::wstring(longest.begin(), longest.end()));
}

TEST_F(CellFormulas, NullStringsFromExcelReachTheHostAsEmptyTexts) {
    VARIANT null_string;
    null_string.vt = VT_BSTR;
    null_string.bstrVal = nullptr;
    ActiveSheet().SetFormula(1, 1, L"=1+2");
    ActiveSheet().Set(2, 1, CellValue::Text(L"shown"));
    ActiveSheet().At(2, 1).comment = L"note";
    Log().AnswerCall(L"Formula", 1, null_string);
    Log().AnswerCall(L"Text", 1, null_string, L"Range");
    Log().AnswerCall(L"Text", 1, null_string, L"Comment");
    // The text cell first: its Text is the first one read.
    Answer answer = Ask(2, 0);
    EXPECT_EQ(answer.code, 5);
    EXPECT_EQ(answer.text, "");
    answer = Ask(1, 0);
    EXPECT_EQ(answer.code, 4);
    EXPECT_EQ(answer.text, "");
    answer = AskNote(2, 0);
    EXPECT_EQ(answer.code, 2);
    EXPECT_EQ(answer.text, "");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CellFormulas, ACommentIsAddedOrItsTextReplaced) {
    EXPECT_EQ(SetNote(2, 1, "check bore"), 1);
    EXPECT_EQ(Calls(), (CellCalls(2, 2, {
                           L"Range.Comment get()",
                           L"Range.AddComment call(VT_BSTR \"check bore\")",
                       })));
    EXPECT_EQ(ActiveSheet().At(2, 2).comment, L"check bore");
    Log().Clear();
    EXPECT_EQ(SetNote(2, 1, "bore checked"), 1);
    EXPECT_EQ(Calls(), (CellCalls(2, 2, {
                           L"Range.Comment get()",
                           L"Comment.Text call(VT_BSTR \"bore checked\", missing, missing)",
                       })));
    EXPECT_EQ(ActiveSheet().At(2, 2).comment, L"bore checked");
    // No text from the host is an empty comment.
    EXPECT_EQ(SetNote(3, 1, nullptr), 1);
    EXPECT_EQ(Log().Of(L"AddComment").back().args.front().ToString(), L"VT_BSTR \"\"");
    EXPECT_EQ(ActiveSheet().At(3, 2).comment, L"");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CellFormulas, DeletingACommentNeedsOne) {
    ActiveSheet().At(1, 1).comment = L"old";
    EXPECT_EQ(DeleteNote(1, 0), 1);
    EXPECT_EQ(Calls(), (CellCalls(1, 1, {
                           L"Range.Comment get()",
                           L"Comment.Delete call()",
                       })));
    EXPECT_FALSE(ActiveSheet().At(1, 1).comment.has_value());
    EXPECT_EQ(DeleteNote(1, 0), 0);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Excel automation error");
    EXPECT_EQ(boxes[0].text, L"COM error code 80004003");
    EXPECT_TRUE(std::regex_match(HostLog(), std::regex(std::string("SHEETLNK: caught com error 80004003 at ") +
                                                       kCellTag + ":[0-9]+\n")))
        << HostLog();
}

// The comment is looked for first: an empty cell may have one, and gives its
// text as XL_set_cell_comment put it there.
TEST_F(CellFormulas, AskingACommentLooksForTheCommentFirst) {
    ActiveSheet().At(1, 1).comment = L"on an empty cell";
    ActiveSheet().Set(2, 1, CellValue::Number(4));
    ActiveSheet().Set(3, 1, CellValue::Number(5));
    ActiveSheet().At(3, 1).comment = L"five";

    Answer answer = AskNote(1, 0);
    EXPECT_EQ(answer.code, 2);
    EXPECT_EQ(answer.text, "on an empty cell");
    EXPECT_EQ(Calls(), (CellCalls(1, 1, {
                           L"Range.Comment get()",
                           L"Comment.Text call(missing, missing, missing)",
                       })));

    Log().Clear();
    answer = AskNote(2, 0);
    EXPECT_EQ(answer.code, 3);
    EXPECT_EQ(answer.text, "untouched");
    EXPECT_EQ(Calls(), (CellCalls(2, 1, {L"Range.Comment get()", L"Range.Value get()"})));

    answer = AskNote(3, 0);
    EXPECT_EQ(answer.code, 2);
    EXPECT_EQ(answer.text, "five");

    // Empty and without a comment.
    answer = AskNote(4, 0);
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(answer.text, "<null>");

    // What XL_set_cell_comment puts on an empty cell comes back.
    EXPECT_EQ(SetNote(5, 2, "check bore"), 1);
    answer = AskNote(5, 2);
    EXPECT_EQ(answer.code, 2);
    EXPECT_EQ(answer.text, "check bore");
    EXPECT_TRUE(Boxes().empty());
}

// Each entry's catch frame: one box, its failure value, outputs untouched.
TEST_F(CellFormulas, AFailedCallIsReportedWithTheEntrysFailureValue) {
    ActiveSheet().Set(1, 1, CellValue::Number(1));
    ActiveSheet().At(1, 1).comment = L"note";
    struct Case {
        const char* name;
        std::function<Answer()> call;
        Answer failure;
    };
    const Case cases[] = {
        {"set formula", [&] { return Answer{Set(1, 0, "=2"), ""}; }, {0, ""}},
        {"ask formula", [&] { return Ask(1, 0); }, {3, "untouched"}},
        {"set comment", [&] { return Answer{SetNote(1, 0, "x"), ""}; }, {0, ""}},
        {"delete comment", [&] { return Answer{DeleteNote(1, 0), ""}; }, {0, ""}},
        {"ask comment", [&] { return AskNote(1, 0); }, {3, "untouched"}},
    };
    std::size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().FailCall(L"Cells", 1, E_FAIL, L"sheet gone");
        const Answer answer = c.call();
        EXPECT_EQ(answer.code, c.failure.code);
        EXPECT_EQ(answer.text, c.failure.text);
        ASSERT_EQ(Boxes().size(), ++boxes);
        EXPECT_EQ(Boxes().back().text, L"sheet gone");
    }
    EXPECT_EQ(ActiveSheet().At(1, 1).comment, L"note");
}

}  // namespace cell_formulas_test
