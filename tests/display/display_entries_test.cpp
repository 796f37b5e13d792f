// Title, status bar, window state, user lock, evaluation and the stubs of
// interface 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/open_session.h"
#include "support/user_locale.h"

using excel_standin::CellValue;
using testing_host::OpenSession;

namespace {

using TextEntry = void (*)(XLContext*, const char*);
using ByteEntry = void (*)(XLContext*, char);
using Evaluate = int (*)(XLContext*, const char*, int, double*, char*);

// An expression, what the evaluation returns, and the value and text it
// leaves (-7 and "before" where it writes nothing).
struct Evaluation {
    const char* expression;
    int result;
    double value;
    const char* text;
};

class DisplayEntries : public OpenSession {
protected:
    void ExpectEvaluation(const Evaluation& e) {
        SCOPED_TRACE(e.expression);
        double value = -7.0;
        char text[64] = "before";
        EXPECT_EQ(Entry<Evaluate>(1, 12)(ctx_, e.expression, 0, &value, text), e.result);
        EXPECT_EQ(value, e.value);
        EXPECT_STREQ(text, e.text);
    }
};

}  // namespace

TEST_F(DisplayEntries, TheTitleGoesToTheOleHostNames) {
    Entry<TextEntry>(1, 0)(ctx_, "Bracket \xE9tude");
    EXPECT_EQ(Calls(), std::vector<std::wstring>{L"IOleObject.SetHostNames ole(VT_BSTR \" \", VT_BSTR \"Bracket \u00e9tude\")"});
    EXPECT_EQ(Book().container_app, L" ");
    EXPECT_EQ(Book().container_object, L"Bracket \u00e9tude");
}

TEST_F(DisplayEntries, TheStatusTextGoesToExcelsStatusBar) {
    Entry<TextEntry>(1, 1)(ctx_, "Recalculating");
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{L"Workbook.Application get()",
                                                  L"Application.StatusBar put(VT_BSTR \"Recalculating\")"}));
    EXPECT_EQ(World().excel.Excel().status_bar, CellValue::Text(L"Recalculating"));
}

TEST_F(DisplayEntries, OnlyOneMinimises) {
    const struct {
        char minimise;
        long state;
    } cases[] = {{1, -4140}, {2, -4143}, {0, -4143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.minimise));
        Log().Clear();
        Entry<ByteEntry>(1, 5)(ctx_, c.minimise);
        EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                               L"Workbook.Application get()",
                               L"Application.WindowState put(VT_I4 " + std::to_wstring(c.state) + L")",
                               L"Application.Windows get(VT_I4 1)",
                               L"Window.Activate call()",
                           }));
        EXPECT_EQ(World().excel.Excel().window_state, c.state);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DisplayEntries, AnyNonZeroByteLocksTheUser) {
    for (const char lock : {'\1', '\x80', '\0'}) {
        SCOPED_TRACE(static_cast<int>(lock));
        Log().Clear();
        Entry<ByteEntry>(1, 10)(ctx_, lock);
#ifdef SHEETLNK_LEGACY
        // The legacy build protects the workbook's structure instead.
        EXPECT_EQ(Calls(), (std::vector<std::wstring>{lock ? L"Workbook.Protect call(missing, VT_I2 -1, VT_I2 0)"
                                                           : L"Workbook.Unprotect call(missing)"}));
        EXPECT_EQ(Book().protect_structure, lock != 0);
        EXPECT_TRUE(World().excel.Excel().interactive);
#else
        EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                               L"Workbook.Application get()",
                               lock ? L"Application.Interactive put(VT_BOOL false)"
                                    : L"Application.Interactive put(VT_BOOL true)",
                           }));
        EXPECT_EQ(World().excel.Excel().interactive, lock == 0);
#endif
    }
}

