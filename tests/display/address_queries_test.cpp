// Column letters, address texts and reference extents through interface 1,
// slots 13 to 18.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "hostapi/host_records.h"
#include "sheets/sheet_test_support.h"
#include "support/open_session.h"

using sheet_tests::AnotherWorkbookActive;
using sheet_tests::Joined;
using sheet_tests::RangeToAreaCalls;
using testing_host::OpenSession;

namespace {

using AskColumnLetters = char* (*)(XLContext*, int);
using AskColumnIndex = int (*)(XLContext*, const char*);
using AskAreaAddress = char* (*)(XLContext*, const SPRD_area_t*);
using AskSheetAreaAddress = char* (*)(XLContext*, const SPRD_area_t*, int);
using AskRangeExtent = int (*)(XLContext*, const char*, SPRD_area_t*);
using AskCellPosition = int (*)(XLContext*, const char*, int*, int*);

class AddressQueries : public OpenSession {
protected:
    std::string Letters(int column) { return TakeHostText(Entry<AskColumnLetters>(1, 13)(ctx_, column)); }
    int Index(const char* letters) { return Entry<AskColumnIndex>(1, 14)(ctx_, letters); }
    std::string Address(SPRD_area_t area) { return TakeHostText(Entry<AskAreaAddress>(1, 15)(ctx_, &area)); }
    std::string SheetAddress(SPRD_area_t area, int sheet) {
        return TakeHostText(Entry<AskSheetAreaAddress>(1, 16)(ctx_, &area, sheet));
    }
};

// Excel's own failure (0x800A03EC) is only logged, once per failed entry.
int LoggedExcelFailures(const std::string& log) {
    int count = 0;
    for (std::size_t at = log.find("caught com error 800a03ec at"); at != std::string::npos;
         at = log.find("caught com error 800a03ec at", at + 1))
        ++count;
    return count;
}

bool SameArea(const SPRD_area_t& a, const SPRD_area_t& b) {
    return a.row1 == b.row1 && a.row2 == b.row2 && a.col1 == b.col1 && a.col2 == b.col2 && a.flags == b.flags;
}

}  // namespace

TEST_F(AddressQueries, ColumnLettersComeFromExcelAndTheActiveSheetStaysActive) {
    Book().active_sheet = Book().sheets[2];
    const struct {
        int column;
        const char* letters;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {255, "IV"}};
    for (const auto& c : cases) EXPECT_EQ(Letters(c.column), c.letters) << c.column;
    EXPECT_EQ(Book().active_sheet, Book().sheets[2]);
    Log().Clear();
    Letters(27);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()",
                           L"Workbook.Worksheets get()",
                           L"Worksheets.Item get(VT_I4 1)",
                           L"Worksheet.Columns get()",
                           L"Range.Item get(VT_I4 28)",
                           L"Range.Address get(VT_BOOL false, VT_BOOL false, VT_I4 1)",
                           L"Worksheet.Activate call()",
                       }));
}

TEST_F(AddressQueries, AColumnBeyondTheSheetFailsWithNull) {
    EXPECT_EQ(Entry<AskColumnLetters>(1, 13)(ctx_, 256), nullptr);
    EXPECT_EQ(Entry<AskColumnLetters>(1, 13)(ctx_, -1), nullptr);
    EXPECT_EQ(LoggedExcelFailures(HostLog()), 2);
}

TEST_F(AddressQueries, ColumnLettersReadUpToThreeLettersInAnyCase) {
    const struct {
        const char* letters;
        int index;
    } cases[] = {{"", -1},     {"-", -1},       {"-A", -1},   {"1", -1},  {"A", 0},     {"b", 1},
                 {"Z", 25},    {"AA", 26},      {"AB", 27},   {"IV", 255}, {"iv", 255}, {"ABC", 730},
                 {"XFD", 16383}, {"xfd", 16383}, {"ABCD", 730}, {"A1", 0},  {"AB12", 27}};
    for (const auto& c : cases) EXPECT_EQ(Index(c.letters), c.index) << '"' << c.letters << '"';
    Log().Clear();
    Index("A");
    EXPECT_EQ(Calls(), std::vector<std::wstring>{L"Workbook.ActiveSheet get()"});
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AddressQueries, LettersAndIndexAreInverseOverTheWholeSheet) {
    for (int column = 0; column < 256; ++column) {
        const std::string letters = Letters(column);
        ASSERT_EQ(Index(letters.c_str()), column) << letters;
    }
}

