// Importing, merging and exporting workbook files through interface 0,
// slots 8, 10 and 11, against the stand-in Excel.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "file_helpers.h"
#include "support/open_session.h"

using excel_standin::CellValue;
using testing_host::OpenSession;
using namespace files_test;

namespace {

using ImportWorkbook = int (*)(XLContext*, const char*);
using MergeWorkbook = int (*)(XLContext*, int, const char*, int, int);
using Export = int (*)(XLContext*, int, const char*);

#ifdef SHEETLNK_LEGACY
constexpr char kCreateTag[] = "SPRDCreate";
#else
constexpr char kCreateTag[] = ".\\\\SPRDCreate";
#endif

class WorkbookFiles : public OpenSession {
protected:
    int Import(const std::string& path) { return Entry<ImportWorkbook>(0, 8)(ctx_, path.c_str()); }
    int Merge(const std::string& path, int row, int col) { return Entry<MergeWorkbook>(0, 10)(ctx_, 4, path.c_str(), row, col); }
    int ExportAs(int code, const std::string& path) { return Entry<Export>(0, 11)(ctx_, code, path.c_str()); }

    std::vector<std::wstring> SheetNames() const {
        std::vector<std::wstring> names;
        for (const auto& sheet : Book().sheets) names.push_back(sheet->name);
        return names;
    }
    // One box and one log line for a COM error caught by the entry.
    void ExpectOneReport(const char* hresult) {
        // 800a03ec is only logged, without a box.
        EXPECT_EQ(Boxes().size(), std::string(hresult) == "800a03ec" ? 0u : 1u);
        EXPECT_TRUE(std::regex_match(HostLog(), std::regex(std::string("SHEETLNK: caught com error ") + hresult +
                                                           " at " + kCreateTag + ":[0-9]+\n")))
            << HostLog();
    }
    // The session's workbook as a text: its sheets in order, each with its
    // kind, name, visibility and cells, the active sheet and the defined names.
    std::wstring SessionState() const {
        std::wstring state;
        for (const auto& sheet : Book().sheets) {
            state += (sheet->kind == excel_standin::SheetModel::Kind::Chart ? L"chart " : L"sheet ") + sheet->name +
                     (sheet->visible ? L"" : L" hidden") + L":";
            for (const auto& [at, cell] : sheet->cells) {
                state += L" " + std::to_wstring(at.first) + L"," + std::to_wstring(at.second) + L"=" +
                         std::to_wstring(static_cast<int>(cell.value.kind)) + L"/" + std::to_wstring(cell.value.number) +
                         L"/" + cell.value.text + L"/" + cell.formula;
            }
            state += L"\n";
        }
        state += L"active " + (Book().active_sheet ? Book().active_sheet->name : L"none") + L"\n";
        for (const auto& name : Book().names) state += L"name " + name.name + L" " + name.refers_to + L"\n";
        return state;
    }
    // The workbooks open in Excel besides the session's.
    std::vector<std::shared_ptr<excel_standin::WorkbookModel>> OtherOpenBooks() {
        std::vector<std::shared_ptr<excel_standin::WorkbookModel>> open;
        for (const auto& book : World().excel.Excel().workbooks)
            if (!book->closed && book.get() != &Book()) open.push_back(book);
        return open;
    }
    // A workbook file opened by the user, its first cell changed and not saved.
    std::shared_ptr<excel_standin::WorkbookModel> OpenedByTheUser(const std::string& path) {
        auto users = World().excel.Excel().AddWorkbook(0);
        EXPECT_TRUE(excel_standin::ReadWorkbookFile(Wide(path), users.get()));
        users->name = Wide(path.substr(path.find_last_of('\\') + 1));
        users->path = Wide(path.substr(0, path.find_last_of('\\')));
        users->sheets[0]->Set(1, 1, CellValue::Number(2));
        users->saved = false;
        return users;
    }
    // Three worksheets with a cell each, in a workbook file.
    std::string ThreeSheetFile() {
        auto book = Workbook({L"Alpha", L"Beta", L"Gamma"});
        book->sheets[0]->Set(1, 1, CellValue::Number(1));
        book->sheets[1]->Set(2, 2, CellValue::Text(L"two"));
        book->sheets[2]->SetFormula(3, 3, L"=1+2");
        const std::string path = World().PartPath("three.xls");
        EXPECT_TRUE(WriteWorkbookFile(path, *book));
        return path;
    }
};

TEST_F(WorkbookFiles, ImportReplacesTwoWorksheetsByTheFilesThree) {
    Book().sheets.pop_back();  // two worksheets, no chart sheet
    Book().active_sheet = Book().sheets.front();
    const std::string path = ThreeSheetFile();
    Log().Clear();

    EXPECT_EQ(Import(path), 1);
    EXPECT_EQ(SheetNames(), (std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}));
    EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(1));
    EXPECT_EQ(Sheet(2).ValueAt(2, 2), CellValue::Text(L"two"));
    EXPECT_EQ(Sheet(3).At(3, 3).formula, L"=1+2");
    EXPECT_TRUE(World().excel.Excel().display_alerts);
    EXPECT_TRUE(Boxes().empty());
    const std::wstring wide_path = Wide(path);
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"Workbook.Application get()",
                           L"Application.DisplayAlerts get()",
                           L"Workbook.Worksheets get()",
                           L"Worksheets.Count get()",
                           L"Application.DisplayAlerts put(VT_BOOL false)",
                           // The workbooks open before, then the file.
                           L"Application.Workbooks get()",
                           L"Workbooks.Count get()",
                           L"Workbooks.Item get(VT_I4 1)",
                           L"Workbooks.Open get(VT_BSTR \"" + wide_path + L"\")",
                           // The file's worksheets, the session's, and the sheets that stay.
                           L"Workbook.Worksheets get()",
                           L"Worksheets.Count get()",
                           L"Worksheets.Item get(VT_I4 1)",
                           L"Worksheet.Name get()",
                           L"Worksheet.Visible get()",
                           L"Worksheets.Item get(VT_I4 2)",
                           L"Worksheet.Name get()",
                           L"Worksheet.Visible get()",
                           L"Worksheets.Item get(VT_I4 3)",
                           L"Worksheet.Name get()",
                           L"Worksheet.Visible get()",
                           L"Worksheets.Item get(VT_I4 1)",
                           L"Worksheet.Name get()",
                           L"Worksheets.Item get(VT_I4 2)",
                           L"Worksheet.Name get()",
                           L"Workbook.Sheets get()",
                           L"Sheets.Count get()",
                           L"Sheets.Item get(VT_I4 1)",
                           L"Worksheet.Name get()",
                           L"Sheets.Item get(VT_I4 2)",
                           L"Worksheet.Name get()",
                           // What an undo would need, then the move.
                           L"Workbook.ActiveSheet get()",
                           L"Workbook.Names get()",
                           L"Names.Count get()",
                           L"Sheets.Item get(VT_I4 1)",
                           L"Worksheets.Move call(VT_DISPATCH object, missing)",
                           L"Worksheets.Item get(VT_I4 1)",
                           L"Worksheet.Name get()",
                           L"Worksheets.Item get(VT_I4 2)",
                           L"Worksheet.Name get()",
                           L"Worksheets.Item get(VT_I4 3)",
                           L"Worksheet.Name get()",
                           L"Worksheets.Item get(VT_I4 4)",
                           L"Worksheet.Delete call()",
                           L"Worksheets.Item get(VT_I4 4)",
                           L"Worksheet.Delete call()",
                           // The file closed by itself once its last sheet had moved out.
                           L"Application.Workbooks get()",
                           L"Workbooks.Count get()",
                           L"Workbooks.Item get(VT_I4 1)",
                           L"Application.DisplayAlerts put(VT_BOOL true)",
                       }));
    // Moving every sheet out of the opened workbook closed it.
    int open_books = 0;
    for (const auto& book : World().excel.Excel().workbooks) open_books += !book->closed;
    EXPECT_EQ(open_books, 1);
}

