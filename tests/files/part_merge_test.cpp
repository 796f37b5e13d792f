// Merging another part's spreadsheet into the session's workbook through
// interface 0, slots 12 and 13, against the stand-in Excel.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "file_helpers.h"
#include "support/open_session.h"

using excel_standin::CellValue;
using excel_standin::NameModel;
using testing_host::OpenSession;
using namespace files_test;

namespace {

using MergePart = int (*)(XLContext*, const char*, int, int);

class PartMerge : public OpenSession {
protected:
    int MergeSlot(int slot, const char* path, int row, int col) { return Entry<MergePart>(0, slot)(ctx_, path, row, col); }

    // The other part: two worksheets, a formula at the last row and column of
    // a used range, and two names.
    std::string OtherPart() {
        auto other = Workbook({L"First", L"Second"});
        other->sheets[0]->Set(1, 1, CellValue::Number(2));
        other->sheets[0]->Set(1, 2, CellValue::Number(3));
        other->sheets[0]->SetFormula(2, 3, L"=A1+B1");
        other->sheets[1]->SetFormula(4, 2, L"=1+1");  // a used range of one cell
        other->names.push_back(NameModel{L"Total", L"=First!$C$2", true});
        other->names.push_back(NameModel{L"Base", L"=First!$A$1:$B$1", true});
        const std::string path = World().PartPath("other.prt");
        EXPECT_TRUE(WritePartFile(path, *other));
        return path;
    }
    std::vector<std::wstring> SessionNames() const {
        std::vector<std::wstring> names;
        for (const auto& name : Book().names) names.push_back(name.name + L" " + name.refers_to);
        return names;
    }
    // The Excel settings the merge changes, as they are now.
    std::tuple<bool, bool, long> Settings() const {
        const auto& app = world_.excel.Excel();
        return {app.display_alerts, app.calculate_before_save, app.calculation};
    }
    const excel_standin::ApplicationModel& Excel() const { return world_.excel.Excel(); }
    // Workbooks open in Excel besides the session's own (and the add-in).
    int OtherOpenWorkbooks() const {
        int open = 0;
        for (const auto& book : Excel().workbooks) open += !book->closed && !book->is_addin && book.get() != &Book();
        return open;
    }
    // The other part with one formula on its only worksheet.
    std::string PartWithFormula(const wchar_t* formula) {
        auto other = Workbook({L"First"});
        other->sheets[0]->SetFormula(1, 1, formula);
        const std::string path = World().PartPath("formula.prt");
        EXPECT_TRUE(WritePartFile(path, *other));
        return path;
    }
};

// The user's temporary folder, pointed elsewhere for one test.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::wstring& folder) : tmp_(Read(L"TMP")), temp_(Read(L"TEMP")) {
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        SetEnvironmentVariableW(L"TEMP", folder.c_str());
    }
    ~TemporaryFolder() {
        SetEnvironmentVariableW(L"TMP", tmp_.empty() ? nullptr : tmp_.c_str());
        SetEnvironmentVariableW(L"TEMP", temp_.empty() ? nullptr : temp_.c_str());
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    static std::wstring Read(const wchar_t* name) {
        wchar_t value[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
        return length > 0 && length < MAX_PATH ? value : L"";
    }
    std::wstring tmp_, temp_;
};

int FilesIn(const std::wstring& folder) {
    int count = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do count += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

TEST_F(PartMerge, TheOtherPartsWorksheetsAndNamesArriveAndItsFileStaysAsItWas) {
    const std::string path = OtherPart();
    const std::string bytes = ReadBytes(path);
    Book().names.push_back(NameModel{L"Own", L"=Sheet1!$A$1", true});
    Book().names.push_back(NameModel{L"Total", L"=Sheet1!$B$1", true});
    World().excel.Excel().calculation = -4105;
    const auto settings = Settings();
    const int temporary_files = TemporaryWorkbookFiles();

    EXPECT_EQ(MergeSlot(12, path.c_str(), 1, 0), 1);
    EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(2));
    EXPECT_EQ(Sheet(1).At(2, 3).formula, L"=A1+B1");
    EXPECT_EQ(Sheet(2).At(4, 2).formula, L"=1+1");
    EXPECT_EQ(SessionNames(), (std::vector<std::wstring>{L"Total =First!$C$2", L"Base =First!$A$1:$B$1"}));
    EXPECT_EQ(Settings(), settings);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(TemporaryWorkbookFiles(), temporary_files) << "the temporary workbook file is gone";
    EXPECT_EQ(ReadBytes(path), bytes) << "the other part's file is unchanged";
    EXPECT_NE(ReadPartFile(path), nullptr) << "and can be opened again at once";

    // The other workbook was loaded, run, shown, saved as a copy and closed.
    const std::vector<std::wstring> ole = {L"IPersistStorage.Load", L"IRunnableObject.Run", L"IOleObject.DoVerb",
                                           L"Workbook.SaveCopyAs", L"IOleObject.Close"};
    std::size_t next = 0;
    for (const auto& call : Log().Calls()) {
        if (next < ole.size() && call.object + L"." + call.member == ole[next]) ++next;
    }
    EXPECT_EQ(next, ole.size());
    for (const auto& close : Log().Of(L"Close", L"IOleObject")) EXPECT_EQ(close.args.at(0).ToString(), L"VT_I4 1");
    int loaded = 0;
    for (const auto& book : Excel().workbooks) loaded += !book->closed && book.get() != &Book();
    EXPECT_EQ(loaded, 0) << "no workbook of the merge stays open";
}

// Excel saving the other workbook into its client site meanwhile writes into
// a storage that is never committed to the file.
TEST_F(PartMerge, ASaveThatExcelAsksForDuringTheMergeNeverReachesTheOtherFile) {
    const std::string path = OtherPart();
    const std::string bytes = ReadBytes(path);
    bool saved = false;
    Log().OnNextCall(L"SaveCopyAs", [&] {
        for (const auto& book : World().excel.Excel().workbooks) {
            if (book->closed || book.get() == &Book()) continue;
            book->sheets[0]->Set(9, 9, CellValue::Text(L"changed"));
            saved = excel_standin::UserSavesObject(*book) == S_OK;
        }
    });
    EXPECT_EQ(MergeSlot(12, path.c_str(), 1, 0), 1);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST_F(PartMerge, TheTextVariantTurnsFormulasIntoTextAtTheOffsets) {
    const std::string path = OtherPart();
    EXPECT_EQ(MergeSlot(13, path.c_str(), 11, 2), 1);
    // First's used range A1:C2 lands on C11; Second's B4 on D14.
    EXPECT_EQ(Sheet(1).ValueAt(11, 3), CellValue::Number(2));
    EXPECT_EQ(Sheet(1).ValueAt(11, 4), CellValue::Number(3));
    EXPECT_EQ(Sheet(1).ValueAt(12, 5), CellValue::Text(L"A1+B1"));
    EXPECT_FALSE(Sheet(1).At(12, 5).has_formula());
    EXPECT_EQ(Sheet(1).At(12, 5).format.number_format, L"@");
    EXPECT_EQ(Sheet(2).ValueAt(14, 4), CellValue::Text(L"1+1"));
    EXPECT_EQ(Sheet(1).At(11, 3).format.number_format, L"General") << "constants arrive as they were";
    EXPECT_TRUE(Boxes().empty());
}

// A part that has no spreadsheet to merge: 1, the session's workbook as it
// was, no box, one log line naming the file; no temporary file stays.
TEST_F(PartMerge, APartThatCannotBeOpenedIsLoggedAndReturnsOne) {
    const std::string no_sheet = World().PartPath("nosheet.prt");
    ASSERT_TRUE(WritePartFile(no_sheet, *Workbook({L"X"}), false));
    const std::string not_compound = World().PartPath("plain.prt");
    WriteBytes(not_compound, "not a compound file");
    Sheet(1).Set(1, 1, CellValue::Number(9));
    Book().names.push_back(NameModel{L"Own", L"=Sheet1!$A$1", true});
    const std::string missing = World().PartPath("missing.prt");
    for (const std::string& path : {missing, no_sheet, not_compound}) {
        SCOPED_TRACE(path);
        const int temporary_files = TemporaryWorkbookFiles();
        const std::size_t log_before = HostLog().size();
        for (int slot : {12, 13}) EXPECT_EQ(MergeSlot(slot, path.c_str(), 1, 0), 1);
        EXPECT_EQ(TemporaryWorkbookFiles(), temporary_files);
        const std::string lines = HostLog().substr(log_before);
        EXPECT_TRUE(std::regex_match(lines, std::regex("(ERROR: merging the spreadsheet of " +
                                                       std::regex_replace(path, std::regex(R"([\\.])"), R"(\$&)") +
                                                       " failed with code [0-9a-f]{8}\n){2}")))
            << lines;
    }
    EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(9));
    EXPECT_EQ(SessionNames(), std::vector<std::wstring>{L"Own =Sheet1!$A$1"});
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Calls().empty() || Log().Count(L"PasteSpecial") == 0);
}

