// The session workbook through interface 4: deleting, counting and adding
// sheets, defined names and recalculation, against the stand-in Excel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bstr.h"
#include "sheet_test_support.h"

using excel_standin::CellValue;
using excel_standin::NameModel;
using testing_host::OpenSession;
using namespace sheet_tests;

namespace {

using DeleteSheets = int (*)(XLContext*, int, int);
using AskSheetCount = int (*)(XLContext*);
using AddSheets = int (*)(XLContext*, int, int);
using DefineName = void (*)(XLContext*, const SPRD_area_t*, const char*);
using DefineName3d = void (*)(XLContext*, const SPRD_area3d_t*, const char*);
using DeleteName = void (*)(XLContext*, const char*);
using AskNameArea = int (*)(XLContext*, SPRD_area_t*, const char*);
using AskNameArea3d = int (*)(XLContext*, SPRD_area3d_t*, const char*);
using Recalculate = void (*)(XLContext*);
using Stub = int (*)();

class Workbooks : public OpenSession {
protected:
    excel_standin::ApplicationModel& App() { return *excel_standin::World().application; }
    std::vector<std::wstring> SheetNames() {
        std::vector<std::wstring> names;
        for (const auto& sheet : Book().sheets) names.push_back(sheet->name);
        return names;
    }
    void FiveSheets() {
        Book().sheets.clear();
        Book().active_sheet = nullptr;
        for (int i = 1; i <= 5; ++i) Book().AddWorksheet(L"S" + std::to_wstring(i))->Set(1, 1, CellValue::Number(i));
    }
    static std::vector<int> Fields(const SPRD_area3d_t& a) {
        return {a.row1, a.row2, a.col1, a.col2, a.sheet1, a.sheet2, a.flags};
    }
};

}  // namespace

TEST_F(Workbooks, DeletingSheetsTakesARunFromFirstWithoutAskingAndPutsTheAlertsBack) {
    struct Case {
        int first, count;
        std::vector<std::wstring> left;
    };
    const Case cases[] = {
        {2, 3, {L"S1", L"S5"}}, {1, 0, {L"S1", L"S2", L"S3", L"S4", L"S5"}}, {3, -2, {L"S1", L"S2", L"S3", L"S4", L"S5"}},
        {5, 1, {L"S1", L"S2", L"S3", L"S4"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        FiveSheets();
        App().display_alerts = true;
        App().alerts_shown.clear();
        Log().Clear();
        EXPECT_EQ(Entry<DeleteSheets>(4, 0)(ctx_, c.first, c.count), 1);
        EXPECT_EQ(SheetNames(), c.left);
        EXPECT_TRUE(App().display_alerts);
        EXPECT_TRUE(App().alerts_shown.empty());
        std::vector<std::wstring> expected{L"Workbook.Application get()", L"Application.DisplayAlerts get()",
                                           L"Application.DisplayAlerts put(VT_BOOL false)", L"Workbook.Sheets get()"};
        for (int i = 0; i < c.count; ++i) {
            expected.push_back(L"Sheets.Item get(VT_I4 " + std::to_wstring(c.first) + L")");
            expected.push_back(L"Worksheet.Delete call()");
        }
        expected.push_back(L"Application.DisplayAlerts put(VT_BOOL true)");
        EXPECT_EQ(Calls(), expected);
    }
}

TEST_F(Workbooks, AFailedDeletionKeepsWhatWentAndStillPutsTheAlertsBack) {
    FiveSheets();
    App().display_alerts = true;
    Log().FailCall(L"Delete", 2, 0x800A01A8, L"Delete refused");
    EXPECT_EQ(Entry<DeleteSheets>(4, 0)(ctx_, 1, 3), 0);
    EXPECT_EQ(SheetNames(), (std::vector<std::wstring>{L"S2", L"S3", L"S4", L"S5"}));
    EXPECT_TRUE(App().display_alerts);  // left off, Excel would later close without asking
    ExpectOneReport(Boxes(), HostLog(), L"Delete refused", "800a01a8", kWorkbookTag);
    EXPECT_EQ(Calls().back(), L"Application.DisplayAlerts put(VT_BOOL true)");
    // Alerts the user had turned off stay off.
    App().display_alerts = false;
    EXPECT_EQ(Entry<DeleteSheets>(4, 0)(ctx_, 1, 1), 1);
    EXPECT_FALSE(App().display_alerts);
}

TEST_F(Workbooks, SheetsAreCountedAndAddedBeforeASheet) {
    const int before = Entry<AskSheetCount>(4, 1)(ctx_);
    EXPECT_EQ(before, static_cast<int>(Book().sheets.size()));
    EXPECT_EQ(Entry<AddSheets>(4, 2)(ctx_, 1, 2), 1);
    EXPECT_EQ(Entry<AskSheetCount>(4, 1)(ctx_), before + 2);
    EXPECT_EQ(Book().sheets[2]->name, L"Sheet1");
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.Sheets get()", L"Sheets.Count get()", L"Workbook.Sheets get()",
                           L"Sheets.Item get(VT_I4 1)", L"Sheets.Add call(VT_DISPATCH object, missing, VT_I4 2)",
                           L"Workbook.Sheets get()", L"Sheets.Count get()"}));
    EXPECT_EQ(Entry<AddSheets>(4, 2)(ctx_, 99, 1), 0);
    EXPECT_EQ(Entry<AskSheetCount>(4, 1)(ctx_), before + 2);
}