// Opening comes first: a file Excel cannot open leaves the workbook as it
// was, and the alerts on.
TEST_F(WorkbookFiles, AnImportOfAMissingFileLeavesTheWorkbookAsItWas) {
    Sheet(1).Set(1, 1, CellValue::Number(5));
    const std::vector<std::wstring> before = SheetNames();
    EXPECT_EQ(Import(World().PartPath("missing.xls")), 0);
    EXPECT_EQ(SheetNames(), before);
    EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(5));
    EXPECT_TRUE(World().excel.Excel().display_alerts);
    ExpectOneReport("800a03ec");
    EXPECT_EQ(Log().Count(L"Delete"), 0u);
}

// The incoming worksheets come in before the session's go: a file whose
// worksheets will not move leaves the session's worksheets, their cells and
// the active sheet as they were, and the alerts on.
TEST_F(WorkbookFiles, AnImportWhoseSheetsWillNotMoveLeavesTheWorkbookAsItWas) {
    auto protected_book = Workbook({L"Alpha", L"Beta"});
    protected_book->protect_structure = true;
    auto charts_only = std::make_shared<excel_standin::WorkbookModel>();
    charts_only->active_sheet = charts_only->AddChartSheet(L"Chart1");
    const struct {
        const char* name;
        std::shared_ptr<excel_standin::WorkbookModel> book;
        const char* hresult;  // 800a03ec is only logged; the import's own refusal shows a box
    } cases[] = {{"structure protected", protected_book, "800a03ec"}, {"chart sheets only", charts_only, "80004005"}};
    Sheet(1).Set(1, 1, CellValue::Number(5));
    Sheet(2).Set(2, 2, CellValue::Text(L"kept"));
    Book().active_sheet = Book().sheets[1];
    const std::vector<std::wstring> before = SheetNames();
    ASSERT_GE(before.size(), 2u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = World().PartPath("unmovable.xls");
        ASSERT_TRUE(WriteWorkbookFile(path, *c.book));
        const std::string log_before = HostLog();
        const std::size_t boxes_before = Boxes().size();
        EXPECT_EQ(Import(path), 0);
        EXPECT_EQ(SheetNames(), before);
        EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(5));
        EXPECT_EQ(Sheet(2).ValueAt(2, 2), CellValue::Text(L"kept"));
        EXPECT_EQ(Book().active_sheet, Book().sheets[1]);
        EXPECT_TRUE(World().excel.Excel().display_alerts);
        EXPECT_EQ(Boxes().size(), boxes_before + (std::string(c.hresult) == "800a03ec" ? 0 : 1));
        EXPECT_TRUE(std::regex_match(HostLog().substr(log_before.size()),
                                     std::regex(std::string("SHEETLNK: caught com error ") + c.hresult + " at " +
                                                kCreateTag + ":[0-9]+\n")))
            << HostLog();
        EXPECT_TRUE(OtherOpenBooks().empty()) << "the file the import opened is closed";
    }
}