TEST_F(PartMerge, ANullPathReturnsZeroAndTouchesNothing) {
    EXPECT_EQ(MergeSlot(12, nullptr, 1, 0), 0);
    EXPECT_EQ(MergeSlot(13, nullptr, 1, 0), 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(HostLog().empty());
}

// A failure caught at the entry's boundary: reported, 0, and the other
// workbook closed, the settings back and the temporary file gone.
TEST_F(PartMerge, AFailureAfterTheOpenIsReportedAndCleanedUp) {
    const std::string path = OtherPart();
    const std::string bytes = ReadBytes(path);
    const auto settings = Settings();
    Book().names.push_back(NameModel{L"Own", L"=Sheet1!$A$1", true});
    const struct {
        const wchar_t* member;
        const wchar_t* object;
    } failures[] = {{L"SaveCopyAs", L"Workbook"}, {L"RefersTo", L"Name"}, {L"Calculation", L"Application"}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.member);
        const int temporary_files = TemporaryWorkbookFiles();
        const std::size_t boxes = Boxes().size();
        Log().FailCall(failure.member, 1, E_ACCESSDENIED, L"", failure.object);
        EXPECT_EQ(MergeSlot(12, path.c_str(), 1, 0), 0);
        EXPECT_EQ(Boxes().size(), boxes + 1);
        EXPECT_EQ(Settings(), settings);
        EXPECT_EQ(TemporaryWorkbookFiles(), temporary_files);
        int loaded = 0;
        for (const auto& book : Excel().workbooks) loaded += !book->closed && book.get() != &Book();
        EXPECT_EQ(loaded, 0) << "the other workbook is closed";
        Log().ClearFailures();
    }
    EXPECT_EQ(SessionNames(), std::vector<std::wstring>{L"Own =Sheet1!$A$1"})
        << "names are replaced only once the other's are all read";
    EXPECT_EQ(ReadBytes(path), bytes);
}