// On the grid of Excel 12.0 and later columns go on past IV to XFD.
TEST_F(AddressQueries, ColumnLettersGoOnPast256ColumnsOnTheLargeGrid) {
    const sheet_tests::UsingGrid large(sheet_tests::kGrids[1]);
    const struct {
        int column;
        const char* letters;
    } cases[] = {{256, "IW"}, {701, "ZZ"}, {702, "AAA"}, {730, "ABC"}, {16383, "XFD"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Letters(c.column), c.letters) << c.column;
        EXPECT_EQ(Index(c.letters), c.column) << c.letters;
    }
    for (int column = 256; column < 16384; column += 97) {
        const std::string letters = Letters(column);
        ASSERT_EQ(Index(letters.c_str()), column) << letters;
    }
    EXPECT_EQ(Address({1, 2, 256, 702, 0x1E}), "IW1:AAA2");
    EXPECT_EQ(Address({1, 0x7FFF, 16383, 16383, 0x1E}), "XFD:XFD");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Entry<AskColumnLetters>(1, 13)(ctx_, 16384), nullptr);
    EXPECT_EQ(LoggedExcelFailures(HostLog()), 1);
}

TEST_F(AddressQueries, AreasBecomeAddressTexts) {
    const struct {
        SPRD_area_t area;
        const char* address;
    } cases[] = {
        {{1, 0x7FFF, 0, 1, 0x1E}, "A:B"},
        {{1, 1, 0, 0, 0x1E}, "A1:A1"},
        {{3, 4, 2, 2, 0}, "C3:C4"},
        {{1000, 2000, 26, 27, 0x1E}, "AA1000:AB2000"},
        {{65535, 65535, 255, 255, 0x1E}, "IV65535:IV65535"},
        {{2, 0x7FFF, 0, 0, 0x1E}, "A2:A32767"},
        // Only rows 1 to 0x7FFF stand for whole columns; a longer block keeps its rows.
        {{1, 0x8000, 0, 0, 0x1E}, "A1:A32768"},
        {{1, 40000, 1, 2, 0x1E}, "B1:C40000"},
        {{1, 65535, 0, 0, 0x1E}, "A1:A65535"},
    };
    for (const auto& c : cases) EXPECT_EQ(Address(c.area), c.address);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AddressQueries, SheetAddressesQuoteTheSheetNameAndRestoreTheActiveSheet) {
    Sheet(2).name = L"Data";
    Sheet(3).name = L"O'Brien's";
    Book().active_sheet = Book().sheets[0];
    const struct {
        SPRD_area_t area;
        int sheet;
        const char* address;
    } cases[] = {
        {{1, 2, 0, 1, 0}, 2, "'Data'!A1:B2"},
        {{1, 0x7FFF, 2, 3, 0}, 2, "'Data'!C:D"},
        {{5, 5, 0, 0, 0}, 3, "'O''Brien''s'!A5:A5"},
        {{7, 8, 255, 255, 0}, 1, "'Sheet1'!IV7:IV8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SheetAddress(c.area, c.sheet), c.address);
        EXPECT_EQ(Book().active_sheet, Book().sheets[0]);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AddressQueries, ASheetAddressIsStillReturnedWhenTheOldSheetCannotBeActivatedAgain) {
    // Activations: the asked sheet, the first worksheet's two column
    // conversions each restoring the asked sheet, then the old sheet.
    Log().FailCall(L"Activate", 4, 0x800A01A8, L"Activate refused", L"Worksheet");
    EXPECT_EQ(SheetAddress({1, 1, 0, 0, 0}, 2), "'Sheet2'!A1:A1");
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Book().active_sheet, Book().sheets[1]);
    Log().FailCall(L"Name", 1, 0x800A01A8, L"Name refused", L"Worksheet");
    EXPECT_EQ(Entry<AskSheetAreaAddress>(1, 16)(ctx_, std::array<SPRD_area_t, 1>{{{1, 1, 0, 0, 0}}}.data(), 3),
              nullptr);
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(AddressQueries, ReferencesGiveTheirExtent) {
    Book().names.push_back({L"Block", L"=Sheet1!$B$2:$C$4", true});
    const struct {
        const char* reference;
        SPRD_area_t area;
    } cases[] = {
        {"B3:D7", {3, 7, 1, 3, 0x1E}},
        {"A1", {1, 1, 0, 0, 0x1E}},
        {"Block", {2, 4, 1, 2, 0x1E}},
        // A whole Excel column: the whole-column form, rows 1 to 0x7FFF.
        {"C:C", {1, 0x7FFF, 2, 2, 0x1E}},
        {"C1:D65535", {1, 65535, 2, 3, 0x1E}},
    };
    for (const auto& c : cases) {
        SPRD_area_t area{};
        EXPECT_EQ(Entry<AskRangeExtent>(1, 17)(ctx_, c.reference, &area), 1) << c.reference;
        EXPECT_TRUE(SameArea(area, c.area)) << c.reference << ": " << area.row1 << ' ' << area.row2 << ' '
                                            << area.col1 << ' ' << area.col2;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AddressQueries, AReferenceExcelCannotResolveLeavesTheOutputsAlone) {
    SPRD_area_t area{9, 9, 9, 9, 9};
    EXPECT_EQ(Entry<AskRangeExtent>(1, 17)(ctx_, "no such name", &area), 0);
    EXPECT_TRUE(SameArea(area, {9, 9, 9, 9, 9}));
    int row = -1, col = -1;
    EXPECT_EQ(Entry<AskCellPosition>(1, 18)(ctx_, "no such name", &row, &col), 0);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(col, -1);
    EXPECT_EQ(LoggedExcelFailures(HostLog()), 2);
}

TEST_F(AddressQueries, ACellPositionIsItsRowAndHostColumn) {
    int row = 0, col = 0;
    EXPECT_EQ(Entry<AskCellPosition>(1, 18)(ctx_, "B3", &row, &col), 1);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.ActiveSheet get()",
                           L"Worksheet.Range get(VT_BSTR \"B3\")",
                           L"Range.Row get()",
                           L"Range.Column get()",
                       }));
}