// An incoming worksheet named as one of the session's keeps its name once
// the session's has gone.
TEST_F(WorkbookFiles, AnImportedSheetKeepsTheNameOfASheetItReplaces) {
    Book().sheets.resize(2);
    Book().sheets[0]->name = L"Beta";
    Book().sheets[1]->name = L"alpha";
    Book().active_sheet = Book().sheets.front();
    const std::string path = ThreeSheetFile();
    EXPECT_EQ(Import(path), 1);
    EXPECT_EQ(SheetNames(), (std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}));
    EXPECT_EQ(Sheet(2).ValueAt(2, 2), CellValue::Text(L"two"));
    EXPECT_TRUE(Boxes().empty());
}

// Whatever stops an import, it stops before the first of the session's
// worksheets goes, or takes back what came in: the session's sheets, their
// names and cells, the active sheet and the defined names are as they were,
// and the file is on disk as it was and no longer open in Excel.
TEST_F(WorkbookFiles, AnImportThatCannotFinishLeavesTheSessionAndTheFileAsTheyWere) {
    auto named_like_a_chart = Workbook({L"Other", L"DATA"});
    auto all_hidden = Workbook({L"H1", L"H2"});
    for (auto& sheet : all_hidden->sheets) sheet->visible = false;
    all_hidden->active_sheet = all_hidden->AddChartSheet(L"Shown");
    auto clashing = Workbook({L"sheet2", L"New"});
    clashing->sheets[0]->Set(4, 4, CellValue::Text(L"incoming"));
    clashing->names.push_back({L"Incoming", L"=sheet2!$D$4", true});  // comes in with its sheet
    const struct {
        const char* name;
        std::shared_ptr<excel_standin::WorkbookModel> file;
        bool chart_sheet_data;   // the session has a chart sheet "Data"
        bool fail_first_delete;  // Excel refuses to delete the session's first worksheet
        const char* hresult;     // reported; 80004005 with a box
        const wchar_t* box;      // a text the box holds
    } cases[] = {
        {"a worksheet named like a chart sheet that stays", named_like_a_chart, true, false, "80004005", L"\"DATA\""},
        {"the file's worksheets all hidden", all_hidden, false, false, "80004005", L"hidden"},
        {"the first delete refused after a name was taken back", clashing, false, true, "800a03ec", nullptr},
    };
    Sheet(1).Set(1, 1, CellValue::Number(5));
    Sheet(2).Set(2, 2, CellValue::Text(L"kept"));
    Sheet(3).SetFormula(3, 3, L"=Sheet2!B2");
    Book().names.push_back({L"Total", L"=Sheet2!$B$2", true});
    Book().active_sheet = Book().sheets[1];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.chart_sheet_data) Book().AddChartSheet(L"Data");
        const auto sheets_before = Book().sheets;
        const std::wstring before = SessionState();
        const std::string path = World().PartPath("refused.xls");
        ASSERT_TRUE(WriteWorkbookFile(path, *c.file));
        const std::string file_before = ReadBytes(path);
        const std::string log_before = HostLog();
        const std::size_t boxes_before = Boxes().size();
        Log().Clear();
        if (c.fail_first_delete) Log().FailCall(L"Delete", 1, 0x800A03EC, L"Delete method of Worksheet class failed");

        EXPECT_EQ(Import(path), 0);
        Log().ClearFailures();
        EXPECT_EQ(SessionState(), before);
        EXPECT_EQ(Book().sheets, sheets_before) << "the session's own sheets, not copies";
        EXPECT_TRUE(World().excel.Excel().display_alerts);
        EXPECT_TRUE(OtherOpenBooks().empty()) << "the file the import opened is closed";
        EXPECT_EQ(Log().Count(L"Save"), 0u);
        EXPECT_EQ(ReadBytes(path), file_before);
        EXPECT_TRUE(std::regex_match(HostLog().substr(log_before.size()),
                                     std::regex(std::string("SHEETLNK: caught com error ") + c.hresult + " at " +
                                                kCreateTag + ":[0-9]+\n")))
            << HostLog();
        ASSERT_EQ(Boxes().size(), boxes_before + (c.box ? 1 : 0));
        if (c.box) {
            EXPECT_NE(Boxes().back().text.find(c.box), std::wstring::npos);
        }
        if (c.chart_sheet_data) Book().sheets.pop_back();
    }
}