// A names step that fails, on a name that will not go in (a sheet's own
// name of a sheet the session lacks) or on any call after the session's first
// name went: reported, 0, and the session keeps its own names, hidden ones
// hidden, with the worksheets merged.
TEST_F(PartMerge, AFailingNamesStepLeavesTheSessionItsOwnNames) {
    auto other = Workbook({L"First"});
    other->sheets[0]->Set(1, 1, CellValue::Number(2));
    other->names.push_back(NameModel{L"Total", L"=First!$C$2", true});
    other->names.push_back(NameModel{L"First!Print_Area", L"=First!$A$1:$C$2", true});
    const std::string with_sheet_name = World().PartPath("sheetname.prt");
    ASSERT_TRUE(WritePartFile(with_sheet_name, *other));
    const std::string plain = OtherPart();
    const std::vector<NameModel> own = {NameModel{L"Own", L"=Sheet1!$A$1", true},
                                        NameModel{L"Hidden", L"=Sheet1!$B$2", false},
                                        NameModel{L"Total", L"=Sheet1!$B$1", true}};
    const struct {
        const char* name;
        const std::string* path;
        const wchar_t* member;  // null: nothing made to fail
        const wchar_t* object;
        int nth;
    } cases[] = {{"a sheet's name of a sheet the session lacks", &with_sheet_name, nullptr, nullptr, 0},
                 {"the first add", &plain, L"Add", L"Names", 1},
                 {"the second add", &plain, L"Add", L"Names", 2},
                 {"the second delete", &plain, L"Delete", L"Name", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Book().names = own;
        Sheet(1).Set(1, 1, CellValue{});
        const std::size_t log_before = HostLog().size();
        if (c.member) Log().FailCall(c.member, c.nth, 0x800A0009, L"Subscript out of range", c.object);
        EXPECT_EQ(MergeSlot(12, c.path->c_str(), 1, 0), 0);
        Log().ClearFailures();
        EXPECT_EQ(SessionNames(), (std::vector<std::wstring>{L"Own =Sheet1!$A$1", L"Hidden =Sheet1!$B$2",
                                                             L"Total =Sheet1!$B$1"}));
        ASSERT_EQ(Book().names.size(), 3u);
        EXPECT_FALSE(Book().names[1].visible) << "a hidden name stays hidden";
        EXPECT_TRUE(Book().names[0].visible);
        EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(2)) << "the worksheets are merged";
        EXPECT_TRUE(std::regex_match(HostLog().substr(log_before),
                                     std::regex("SHEETLNK: caught com error 800a0(009|3ec) at [^\n]*SPRDCreate:[0-9]+\n")))
            << "reported once: " << HostLog().substr(log_before);
        EXPECT_EQ(OtherOpenWorkbooks(), 0);
    }
}

// Formulas arrive as text with every character, also those that no ANSI
// code page holds (Cyrillic, Greek, Devanagari).
TEST_F(PartMerge, TheTextVariantKeepsEveryCharacterOfAFormula) {
    const std::string path = PartWithFormula(L"=LEN(\"\u0416\u03a9\u0915\")");
    EXPECT_EQ(MergeSlot(13, path.c_str(), 1, 0), 1);
    EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Text(L"LEN(\"\u0416\u03a9\u0915\")"));
    EXPECT_EQ(Sheet(1).At(1, 1).format.number_format, L"@");
    EXPECT_EQ(MergeSlot(12, path.c_str(), 1, 0), 1);
    EXPECT_EQ(Sheet(1).At(1, 1).formula, L"=LEN(\"\u0416\u03a9\u0915\")");
    EXPECT_TRUE(Boxes().empty()) << HostLog();
}

