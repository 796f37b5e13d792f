// Writing and reading cell values and texts through interface 7, against the
// stand-in Excel.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "hostapi/host_records.h"
#include "platform/bstr.h"
#include "support/open_session.h"
#include "support/user_locale.h"

using excel_standin::CellValue;
using excel_standin::ExcelErrorCode;
using testing_host::OpenSession;

namespace {

using SetNumber = int (*)(XLContext*, int, int, double);
using PutNumber = void (*)(XLContext*, int, int, double);
using SetText = int (*)(XLContext*, int, int, const char*);
using PutString = void (*)(XLContext*, int, int, const char*);
using AskValue = XL_cell_type (*)(XLContext*, int, int, double*, char**);
using AskText = XL_cell_type (*)(XLContext*, int, int, char**);
using AskNumber = XL_cell_type (*)(XLContext*, int, int, double*);
using AskSheetValue = XL_cell_type (*)(XLContext*, int, int, int, double*, char**);
using StoreImage = int (*)(int, int);

// What the caller had in an output before the call: never a real result.
constexpr double kUntouchedNumber = -777.0;
// Not const, so its address fits the char* outputs. Read recognises it by its pointer, not by its
// contents.
char kUntouchedText[] = "untouched";

#ifdef SHEETLNK_LEGACY
constexpr char kCellTag[] = "SPRDCell";
#else
// The tag is pasted into a regex in ExpectOneReport, so its backslashes are regex escapes. This
// one matches any character, one backslash, then SPRDCell.
constexpr char kCellTag[] = ".\\\\SPRDCell";
#endif

class CellValues : public OpenSession {
protected:
    // A query's outputs, as the host sees them after the call.
    struct Answer {
        // The tests expect 0 for an empty cell, 1 for a number, 2 for a text, and 3 for a failure
        // or a value the query cannot give.
        XL_cell_type code;
        double number;
        std::optional<std::string> text;  // nullopt: NULL was written
        // True only when the entry left the text output pointing at kUntouchedText. The text then
        // holds "untouched" just for comparison.
        bool text_untouched;
    };
    Answer Read(XL_cell_type code, double number, char* text) {
        if (text == kUntouchedText) return {code, number, std::string("untouched"), true};
        // A null output becomes nullopt. Any other pointer is a text the entry wrote, and it goes
        // to TakeHostText.
        return {code, number, text ? std::optional<std::string>(TakeHostText(text)) : std::nullopt, false};
    }
    Answer AskCellValue(int row, int col) {
        double number = kUntouchedNumber;
        char* text = kUntouchedText;
        // Slot 8 can write both outputs, so both start at their untouched values.
        const XL_cell_type code = Entry<AskValue>(7, 8)(ctx_, row, col, &number, &text);
        return Read(code, number, text);
    }
    Answer AskCellNumber(int row, int col) {
        double number = kUntouchedNumber;
        const XL_cell_type code = Entry<AskNumber>(7, 11)(ctx_, row, col, &number);
        // The number query has no text output, so the text is marked untouched and the checks
        // below skip it.
        return {code, number, std::nullopt, true};
    }
    Answer AskCellText(int row, int col) {
        char* text = kUntouchedText;
        const XL_cell_type code = Entry<AskText>(7, 10)(ctx_, row, col, &text);
        return Read(code, kUntouchedNumber, text);
    }
    Answer AskSheetCellValue(int row, int col, int sheet) {
        double number = kUntouchedNumber;
        char* text = kUntouchedText;
        // The sheet comes after row and column, and it reaches Sheets.Item unchanged.
        const XL_cell_type code = Entry<AskSheetValue>(7, 14)(ctx_, row, col, sheet, &number, &text);
        return Read(code, number, text);
    }
    // The one box and log line of a caught COM error.
    void ExpectOneReport(const std::wstring& box_text, const char* hresult) {
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, L"Excel automation error");
        EXPECT_EQ(boxes[0].text, box_text);
        // regex_match needs the whole log to be exactly this one line: the lowercase HRESULT, the
        // tag, a colon and a line number.
        EXPECT_TRUE(std::regex_match(HostLog(), std::regex(std::string("SHEETLNK: caught com error ") + hresult +
                                                           " at " + kCellTag + ":[0-9]+\n")))
            << HostLog();
    }
};

}  // namespace