TEST_F(AddressQueries, ASheetNameReachesTheHostInItsCodePageWithItsApostrophesDoubled) {
    // Katakana SO and the kanji for "table" end in 0x5C in code page 932.
    const std::wstring name = L"\u30bd\u8868's";
    Sheet(2).name = name;
    const std::wstring quoted = L"'\u30bd\u8868''s'!A1:B2";
    std::string expected(64, '\0');
    expected.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_ACP, 0, quoted.c_str(),
                                                                 static_cast<int>(quoted.size()), expected.data(),
                                                                 static_cast<int>(expected.size()), nullptr, nullptr)));
    EXPECT_EQ(SheetAddress({1, 2, 0, 1, 0}, 2), expected);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AddressQueries, ReferencesResolveInTheSessionsWorkbookWhicheverIsActive) {
    Sheet(2).name = L"Data";
    Sheet(3).name = L"It's!";
    Book().active_sheet = Book().sheets[0];
    Book().names.push_back({L"Block", L"=Data!$B$2:$C$4", true});
    Book().names.push_back({L"Here", L"=Sheet1!$D$5", true});
    AnotherWorkbookActive other(Book());
    other.Sheet(1).name = L"Data";
    const struct {
        const char* reference;
        SPRD_area_t area;
        std::vector<std::wstring> calls;
    } cases[] = {
        {"B3:D7", {3, 7, 1, 3, 0x1E}, {L"Workbook.ActiveSheet get()", L"Worksheet.Range get(VT_BSTR \"B3:D7\")"}},
        {"Data!$E$6", {6, 6, 4, 4, 0x1E},
         {L"Workbook.Sheets get()", L"Sheets.Item get(VT_BSTR \"Data\")", L"Worksheet.Range get(VT_BSTR \"$E$6\")"}},
        // An apostrophe doubled and a "!" inside the quotes.
        {"'It''s!'!F7:G8", {7, 8, 5, 6, 0x1E},
         {L"Workbook.Sheets get()", L"Sheets.Item get(VT_BSTR \"It's!\")", L"Worksheet.Range get(VT_BSTR \"F7:G8\")"}},
        // A name on the active sheet is the sheet's Range; one on another
        // sheet, which the sheet's Range refuses, is the name's range.
        {"Here", {5, 5, 3, 3, 0x1E}, {L"Workbook.ActiveSheet get()", L"Worksheet.Range get(VT_BSTR \"Here\")"}},
        {"Block", {2, 4, 1, 2, 0x1E},
         {L"Workbook.ActiveSheet get()", L"Worksheet.Range get(VT_BSTR \"Block\")", L"Workbook.Names get()",
          L"Names.Item get(VT_BSTR \"Block\")", L"Name.RefersToRange get()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        Log().Clear();
        SPRD_area_t area{};
        EXPECT_EQ(Entry<AskRangeExtent>(1, 17)(ctx_, c.reference, &area), 1);
        EXPECT_TRUE(SameArea(area, c.area)) << area.row1 << ' ' << area.row2 << ' ' << area.col1 << ' ' << area.col2;
        EXPECT_EQ(Calls(), Joined({c.calls, RangeToAreaCalls()}));
        int row = 0, col = 0;
        EXPECT_EQ(Entry<AskCellPosition>(1, 18)(ctx_, c.reference, &row, &col), 1);
        EXPECT_EQ(row, c.area.row1);
        EXPECT_EQ(col, c.area.col1);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AddressQueries, AReferenceToAnotherWorkbookOrSeveralSheetsFails) {
    AnotherWorkbookActive other(Book());
    for (const char* reference : {"[Book2]Sheet1!A1", "'[Book2]Sheet1'!A1", "Sheet1:Sheet2!A1", "Nowhere!A1"}) {
        SCOPED_TRACE(reference);
        SPRD_area_t area{9, 9, 9, 9, 9};
        EXPECT_EQ(Entry<AskRangeExtent>(1, 17)(ctx_, reference, &area), 0);
        EXPECT_TRUE(SameArea(area, {9, 9, 9, 9, 9}));
        int row = -1, col = -1;
        EXPECT_EQ(Entry<AskCellPosition>(1, 18)(ctx_, reference, &row, &col), 0);
        EXPECT_EQ(row, -1);
        EXPECT_EQ(col, -1);
    }
    EXPECT_EQ(Log().Count(L"Range", L"Worksheet"), 0u);
}

TEST_F(AddressQueries, ASheetNameInAReferenceIsReadInTheHostsCodePage) {
    // Katakana SO and the kanji for "table" end in 0x5C in code page 932; a
    // code page without them gets a name of its own letters.
    auto narrow = [](const std::wstring& wide) {
        std::string text(64, '\0');
        text.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()),
                                                                 text.data(), static_cast<int>(text.size()), nullptr,
                                                                 nullptr)));
        return text;
    };
    const bool japanese = narrow(L"\u30bd\u8868").find('?') == std::string::npos;
    const std::wstring name = japanese ? L"\u30bd\u8868's!" : L"Ma\u00dfe's!";
    const std::wstring quoted = japanese ? L"'\u30bd\u8868''s!'" : L"'Ma\u00dfe''s!'";
    Sheet(2).name = name;
    AnotherWorkbookActive other(Book());
    const std::string reference = narrow(quoted + L"!C4:D9");
    SPRD_area_t area{};
    EXPECT_EQ(Entry<AskRangeExtent>(1, 17)(ctx_, reference.c_str(), &area), 1);
    EXPECT_TRUE(SameArea(area, {4, 9, 2, 3, 0x1E}));
    EXPECT_EQ(Log().Of(L"Item", L"Sheets").at(0).ToString(), L"Sheets.Item get(VT_BSTR \"" + name + L"\")");
    EXPECT_TRUE(Boxes().empty());
}