TEST_F(Workbooks, NamesAreDefinedForAreasAndWholeColumns) {
    Sheet(2).name = L"Data";
    const SPRD_area_t block = Area(1, 2, 0, 1), columns = Area(1, 0x7FFF, 1, 2);
    Entry<DefineName>(4, 3)(ctx_, &block, "Block");
    Entry<DefineName>(4, 3)(ctx_, &columns, "Columns");
    const SPRD_area3d_t on_data{3, 4, 2, 2, 2, 2, 0x1E};
    Entry<DefineName3d>(4, 4)(ctx_, &on_data, "OnData");
    ASSERT_EQ(Book().names.size(), 3u) << HostLog() << testing::PrintToString(Calls());
    EXPECT_EQ(Book().names[0].refers_to, L"=Sheet1!$A$1:$B$2");
    EXPECT_EQ(Book().names[1].refers_to, L"=Sheet1!$B:$C");
    EXPECT_EQ(Book().names[2].refers_to, L"=Data!$C$3:$C$4");
    const auto adds = Log().Of(L"Add", L"Names");
    ASSERT_EQ(adds.size(), 3u);
    EXPECT_EQ(adds[0].ToString(), L"Names.Add call(VT_BSTR \"Block\", VT_DISPATCH object)");
    Log().Clear();
    Entry<DeleteName>(4, 5)(ctx_, "columns");
    EXPECT_EQ(Book().names.size(), 2u);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{L"Workbook.Names get()", L"Names.Item get(VT_BSTR \"columns\")",
                                                  L"Name.Delete call()"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Workbooks, ANamesAreaComesFromItsRange) {
    Book().names.push_back(NameModel{L"Block", L"=Sheet2!$B$3:$D$7"});
    SPRD_area_t area{};
    EXPECT_EQ(Entry<AskNameArea>(4, 6)(ctx_, &area, "Block"), 1);
    EXPECT_TRUE(SameArea(area, Area(3, 7, 1, 3)));
    EXPECT_EQ(Calls(), Joined({{L"Workbook.Names get()", L"Names.Item get(VT_BSTR \"Block\")",
                                L"Name.RefersToRange get()"},
                               RangeToAreaCalls()}));
    // A name the workbook does not define is reported.
    SPRD_area_t untouched = Area(9, 9, 9, 9);
    EXPECT_EQ(Entry<AskNameArea>(4, 6)(ctx_, &untouched, "Nowhere"), 0);
    EXPECT_TRUE(SameArea(untouched, Area(9, 9, 9, 9)));
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(Workbooks, TheThreeDimensionalNameAreaFindsNamesInTwoPhases) {
    Book().names.push_back(NameModel{L"Other", L"=Sheet1!$A$1"});
    Book().names.push_back(NameModel{L"Block", L"=Sheet2!$B$3:$D$7"});
    Book().names.push_back(NameModel{L"Rate", L"=0.25"});
    const std::string long_name = "Name_" + std::string(200, 'x');
    Book().names.push_back(NameModel{std::wstring(long_name.begin(), long_name.end()), L"=Sheet3!$A$1:$A$2"});
    Book().names.push_back(NameModel{std::wstring(long_name.begin(), long_name.end() - 1) + L"y", L"=Sheet1!$C$1"});
    struct Case {
        std::string name;
        int found;
        std::vector<int> area;
        std::vector<std::wstring> item_by_name;  // the second phase's lookup, when it runs
    };
    const std::vector<int> untouched{-1, -1, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"Block", 1, {3, 7, 1, 3, 2, 2, 0x1E}, {}},
        {"BLOCK", 1, {3, 7, 1, 3, 2, 2, 0x1E}, {L"Names.Item get(VT_BSTR \"BLOCK\")"}},
        {"Rate", 0, untouched, {L"Names.Item get(VT_BSTR \"Rate\")"}},  // a constant has no range
        {"Nowhere", 0, untouched, {L"Names.Item get(VT_BSTR \"Nowhere\")"}},
        {long_name, 1, {1, 2, 0, 0, 3, 3, 0x1E}, {}},  // whole names compared, beyond 151 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 10));
        SPRD_area3d_t area{-1, -1, 0, 0, 0, 0, 0};
        Log().Clear();
        EXPECT_EQ(Entry<AskNameArea3d>(4, 7)(ctx_, &area, c.name.c_str()), c.found);
        EXPECT_EQ(Fields(area), c.area);
        // Every name is compared in the first phase.
        EXPECT_EQ(Log().Count(L"Name", L"Name"), 5u);
        const auto by_name = Log().Of(L"Item", L"Names");
        ASSERT_EQ(by_name.size(), 5u + c.item_by_name.size());
        if (!c.item_by_name.empty()) {
            EXPECT_EQ(by_name.back().ToString(), c.item_by_name[0]);
        }
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(HostLog().empty());
}

TEST_F(Workbooks, AFailureWhileGoingThroughTheNamesIsReportedWithZero) {
    Book().names.push_back(NameModel{L"Block", L"=Sheet2!$B$3:$D$7"});
    Log().FailCall(L"Count", 1, 0x800A01A8, L"Names refused", L"Names");
    SPRD_area3d_t area{};
    EXPECT_EQ(Entry<AskNameArea3d>(4, 7)(ctx_, &area, "Block"), 0);
    ExpectOneReport(Boxes(), HostLog(), L"Names refused", "800a01a8", kWorkbookTag);
}

TEST_F(Workbooks, RecalculationRunsInManualModeAndPutsTheModeBack) {
    App().calculation = -4105;
    ActiveSheet().Set(1, 1, CellValue::Number(2));
    ActiveSheet().SetFormula(1, 2, L"=A1*3");
    Entry<Recalculate>(4, 8)(ctx_);
    EXPECT_EQ(App().calculation, -4105);
    EXPECT_EQ(ActiveSheet().ValueAt(1, 2), CellValue::Number(6));
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.Application get()", L"Application.Calculation get()",
                           L"Application.Calculation put(VT_I4 -4135)", L"Workbook.ActiveSheet get()",
                           L"Worksheet.UsedRange get()", L"Range.Calculate call()",
                           L"Application.Calculation put(VT_I4 -4105)"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Workbooks, AFailedRecalculationStillPutsTheModeBack) {
    struct Case {
        const char* member;
        const char* object;
        bool reported;
    };
    const Case cases[] = {
#ifdef SHEETLNK_LEGACY
        {"Calculate", "Range", true},
#else
        {"Calculate", "Range", false},
#endif
        {"UsedRange", "Worksheet", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        App().calculation = -4105;
        const std::size_t boxes = Boxes().size();
        Log().FailCall(std::wstring(c.member, c.member + std::strlen(c.member)), 1, 0x800A01A8, L"Refused",
                       std::wstring(c.object, c.object + std::strlen(c.object)));
        Entry<Recalculate>(4, 8)(ctx_);
        EXPECT_EQ(App().calculation, -4105);  // left manual, Excel would stop recalculating
        EXPECT_EQ(Boxes().size(), boxes + (c.reported ? 1 : 0));
    }
}

TEST_F(Workbooks, TheLastSlotOnlyReturnsOne) {
    EXPECT_EQ(Entry<Stub>(4, 9)(), 1);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Workbooks, AThreeDimensionalNameRefersToItsWholeRowsOnEitherGrid) {
    Sheet(2).name = L"Data";
    for (const Grid& grid : kGrids) {
        SCOPED_TRACE(testing::PrintToString(grid.version));
        const UsingGrid using_grid(grid);
        struct Case {
            SPRD_area3d_t area;
            std::wstring refers_to;
        };
        const std::wstring last = std::to_wstring(grid.rows);
        std::vector<Case> cases = {
            {Area3d(grid.rows - 1, grid.rows, 0, 1, 2), L"=Data!$A$" + std::to_wstring(grid.rows - 1) + L":$B$" + last},
            {Area3d(1, grid.rows, 2, 2, 2), L"=Data!$C:$C"},
            {Area3d(1, 0x7FFF, 2, 3, 2), L"=Data!$C:$D"},
        };
        if (grid.rows > 65536) cases.push_back({Area3d(70000, 70001, 0, 0, 2), L"=Data!$A$70000:$A$70001"});
        for (const Case& c : cases) {
            SCOPED_TRACE(Narrow(c.refers_to));
            Book().names.clear();
            Entry<DefineName3d>(4, 4)(ctx_, &c.area, "Loads");
            ASSERT_EQ(Book().names.size(), 1u) << HostLog();
            EXPECT_EQ(Book().names[0].refers_to, c.refers_to);
            // And the name's area comes back as it went.
            SPRD_area3d_t back{};
            EXPECT_EQ(Entry<AskNameArea3d>(4, 7)(ctx_, &back, "Loads"), 1);
            const bool whole_columns = c.area.row1 == 1 && c.area.row2 == 0x7FFF;
            EXPECT_EQ(back.row1, c.area.row1);
            EXPECT_EQ(back.row2, whole_columns ? grid.rows : c.area.row2);
        }
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(HostLog().empty());
}

TEST_F(Workbooks, NamesAreDefinedInTheSessionWorkbookWhileAnotherIsActive) {
    Sheet(2).name = L"Data";
    const AnotherWorkbookActive other(Book());
    const SPRD_area_t block = Area(1, 2, 0, 1);
    Entry<DefineName>(4, 3)(ctx_, &block, "Block");
    const SPRD_area3d_t on_data = Area3d(3, 4, 2, 2, 2);
    Entry<DefineName3d>(4, 4)(ctx_, &on_data, "OnData");
    ASSERT_EQ(Book().names.size(), 2u) << HostLog();
    // A range of another workbook would be named with its workbook: =[Book2]Sheet1!...
    EXPECT_EQ(Book().names[0].refers_to, L"=Sheet1!$A$1:$B$2");
    EXPECT_EQ(Book().names[1].refers_to, L"=Data!$C$3:$C$4");
    EXPECT_EQ(Log().Count(L"Range", L"Application"), 0u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Workbooks, ANameExcelRefusesIsReportedAndNotDefined) {
    struct Case {
        std::string name;
        const wchar_t* grid;  // the grid it is tried on
        bool refused;
    };
    const Case cases[] = {
        {"1st", L"11.0", true},        // a digit first
        {".Block", L"11.0", true},     // a period first
        {"Block one", L"11.0", true},  // a space
        {"Block-1", L"11.0", true},
        {"A1", L"11.0", true},  // a cell in A1 style
        {"iv65536", L"11.0", true},
        {"XFD1", L"12.0", true},  // a cell of the large grid only
        {"XFD1", L"11.0", false},
        {"R1C1", L"11.0", true},  // a cell in R1C1 style
        {"rc", L"11.0", true},
        {"R2C", L"11.0", true},
        {"R", L"11.0", true},  // the single letters R and C
        {"r", L"11.0", true},
        {"C", L"11.0", true},
        {"c", L"11.0", true},
        {"N" + std::string(255, 'x'), L"11.0", true},  // 256 characters
        {"N" + std::string(254, 'x'), L"11.0", false},
        {"_Block", L"11.0", false},
        {"\\Block", L"11.0", false},
        {"Block.1_a", L"11.0", false},
        {"Rate", L"11.0", false},
        {"RCA", L"11.0", false},
    };
    const SPRD_area_t block = Area(1, 2, 0, 1);
    const SPRD_area3d_t on_sheet2 = Area3d(1, 2, 0, 1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 12) + " on " + Narrow(c.grid));
        excel_standin::World().application->version = c.grid;
        for (int entry : {3, 4}) {
            Book().names.clear();
            const std::string log_before = HostLog();
            if (entry == 3) {
                Entry<DefineName>(4, 3)(ctx_, &block, c.name.c_str());
            } else {
                Entry<DefineName3d>(4, 4)(ctx_, &on_sheet2, c.name.c_str());
            }
            EXPECT_EQ(Book().names.size(), c.refused ? 0u : 1u) << entry;
            const std::string log = HostLog().substr(log_before.size());
            if (c.refused) {
                // Excel's own failure: logged, no box.
                ExpectOneReport({}, log, L"", "800a03ec", kWorkbookTag);
            } else {
                EXPECT_TRUE(log.empty()) << log;
            }
        }
    }
    excel_standin::World().application->version = L"11.0";
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Workbooks, TheThreeDimensionalNameAreaTakesNoNameForALongerOne) {
    struct Case {
        std::vector<NameModel> names;
        const char* asked;
        std::vector<int> area;
    };
    const Case cases[] = {
        {{{L"Name1", L"=Sheet1!$A$1"}, {L"Name10", L"=Sheet2!$B$2"}}, "Name1", {1, 1, 0, 0, 1, 1, 0x1E}},
        {{{L"Name1", L"=Sheet1!$A$1"}, {L"Name10", L"=Sheet2!$B$2"}}, "Name10", {2, 2, 1, 1, 2, 2, 0x1E}},
        {{{L"Name10", L"=Sheet2!$B$2"}, {L"Name1", L"=Sheet1!$A$1"}}, "Name1", {1, 1, 0, 0, 1, 1, 0x1E}},
        {{{L"Name10", L"=Sheet2!$B$2"}, {L"Name1", L"=Sheet1!$A$1"}}, "Name10", {2, 2, 1, 1, 2, 2, 0x1E}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asked) + " after " + Narrow(c.names[0].name));
        Book().names = c.names;
        SPRD_area3d_t area{-1, -1, 0, 0, 0, 0, 0};
        Log().Clear();
        EXPECT_EQ(Entry<AskNameArea3d>(4, 7)(ctx_, &area, c.asked), 1);
        EXPECT_EQ(Fields(area), c.area);
        // Found in the first phase: no lookup by name.
        EXPECT_EQ(Log().Of(L"Item", L"Names").size(), 2u);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Workbooks, TheThreeDimensionalNameAreaIsNotFoundWhenItsSecondLookupFails) {
    // "BLOCK" matches no name byte for byte, so only the lookup by name can find it.
    struct Case {
        const char* member;
        const char* object;
        int nth;
    };
    const Case cases[] = {
        {"Item", "Names", 2},  // the lookup by name, after the one by index
        {"RefersToRange", "Name", 1},
        {"Worksheet", "Range", 1},
        {"Index", "Worksheet", 1},
        {"Row", "Range", 1},
        {"Count", "Range", 2},  // the columns of the range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + "." + c.member);
        Book().names = {NameModel{L"Block", L"=Sheet2!$B$3:$D$7"}};
        const std::wstring member(c.member, c.member + std::strlen(c.member));
        const std::wstring object(c.object, c.object + std::strlen(c.object));
        Log().FailCall(member, c.nth, 0x800A01A8, L"Refused", object);
        SPRD_area3d_t area{-1, -1, 0, 0, 0, 0, 0};
        EXPECT_EQ(Entry<AskNameArea3d>(4, 7)(ctx_, &area, "BLOCK"), 0);
        EXPECT_EQ(Fields(area), (std::vector<int>{-1, -1, 0, 0, 0, 0, 0}));
        Log().ClearFailures();
        // The same lookup without the failure finds it.
        EXPECT_EQ(Entry<AskNameArea3d>(4, 7)(ctx_, &area, "BLOCK"), 1);
        EXPECT_EQ(Fields(area), (std::vector<int>{3, 7, 1, 3, 2, 2, 0x1E}));
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(HostLog().empty());
}

// Names are compared as Excel holds them: a name that narrows to the asked
// spelling in the host's code page (a letter outside it taken for its
// nearest) is another name, whichever comes first. Also run under a German
// and a Japanese user locale.
TEST_F(Workbooks, TheThreeDimensionalNameAreaTakesNoNameThatOnlyNarrowsToTheAskedOne) {
    const NameModel plain{L"Area", L"=Sheet1!$A$1"};
    const NameModel macron{L"\u0100rea", L"=Sheet2!$B$2"};
    const NameModel ending{L"Are\u0101", L"=Sheet3!$C$3"};
    struct Case {
        std::vector<NameModel> names;
        std::vector<int> area;
    };
    const Case cases[] = {
        {{plain, macron, ending}, {1, 1, 0, 0, 1, 1, 0x1E}},
        {{macron, ending, plain}, {1, 1, 0, 0, 1, 1, 0x1E}},
        {{macron, plain, ending}, {1, 1, 0, 0, 1, 1, 0x1E}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.names[0].name) + " first");
        Book().names = c.names;
        SPRD_area3d_t area{-1, -1, 0, 0, 0, 0, 0};
        Log().Clear();
        EXPECT_EQ(Entry<AskNameArea3d>(4, 7)(ctx_, &area, "Area"), 1);
        EXPECT_EQ(Fields(area), c.area);
        // Found in the first phase: no lookup by name.
        EXPECT_EQ(Log().Of(L"Item", L"Names").size(), 3u);
    }
    // A name the host's code page cannot spell is not found by its narrowed
    // spelling either.
    Book().names = {macron};
    SPRD_area3d_t area{-1, -1, 0, 0, 0, 0, 0};
    const std::string narrowed = platform::WideToAnsi(macron.name);
    const bool spelled = platform::AnsiToWide(narrowed.c_str()) == macron.name;
    EXPECT_EQ(Entry<AskNameArea3d>(4, 7)(ctx_, &area, narrowed.c_str()), spelled ? 1 : 0) << narrowed;
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(HostLog().empty());
}