// A workbook the import opened itself is closed again without saving once
// its worksheets are in, also when it keeps a chart sheet: the file on disk
// keeps its worksheets.
TEST_F(WorkbookFiles, AnImportClosesTheFileItOpenedWithoutSavingIt) {
    auto file = Workbook({L"Alpha", L"Beta"});
    file->sheets[0]->Set(1, 1, CellValue::Number(1));
    file->AddChartSheet(L"Plot");
    const std::string path = World().PartPath("with_chart.xls");
    ASSERT_TRUE(WriteWorkbookFile(path, *file));
    const std::string file_before = ReadBytes(path);
    Log().Clear();

    EXPECT_EQ(Import(path), 1);
    EXPECT_EQ(SheetNames(), (std::vector<std::wstring>{L"Alpha", L"Beta"}));
    EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(1));
    EXPECT_TRUE(OtherOpenBooks().empty());
    EXPECT_EQ(Log().Of(L"Close", L"Workbook").size(), 1u);
    EXPECT_EQ(Log().Of(L"Close", L"Workbook").at(0).ToString(), L"Workbook.Close call(VT_BOOL false)");
    EXPECT_EQ(ReadBytes(path), file_before);
    EXPECT_TRUE(Boxes().empty());
}

// A file the user already has open gives copies of its worksheets, with the
// user's unsaved changes; the user's workbook stays open, as it was.
TEST_F(WorkbookFiles, AnImportOfAFileTheUserHasOpenLeavesTheUsersWorkbookAsItWas) {
    const std::string path = ThreeSheetFile();
    auto users = OpenedByTheUser(path);
    const auto users_sheets = users->sheets;
    Log().Clear();

    EXPECT_EQ(Import(path), 1);
    EXPECT_EQ(SheetNames(), (std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}));
    EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(2)) << "the user's unsaved change came in";
    EXPECT_FALSE(users->closed);
    EXPECT_FALSE(users->saved);
    EXPECT_EQ(users->sheets, users_sheets);
    EXPECT_EQ(users->sheets[0]->ValueAt(1, 1), CellValue::Number(2));
    EXPECT_NE(Book().sheets[0], users_sheets[0]);
    EXPECT_EQ(Log().Count(L"Close", L"Workbook"), 0u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(WorkbookFiles, AFailingImportStillPutsTheAlertsBack) {
    const std::string path = ThreeSheetFile();
    Log().FailCall(L"Move", 1, E_FAIL, L"", L"Worksheets");
    EXPECT_EQ(Import(path), 0);
    ExpectOneReport("80004005");
    EXPECT_TRUE(World().excel.Excel().display_alerts);
}

// The offsets name the host cell on which the source's A1 lands.
TEST_F(WorkbookFiles, MergePastesEveryUsedRangeAtTheOffsets) {
    struct Case {
        const char* name;
        int row_offset, col_offset;
        long source_row, source_col;  // the used range's first cell
        long target_row, target_col;
    };
    const Case cases[] = {
        {"own place", 1, 0, 1, 1, 1, 1},
        {"A1 to C11", 11, 2, 1, 1, 11, 3},
        {"B3 to B3", 1, 0, 3, 2, 3, 2},
        {"B3 moved by (11, 2)", 11, 2, 3, 2, 13, 4},
        {"the last column and row", 1, 0, 65536, 256, 65536, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& sheet : Book().sheets) sheet->cells.clear();
        auto source = Workbook({L"S1"});
        const bool block = c.source_col < 256;  // a 2 x 2 used range with two blanks
        source->sheets[0]->Set(c.source_row, c.source_col, CellValue::Number(7));
        if (block) source->sheets[0]->Set(c.source_row + 1, c.source_col + 1, CellValue::Text(L"x"));
        const std::string path = World().PartPath("source.xls");
        ASSERT_TRUE(WriteWorkbookFile(path, *source));
        if (block) Sheet(1).Set(c.target_row, c.target_col + 1, CellValue::Text(L"kept"));
        Book().active_sheet = Book().sheets[1];
        EXPECT_EQ(Merge(path, c.row_offset, c.col_offset), 1);
        EXPECT_EQ(Sheet(1).ValueAt(c.target_row, c.target_col), CellValue::Number(7));
        if (block) {
            EXPECT_EQ(Sheet(1).ValueAt(c.target_row + 1, c.target_col + 1), CellValue::Text(L"x"));
            EXPECT_EQ(Sheet(1).ValueAt(c.target_row, c.target_col + 1), CellValue::Text(L"kept")) << "blanks skipped";
        }
        EXPECT_EQ(Book().active_sheet, Book().sheets[1]) << "the active sheet is active again";
        EXPECT_TRUE(World().excel.Excel().display_alerts);
        EXPECT_TRUE(Boxes().empty());
    }
}

TEST_F(WorkbookFiles, MergeOfASourceWithMoreWorksheetsAddsThemAtTheEnd) {
    Book().sheets.resize(1);
    Book().active_sheet = Book().sheets.front();
    auto source = Workbook({L"S1", L"S2", L"S3"});
    for (long i = 0; i < 3; ++i) source->sheets[i]->Set(2, 2, CellValue::Number(static_cast<double>(i + 1)));
    const std::string path = World().PartPath("more.xls");
    ASSERT_TRUE(WriteWorkbookFile(path, *source));
    Log().Clear();

    EXPECT_EQ(Merge(path, 1, 0), 1);
    ASSERT_EQ(Book().sheets.size(), 3u);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Sheet(i).ValueAt(2, 2), CellValue::Number(i));
    EXPECT_EQ(Log().Count(L"Add", L"Worksheets"), 2u);
    for (const auto& add : Log().Of(L"Add", L"Worksheets")) {
        ASSERT_EQ(add.args.size(), 4u);
        EXPECT_EQ(add.args[0].ToString(), L"missing");
        EXPECT_EQ(add.args[1].ToString(), L"VT_DISPATCH object");
        EXPECT_EQ(add.args[2].ToString(), L"VT_I4 1");
        EXPECT_EQ(add.args[3].ToString(), L"missing");
    }
    EXPECT_EQ(Book().active_sheet, Book().sheets[0]);
    // The first worksheet's calls, in order.
    const std::vector<std::wstring> calls = Calls();
    const std::wstring wide_path = Wide(path);
    std::vector<std::wstring> head = {
        L"Workbook.Application get()",
        L"Application.DisplayAlerts get()",
        L"Application.DisplayAlerts put(VT_BOOL false)",
        L"Workbook.ActiveSheet get()",
        L"Application.Workbooks get()",
        L"Workbooks.Count get()",
        L"Workbooks.Item get(VT_I4 1)",
        L"Workbooks.Open get(VT_BSTR \"" + wide_path + L"\")",
        L"Workbook.Worksheets get()",
        L"Worksheets.Count get()",
        L"Workbook.Worksheets get()",
        L"Worksheets.Count get()",
        L"Worksheets.Item get(VT_I4 1)",
        L"Worksheet.UsedRange get()",
        L"Range.Row get()",
        L"Range.Column get()",
    };
#ifdef SHEETLNK_LEGACY
    // The legacy build leaves the alerts alone.
    std::erase_if(head, [](const std::wstring& call) { return call.starts_with(L"Application.DisplayAlerts"); });
#endif
    ASSERT_GE(calls.size(), head.size());
    EXPECT_EQ(std::vector<std::wstring>(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    std::vector<std::wstring> tail = {
        L"Workbook.Close call(missing, missing, missing)",
        L"Worksheet.Activate call()",
        L"Application.DisplayAlerts put(VT_BOOL true)",
    };
#ifdef SHEETLNK_LEGACY
    tail.pop_back();
    tail.insert(tail.begin(), L"Range.PasteSpecial call(VT_I4 -4104, VT_I4 -4142, VT_I2 -1, missing)");
#endif
    EXPECT_EQ(std::vector<std::wstring>(calls.end() - static_cast<std::ptrdiff_t>(tail.size()), calls.end()), tail);
    const auto pastes = Log().Of(L"PasteSpecial");
    ASSERT_EQ(pastes.size(), 3u);
    EXPECT_EQ(pastes[0].ToString(), L"Range.PasteSpecial call(VT_I4 -4104, VT_I4 -4142, VT_I2 -1, missing)");
    EXPECT_EQ(Log().Of(L"Copy")[0].ToString(), L"Range.Copy call(missing)");
    EXPECT_EQ(Log().Of(L"Range", L"Worksheet")[0].ToString(), L"Worksheet.Range get(VT_BSTR \"B2:B2\")");
}

TEST_F(WorkbookFiles, AFailingMergeIsReportedAndPutsTheAlertsBack) {
    auto source = Workbook({L"S1"});
    source->sheets[0]->Set(1, 1, CellValue::Number(1));
    const std::string path = World().PartPath("fails.xls");
    ASSERT_TRUE(WriteWorkbookFile(path, *source));
    Log().FailCall(L"PasteSpecial", 1, 0x800A03EC, L"PasteSpecial method of Range class failed");
    EXPECT_EQ(Merge(path, 1, 0), 0);
    EXPECT_TRUE(OtherOpenBooks().empty()) << "the source the merge opened is closed";
    EXPECT_EQ(Boxes().size(), 0u) << "800a03ec is only logged";
    EXPECT_TRUE(std::regex_match(HostLog(), std::regex(std::string("SHEETLNK: caught com error 800a03ec at ") +
                                                       kCreateTag + ":[0-9]+\n")));
#ifndef SHEETLNK_LEGACY
    EXPECT_TRUE(World().excel.Excel().display_alerts);
#endif
}

// Excel hands back a workbook the user has open: the merge pastes from it
// and leaves it open, with the user's unsaved changes; a workbook the merge
// opened itself is closed again.
TEST_F(WorkbookFiles, AMergeClosesOnlyAWorkbookItOpened) {
    auto source = Workbook({L"S1"});
    source->sheets[0]->Set(1, 1, CellValue::Number(1));
    const std::string path = World().PartPath("users.xls");
    ASSERT_TRUE(WriteWorkbookFile(path, *source));

    EXPECT_EQ(Merge(path, 1, 0), 1);
    int open_books = 0;
    for (const auto& book : World().excel.Excel().workbooks) open_books += !book->closed;
    EXPECT_EQ(open_books, 1) << "the workbook the merge opened is closed";

    auto users = OpenedByTheUser(path);
    Log().Clear();
    for (int fail : {0, 1}) {
        SCOPED_TRACE(fail ? "a failing paste" : "a merge");
        if (fail) Log().FailCall(L"PasteSpecial", 1, 0x800A03EC, L"PasteSpecial method of Range class failed");
        EXPECT_EQ(Merge(path, 1, 0), fail ? 0 : 1);
        Log().ClearFailures();
        EXPECT_FALSE(users->closed);
        EXPECT_FALSE(users->saved);
        EXPECT_EQ(users->sheets[0]->ValueAt(1, 1), CellValue::Number(2));
        if (!fail) {
            EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(2)) << "pasted from the user's workbook";
        }
    }
    EXPECT_EQ(Log().Count(L"Close", L"Workbook"), 0u);
}

// Whether the merge opened its source is decided by the workbook, not by how
// many are open: a workbook that something else opens or closes while Excel
// opens the source changes nothing.
TEST_F(WorkbookFiles, AMergeClosesExactlyWhatItOpenedWhateverElseOpensOrCloses) {
    auto source = Workbook({L"S1"});
    source->sheets[0]->Set(1, 1, CellValue::Number(1));
    const std::string path = World().PartPath("meanwhile.xls");
    ASSERT_TRUE(WriteWorkbookFile(path, *source));
    for (const bool users_source : {true, false}) {
        SCOPED_TRACE(users_source ? "the user's source, a workbook opened meanwhile"
                                  : "a source not open, a workbook closed meanwhile");
        for (auto& book : OtherOpenBooks()) book->closed = true;
        std::shared_ptr<excel_standin::WorkbookModel> users = users_source ? OpenedByTheUser(path) : nullptr;
        if (users_source) {
            Log().OnNextCall(L"Open", [this] { World().excel.Excel().AddWorkbook(1); });
        } else {
            auto other = World().excel.Excel().AddWorkbook(1);
            Log().OnNextCall(L"Open", [other] { other->closed = true; });
        }
        EXPECT_EQ(Merge(path, 1, 0), 1);
        bool source_open = false;
        for (const auto& book : OtherOpenBooks()) source_open = source_open || book->name == L"meanwhile.xls";
        EXPECT_EQ(source_open, users_source);
        if (users) {
            EXPECT_FALSE(users->closed);
            EXPECT_FALSE(users->saved);
        }
    }
}

#ifdef SHEETLNK_LEGACY
TEST_F(WorkbookFiles, LegacyMergeTakesOnlyXlsAndTmpFilesAndLeavesTheAlertsAlone) {
    // A path of its own: the test's folder name may itself hold ".tmp".
    EXPECT_EQ(Merge("C:\\parts\\source.csv", 1, 0), 0);
    EXPECT_TRUE(Calls().empty()) << testing::PrintToString(Calls());
    auto source = Workbook({L"S1"});
    source->sheets[0]->Set(1, 1, CellValue::Number(3));
    const std::string path = World().PartPath("source.tmp");
    ASSERT_TRUE(WriteWorkbookFile(path, *source));
    EXPECT_EQ(Merge(path, 1, 0), 1);
    EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(3));
    EXPECT_EQ(Log().Count(L"DisplayAlerts"), 0u);
}