TEST_F(CellValues, SettingANumberPutsItIntoTheActiveSheetsCellsAndReturnsOne) {
    // Row 1 goes through as 1, while column 0 becomes 1: rows are 1-based and columns 0-based in
    // every entry here.
    EXPECT_EQ(Entry<SetNumber>(7, 5)(ctx_, 1, 0, 2.5), 1);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()",
                           L"Worksheet.Cells get()",
                           L"Range.Item put(VT_I4 1, VT_I4 1, VT_R8 2.5)",
                       }));
    EXPECT_EQ(ActiveSheet().ValueAt(1, 1), CellValue::Number(2.5));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CellValues, PuttingANumberOrAStringMakesTheSameCallsWithoutAResult) {
    Entry<PutNumber>(7, 7)(ctx_, 4, 2, -1.25);
    // The string is put as it is, with no format first, so Excel converts "0042" to the number 42,
    // as the checks below show.
    Entry<PutString>(7, 6)(ctx_, 5, 2, "0042");
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()",
                           L"Worksheet.Cells get()",
                           L"Range.Item put(VT_I4 4, VT_I4 3, VT_R8 -1.25)",
                           L"Workbook.ActiveSheet get()",
                           L"Worksheet.Cells get()",
                           L"Range.Item put(VT_I4 5, VT_I4 3, VT_BSTR \"0042\")",
                       }));
    EXPECT_EQ(ActiveSheet().ValueAt(4, 3), CellValue::Number(-1.25));
    // Excel reads the string as it reads what is typed; the format stays General.
    EXPECT_EQ(ActiveSheet().ValueAt(5, 3), CellValue::Number(42));
    EXPECT_EQ(ActiveSheet().At(5, 3).format.number_format, L"General");
}

TEST_F(CellValues, SettingTextPutsTheTextFormatBeforeTheValue) {
    // Unlike PutString, this entry first gives the cell the text format "@", then fetches Cells
    // again to put the value, so "0042" stays text.
    EXPECT_EQ(Entry<SetText>(7, 4)(ctx_, 2, 1, "0042"), 1);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()",
                           L"Worksheet.Cells get()",
                           L"Range.Item get(VT_I4 2, VT_I4 2)",
                           L"Range.NumberFormat put(VT_BSTR \"@\")",
                           L"Worksheet.Cells get()",
                           L"Range.Item put(VT_I4 2, VT_I4 2, VT_BSTR \"0042\")",
                       }));
    EXPECT_EQ(ActiveSheet().ValueAt(2, 2), CellValue::Text(L"0042"));
    // Column 1 in the host's 0-based terms is the cell just checked at column 2.
    EXPECT_EQ(AskCellValue(2, 1).text, "0042");
}

TEST_F(CellValues, ANullTextFromTheHostEmptiesTheCell) {
    ActiveSheet().Set(1, 1, CellValue::Number(7));
    // A null pointer clears the cell instead of writing text, and raises no box.
    Entry<PutString>(7, 6)(ctx_, 1, 0, nullptr);
    EXPECT_EQ(ActiveSheet().ValueAt(1, 1), CellValue{});
    EXPECT_TRUE(Boxes().empty());
}