// A user profile in another script: the temporary folder's name holds a
// character outside the ANSI code page. Excel is given the path as it is, the
// merge happens, and the temporary file goes.
TEST_F(PartMerge, ATemporaryFolderNamedOutsideTheCodePageStillMerges) {
    const std::string path = OtherPart();
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    const std::wstring folder = std::wstring(base) + L"\u0915\u0916-merge";
    CreateDirectoryW(folder.c_str(), nullptr);
    {
        const TemporaryFolder temporary(folder);
        for (int slot : {12, 13}) {
            SCOPED_TRACE(slot);
            Sheet(1).Set(1, 1, CellValue{});
            EXPECT_EQ(MergeSlot(slot, path.c_str(), 1, 0), 1);
            EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(2));
            EXPECT_EQ(FilesIn(folder), 0) << "the temporary workbook file is gone";
            EXPECT_EQ(OtherOpenWorkbooks(), 0);
        }
        const auto opens = Log().Of(L"Open", L"Workbooks");
        ASSERT_EQ(opens.size(), 2u);
        EXPECT_NE(opens[0].args.at(0).ToString().find(folder), std::wstring::npos) << opens[0].args.at(0).ToString();
    }
    RemoveDirectoryW(folder.c_str());
    EXPECT_TRUE(Boxes().empty()) << HostLog();
}

// A failure inside the merge of the temporary workbook, from its open to the
// last paste: reported once, 0, and the temporary workbook does not stay open
// in the user's Excel on a file that is deleted under it.
TEST_F(PartMerge, AFailedWorkbookMergeClosesTheTemporaryWorkbookAndFails) {
    const std::string path = OtherPart();
    const auto settings = Settings();
    const struct {
        const wchar_t* member;
        const wchar_t* object;
        bool nothing;
    } failures[] = {{L"Open", L"Workbooks", false},       {L"Open", L"Workbooks", true},
                    {L"Copy", L"Range", false},
                    {L"Activate", L"Worksheet", false},    {L"PasteSpecial", L"Range", false},
                    {L"Close", L"Workbook", false}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(std::string(platform::WideToAnsi(failure.member)) + (failure.nothing ? " giving Nothing" : ""));
        for (int slot : {12, 13}) {
            SCOPED_TRACE(slot);
            const int temporary_files = TemporaryWorkbookFiles();
            const std::size_t boxes = Boxes().size();
            if (failure.nothing) Log().ReturnNothing(failure.member, 1, failure.object);
            else Log().FailCall(failure.member, 1, 0x800A0009, L"Subscript out of range", failure.object);
            EXPECT_EQ(MergeSlot(slot, path.c_str(), 1, 0), 0);
            Log().ClearFailures();
            EXPECT_EQ(Boxes().size(), boxes + 1) << HostLog();
            EXPECT_EQ(OtherOpenWorkbooks(), 0) << "no workbook of the merge stays open";
            EXPECT_EQ(TemporaryWorkbookFiles(), temporary_files);
            EXPECT_EQ(Settings(), settings);
        }
    }
}

// A protected worksheet of the other part that cannot be protected again:
// logged, the merge goes on, and Excel's alerts are on again afterwards.
TEST_F(PartMerge, AFailingReprotectionLeavesTheAlertsAsTheyWere) {
    auto other = Workbook({L"First", L"Second"});
    other->sheets[0]->Set(1, 1, CellValue::Number(5));
    other->sheets[1]->protect_contents = true;
    const std::string path = World().PartPath("protected.prt");
    ASSERT_TRUE(WritePartFile(path, *other));
    const struct {
        const wchar_t* member;
        const wchar_t* object;
    } failures[] = {{L"Protect", L"Worksheet"}, {L"ProtectContents", L"Worksheet"}, {L"Item", L"Worksheets"}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(platform::WideToAnsi(failure.member));
        const std::size_t log_before = HostLog().size();
        Log().FailCall(failure.member, 1, 0x800A03EC, L"", failure.object);
        EXPECT_EQ(MergeSlot(12, path.c_str(), 1, 0), 1);
        Log().ClearFailures();
        EXPECT_TRUE(Excel().display_alerts);
        EXPECT_EQ(HostLog().substr(log_before), "ERROR: updating qv.xla link failed with code 800a03ec\n");
        EXPECT_EQ(Sheet(1).ValueAt(1, 1), CellValue::Number(5));
        EXPECT_EQ(OtherOpenWorkbooks(), 0);
    }
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