TEST_F(DisplayEntries, AFailureIsReportedWithTheDisplayModulesTag) {
    Log().FailCall(L"StatusBar", 1, 0x800A01A8, L"Status bar refused");
    Entry<TextEntry>(1, 1)(ctx_, "x");
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Status bar refused");
#ifdef SHEETLNK_LEGACY
    EXPECT_NE(HostLog().find("caught com error 800a01a8 at SPRDDisp:"), std::string::npos) << HostLog();
#else
    EXPECT_NE(HostLog().find("caught com error 800a01a8 at .\\SPRDDisp:"), std::string::npos) << HostLog();
#endif
}

TEST_F(DisplayEntries, TheStubsAndTheBellMakeNoExcelCall) {
    EXPECT_EQ(Entry<int (*)()>(1, 4)(), 0);
    for (const int slot : {19, 20, 22}) EXPECT_EQ(Entry<int (*)()>(1, slot)(), 1) << slot;
    for (const int slot : {2, 3, 11, 21}) Entry<void (*)()>(1, slot)();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DisplayEntries, EvaluationUsesAScratchCellBeyondTheUsedRangeAndEmptiesIt) {
    ActiveSheet().Set(2, 2, CellValue::Number(5));
    ActiveSheet().Set(4, 3, CellValue::Number(6));
    const Evaluation cases[] = {
        {"1+2", 1, 3.0, ""},
        {"@1+2", 1, 3.0, ""},
        {"B2*2", 1, 10.0, ""},
        {"\"bolt\"", 2, -7.0, "bolt"},
        {"\"12\"", 1, 12.0, ""},
        {"TRUE", 1, -1.0, ""},
        {"FALSE", 1, 0.0, ""},
        {"1/0", 3, -7.0, "before"},
        {"NoSuchName", 3, -7.0, "before"},
    };
    for (const Evaluation& c : cases) {
        ExpectEvaluation(c);
        EXPECT_EQ(ActiveSheet().Find(5, 4) ? ActiveSheet().Find(5, 4)->formula : L"", L"");
        EXPECT_EQ(ActiveSheet().ValueAt(5, 4), CellValue{});
    }
    Log().Clear();
    double value = 0;
    char text[8] = "";
    Entry<Evaluate>(1, 12)(ctx_, "1", 0, &value, text);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()",
                           L"Worksheet.UsedRange get()",
                           L"Range.Rows get()",
                           L"Range.Count get()",
                           L"Range.Rows get(VT_I4 3)",
                           L"Range.Row get()",
                           L"Range.Columns get()",
                           L"Range.Count get()",
                           L"Range.Columns get(VT_I4 2)",
                           L"Range.Column get()",
                           L"Worksheet.Cells get(VT_I4 5, VT_I4 4)",
                           L"Range.Formula put(VT_BSTR \"=1\")",
                           L"Range.Value get()",
                           L"Range.Formula put(VT_BSTR \"\")",
                       }));
    EXPECT_TRUE(Boxes().empty());
}

// An evaluated text is a number only when it says that number: a text that
// groups its digits (a telephone number among them) stays the text. Also
// run under a German, a Japanese and a French user locale, where the
// conversion skips an ordinary space.
TEST_F(DisplayEntries, AnEvaluatedTextIsANumberOnlyWhenItSaysIt) {
    testing_host::ExpectTheUserLocaleTook();
    const Evaluation cases[] = {
        {"\"1 5\"", 2, -7.0, "1 5"},
        {"\"06 12 34 56 78\"", 2, -7.0, "06 12 34 56 78"},
        {"\"1'500\"", 2, -7.0, "1'500"},
        {"\"1500\"", 1, 1500.0, ""},
    };
    for (const Evaluation& c : cases) ExpectEvaluation(c);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DisplayEntries, AFormulaExcelRefusesGivesThreeAndWritesNothing) {
    Log().FailCall(L"Formula", 1, 0x800A03EC, L"Formula refused");
    double value = -7.0;
    char text[16] = "before";
    EXPECT_EQ(Entry<Evaluate>(1, 12)(ctx_, "1+", 0, &value, text), 3);
    EXPECT_EQ(value, -7.0);
    EXPECT_STREQ(text, "before");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(HostLog(), "");
}