// Every kind of value a cell holds, through the four queries.
TEST_F(CellValues, EveryKindOfValueComesBackWithItsTypeCodeAndText) {
    // Each case holds one expected Answer per query. In the table, u stands for an untouched
    // number and null for a NULL text.
    struct Case {
        const char* name;
        CellValue value;
        const wchar_t* number_format;
        Answer value_answer, number_answer, sheet_answer, text_answer;
    };
    const auto null = std::nullopt;
    const std::optional<std::string> untouched("untouched");
    const double u = kUntouchedNumber;
    // Worked example, the number 1234.5 under "#,##0.00": the value query gives 1 with no text;
    // the sheet query gives 1 with the English text "1234.5"; the text query gives 2 with the
    // displayed "1,234.50". An error value makes the value and sheet queries return 3 and leave
    // their outputs alone. A boolean true reads as -1.
    const Case cases[] = {
        {"empty", CellValue{}, L"General",
         {0, u, null, false}, {0, u, null, true}, {0, u, null, false}, {0, u, null, false}},
        {"number", CellValue::Number(1234.5), L"#,##0.00",
         {1, 1234.5, null, false}, {1, 1234.5, null, true}, {1, 1234.5, "1234.5", false}, {2, u, "1,234.50", false}},
        {"text", CellValue::Text(L"bolt M6"), L"General",
         {2, u, "bolt M6", false}, {3, u, null, true}, {2, u, "bolt M6", false}, {2, u, "bolt M6", false}},
        {"digits as text", CellValue::Text(L"12"), L"@",
         {2, u, "12", false}, {3, u, null, true}, {1, 12, "12", false}, {2, u, "12", false}},
        {"boolean", CellValue::Bool(true), L"General",
         {1, -1, null, false}, {3, u, null, true}, {1, -1, "-1", false}, {2, u, "TRUE", false}},
        {"error", CellValue::Error(ExcelErrorCode::Div0), L"General",
         {3, u, untouched, true}, {3, u, null, true}, {3, u, untouched, true}, {2, u, "#DIV/0!", false}},
        {"date", CellValue::Number(39448), L"m/d/yyyy",
         {1, 39448, null, false}, {3, u, null, true}, {1, 39448, "39448", false}, {2, u, "1/1/2008", false}},
        {"currency", CellValue::Number(12.5), L"$#,##0.00_);($#,##0.00)",
         {1, 12.5, null, false}, {3, u, null, true}, {1, 12.5, "12.5", false}, {2, u, "$12.50", false}},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own row in column 3, and is asked as column 2 because the entries
        // take 0-based columns.
        ActiveSheet().Set(row, 3, c.value);
        ActiveSheet().At(row, 3).format.number_format = c.number_format;
        // has_text is false only for the number query, which has no text output to compare.
        const auto check = [](const Answer& got, const Answer& want, bool has_text) {
            EXPECT_EQ(got.code, want.code);
            EXPECT_EQ(got.number, want.number);
            if (has_text) {
                EXPECT_EQ(got.text, want.text);
                EXPECT_EQ(got.text_untouched, want.text_untouched);
            }
        };
        check(AskCellValue(row, 2), c.value_answer, true);
        check(AskCellNumber(row, 2), c.number_answer, false);
        check(AskSheetCellValue(row, 2, 1), c.sheet_answer, true);
        check(AskCellText(row, 2), c.text_answer, true);
        ++row;
    }
    // No case, not even the error value, may raise a box.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CellValues, QueriesReadTheValueOfTheCellObject) {
    ActiveSheet().Set(3, 1, CellValue::Number(8));
    // The active-sheet query goes through Workbook.ActiveSheet. The sheet query further down goes
    // through Sheets.Item instead.
    AskCellValue(3, 0);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()",
                           L"Worksheet.Cells get()",
                           L"Range.Item get(VT_I4 3, VT_I4 1)",
                           L"Range.Value get()",
                       }));
    // Cleared so that the second list holds only the sheet query's calls.
    Log().Clear();
    AskSheetCellValue(3, 0, 2);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.Sheets get()",
                           L"Sheets.Item get(VT_I4 2)",
                           L"Worksheet.Cells get()",
                           L"Range.Item get(VT_I4 3, VT_I4 1)",
                           L"Range.Value get()",
                       }));
}

// Also run in a process whose user locale is German (tests/CMakeLists.txt sets
// SHEETLNK_TEST_LOCALE for it), where the user's own number text would read
// "1234567,25": the host still gets English (United States) text.
TEST_F(CellValues, TheSheetQueryReadsTheNumberedSheetAndWritesEnglishNumbers) {
    wchar_t locale[MAX_PATH] = {};
    // The variable is set only in the German run. There, the test first proves the locale took
    // effect: the system's own conversion must write a decimal comma.
    if (GetEnvironmentVariableW(L"SHEETLNK_TEST_LOCALE", locale, MAX_PATH) != 0) {
        ASSERT_EQ(LANGIDFROMLCID(GetUserDefaultLCID()), 0x407) << "the German user locale did not take";
        platform::Bstr users;
        ASSERT_EQ(VarBstrFromR8(1234567.25, LOCALE_USER_DEFAULT, 0, users.put()), S_OK);
        ASSERT_EQ(users.view(), L"1234567,25");
    }
    Sheet(2).Set(1, 1, CellValue::Number(1234567.25));
    const Answer answer = AskSheetCellValue(1, 0, 2);
    EXPECT_EQ(answer.code, 1);
    EXPECT_EQ(answer.number, 1234567.25);
    // The host still gets a decimal point and no grouping, whatever the user locale.
    EXPECT_EQ(answer.text, "1234567.25");
}