TEST_F(WorkbookFiles, LegacyExportDoesNothing) {
    EXPECT_EQ(ExportAs(5, World().PartPath("out.csv")), 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(Exists(World().PartPath("out.csv")));
}
#else
TEST_F(WorkbookFiles, ExportSavesInTheFormatOfTheHostCode) {
    Sheet(1).Set(1, 1, CellValue::Number(1.5));
    Sheet(1).Set(1, 2, CellValue::Text(L"a,b"));
    Sheet(1).Set(2, 1, CellValue::Text(L"x"));
    Book().active_sheet = Book().sheets[0];
    const struct {
        int code;
        const char* file;
        long file_format;
        const char* content;  // null: the stand-in's workbook format
    } cases[] = {
        {5, "out.csv", 6, "1.5,\"a,b\"\r\nx,\r\n"},
        {6, "out.txt", -4158, "1.5\ta,b\r\nx\t\r\n"},
        {0, "out0.xls", -4143, nullptr},
        {7, "out7.xls", -4143, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Log().Clear();
        const std::string path = World().PartPath(c.file);
        EXPECT_EQ(ExportAs(c.code, path), 1);
        EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                               L"Workbook.Application get()",
                               L"Application.DisplayAlerts get()",
                               L"Application.DisplayAlerts put(VT_BOOL false)",
                               L"Workbook.SaveAs call(VT_BSTR \"" + Wide(path) + L"\", VT_I4 " +
                                   std::to_wstring(c.file_format) + L", missing, missing, missing, missing, VT_I4 1)",
                               L"Application.DisplayAlerts put(VT_BOOL true)",
                           }));
        if (c.content) {
            EXPECT_EQ(ReadBytes(path), c.content);
        } else {
            excel_standin::WorkbookModel saved;
            ASSERT_TRUE(excel_standin::ReadWorkbookFile(Wide(path), &saved));
            EXPECT_EQ(saved.sheets.at(0)->ValueAt(1, 1), CellValue::Number(1.5));
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

// With the alerts off, an existing file is replaced without a question.
TEST_F(WorkbookFiles, ExportReplacesAnExistingFileAndPutsTheAlertsBackAfterAFailure) {
    const std::string path = World().PartPath("old.csv");
    WriteBytes(path, "old");
    Sheet(1).Set(1, 1, CellValue::Number(2));
    Book().active_sheet = Book().sheets[0];
    EXPECT_EQ(ExportAs(5, path), 1);
    EXPECT_EQ(ReadBytes(path), "2\r\n");

    Log().FailCall(L"SaveAs", 1, E_ACCESSDENIED);
    EXPECT_EQ(ExportAs(5, path), 0);
    ExpectOneReport("80070005");
    EXPECT_TRUE(World().excel.Excel().display_alerts);
}
#endif

}  // namespace