// A text read as a number must say that number in the user's locale: the
// conversion would skip a group separator (1,5 as 15 in English, 1.5 as 15
// in German), and an ordinary space where the separator is a no-break space
// (1 5 as 15 in French). Also run under a German, a Japanese and a French
// user locale.
TEST_F(CellValues, ATextHoldingAGroupSeparatorComesBackAsTheText) {
    testing_host::ExpectTheUserLocaleTook();
    wchar_t group[8] = {}, decimal[8] = {};
    // The separators come from the running user locale, so each locale run builds its own cases.
    ASSERT_NE(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, group, 8), 0);
    ASSERT_NE(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8), 0);
    const std::wstring g = group, d = decimal;
    struct Case {
        std::wstring text;
        std::optional<double> number;  // nullopt: given as the text
        const char* english;
    };
    // Cases with no number must come back as text: code 2, the number untouched, and the same
    // characters converted by WideToAnsi. The last three are plain numbers in the user's notation,
    // so they come back as code 1 with English text.
    const Case cases[] = {
        {L"1" + g + L"5", std::nullopt, nullptr},
        {L"1" + g + L"000" + d + L"5", std::nullopt, nullptr},
        {L"12" + g + L"345" + g + L"678", std::nullopt, nullptr},
        {L"1 5", std::nullopt, nullptr},
        {L"06 12 34 56 78", std::nullopt, nullptr},
        {L"1\u00A0500", std::nullopt, nullptr},
        {L"1\u202F500", std::nullopt, nullptr},
        {L"1'500", std::nullopt, nullptr},
        {L"1" + d + L"5", 1.5, "1.5"},
        {L"-2" + d + L"25", -2.25, "-2.25"},
        {L"1000", 1000.0, "1000"},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        Sheet(2).Set(row, 1, CellValue::Text(c.text));
        // Texts sit in sheet 2 at column 1, asked as column 0.
        const Answer answer = AskSheetCellValue(row, 0, 2);
        if (c.number) {
            EXPECT_EQ(answer.code, 1);
            EXPECT_EQ(answer.number, *c.number);
            EXPECT_EQ(answer.text, c.english);
        } else {
            EXPECT_EQ(answer.code, 2);
            EXPECT_EQ(answer.number, kUntouchedNumber);
            EXPECT_EQ(answer.text, platform::WideToAnsi(c.text));
        }
        ++row;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CellValues, AFailedReadIsReportedOnceAndLeavesTheOutputsAlone) {
    ActiveSheet().Set(1, 1, CellValue::Number(3));
    // Only the first Value read fails. That is the one the value query makes.
    Log().FailCall(L"Value", 1, 0x800A01A8, L"Object required");
    const Answer answer = AskCellValue(1, 0);
    // A failed read returns 3 and touches neither output.
    EXPECT_EQ(answer.code, 3);
    EXPECT_EQ(answer.number, kUntouchedNumber);
    EXPECT_TRUE(answer.text_untouched);
    ExpectOneReport(L"Object required", "800a01a8");
}

TEST_F(CellValues, EachEntryReportsAFailureAndReturnsItsFailureValue) {
    struct Case {
        const char* name;
        std::function<int()> call;
        int failure;
    };
    double number = 0;
    char* text = nullptr;
    const Case cases[] = {
        {"set number", [&] { return Entry<SetNumber>(7, 5)(ctx_, 1, 0, 1.0); }, 0},
        {"set text", [&] { return Entry<SetText>(7, 4)(ctx_, 1, 0, "x"); }, 0},
        {"put number", [&] { Entry<PutNumber>(7, 7)(ctx_, 1, 0, 1.0); return 0; }, 0},
        {"put string", [&] { Entry<PutString>(7, 6)(ctx_, 1, 0, "x"); return 0; }, 0},
        {"ask value", [&] { return Entry<AskValue>(7, 8)(ctx_, 1, 0, &number, &text); }, 3},
        {"ask text", [&] { return Entry<AskText>(7, 10)(ctx_, 1, 0, &text); }, 3},
        {"ask number", [&] { return Entry<AskNumber>(7, 11)(ctx_, 1, 0, &number); }, 3},
        {"ask sheet value", [&] { return Entry<AskSheetValue>(7, 14)(ctx_, 1, 0, 1, &number, &text); }, 3},
    };
    // Carries the running box count, so each case checks that it added no box.
    std::size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Armed again before each case, on the Worksheet's Cells.
        Log().FailCall(L"Cells", 1, 0x800A03EC, L"", L"Worksheet");
        // Only the log text appended after this point is searched, so a line from an earlier case
        // cannot satisfy this one.
        const std::string log_before = hoststub::State().log;
        EXPECT_EQ(c.call(), c.failure);
        // 0x800A03EC is only logged: no box, one line.
        EXPECT_EQ(Boxes().size(), boxes);
        EXPECT_EQ(hoststub::State().log.size() > log_before.size(), true);
        EXPECT_NE(hoststub::State().log.find("caught com error 800a03ec at", log_before.size()), std::string::npos);
        boxes = Boxes().size();
    }
}

TEST_F(CellValues, ASessionWithoutWorkbookFailsWithEPointer) {
    // With no context, the entry reports E_POINTER itself and never calls Excel. No description
    // comes with it, so the box shows the generic text.
    XLContext* const no_session = nullptr;
    double number = kUntouchedNumber;
    EXPECT_EQ(Entry<AskNumber>(7, 11)(no_session, 1, 0, &number), 3);
    EXPECT_EQ(number, kUntouchedNumber);
    ExpectOneReport(L"COM error code 80004003", "80004003");
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CellValues, StoringAnImageDoesNothingAndReturnsZero) {
    // This entry takes no context, and no Excel call is made.
    EXPECT_EQ(Entry<StoreImage>(7, 18)(1, 2), 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Boxes().empty());
}
