// Converting spreadsheet files through interface 8, each call in an Excel
// instance of its own, against the stand-in Excel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "file_helpers.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

using excel_standin::CellValue;
using testing_host::SessionWorld;
using namespace files_test;

namespace {

using ConvertXs = int (*)(const char*, const char*, int);
using ConvertExcel = int (*)(const char*, const char*, unsigned char);

#ifdef SHEETLNK_LEGACY
constexpr char kConvertTag[] = "SPRDConvert";
#else
constexpr char kConvertTag[] = ".\\\\SPRDConvert";
#endif

// Returns the part before the last backslash, widened, so L"C:\\a\\b.prt" gives L"C:\\a". A path
// without a backslash comes back whole, since substr(0, npos) keeps everything.
std::wstring FolderOf(const std::string& path) { return Wide(path.substr(0, path.find_last_of('\\'))); }

// The process's current folder, changed for one test.
class CurrentFolder {
public:
    // The old folder is read before the change, so the destructor can put it back even when
    // SetCurrentDirectoryW fails. changed() lets a test assert on the change before relying on it.
    explicit CurrentFolder(const std::wstring& folder) {
        GetCurrentDirectoryW(MAX_PATH, before_);
        changed_ = SetCurrentDirectoryW(folder.c_str()) != 0;
    }
    // Runs on scope exit, including when an ASSERT returns early from the test body, so a failed
    // case does not leave later tests in the wrong folder.
    ~CurrentFolder() { SetCurrentDirectoryW(before_); }
    // A copy would restore the old folder a second time, possibly after another change, so copying
    // and assigning are deleted.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    bool changed() const { return changed_; }

private:
    // Zero-initialised, so a failed read leaves an empty string rather than garbage.
    wchar_t before_[MAX_PATH] = {};
    bool changed_ = false;
};

// Runs body on a thread of its own, which starts without COM, while this
// thread goes on dispatching its messages.
DWORD WINAPI RunBody(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    // The std::function is borrowed from the caller of OnThreadOfItsOwn. It has to outlive the
    // thread, which holds as long as that caller is still waiting.
    return 0;
}

void OnThreadOfItsOwn(const std::function<void()>& body) {
    // CreateThread takes a non-const pointer, hence the const_cast. RunBody only reads the
    // function back through a const pointer.
    HANDLE thread = CreateThread(nullptr, 0, RunBody, const_cast<std::function<void()>*>(&body), 0, nullptr);
    // In a void helper, ASSERT_NE returns from this function only. The test goes on without having
    // run the body.
    ASSERT_NE(thread, nullptr);
    // With QS_ALLINPUT, the result WAIT_OBJECT_0 + 1 means input is queued for this thread. That
    // input is dispatched and the wait starts again. Any other result ends the loop: the thread
    // has ended, the 60-second wait ran out, or the wait failed.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    CloseHandle(thread);
}

class FileConversion : public testing::Test {
protected:
    // Returns 1 on success and 0 on failure, as the tests expect. With to_storage 0 the output is
    // an Excel file written by SaveAs; with 1 it is a part storage saved through IPersistStorage.
    int ConvertXsFile(const std::string& xs, const std::string& out, int to_storage) {
        return world_.dll.Entry<ConvertXs>(8, 0)(xs.c_str(), out.c_str(), to_storage);
    }
    // The storage path is taken as a raw pointer so that a test can pass null. keep is forwarded
    // as one byte.
    int ConvertExcelFile(const char* storage, const std::string& xls, unsigned char keep) {
        return world_.dll.Entry<ConvertExcel>(8, 1)(storage, xls.c_str(), keep);
    }
    // Each call rewrites the same file. Its rows are read as row, column and value separated by
    // tabs: the first test finds 42 at (1,1) and "label" at (2,3).
    std::string XsFile() {
        const std::string path = world_.PartPath("drawing.xs");
        WriteBytes(path, "XS\r\n1\t1\t42\r\n2\t3\tlabel\r\n");
        return path;
    }
    // A one-sheet book holding the number 8 at (2,2). A failed write is reported through EXPECT,
    // but the path is still returned, so the calling test goes on.
    std::string ExcelFile() {
        auto book = Workbook({L"Data"});
        book->sheets[0]->Set(2, 2, CellValue::Number(8));
        const std::string path = world_.PartPath("book.xls");
        EXPECT_TRUE(WriteWorkbookFile(path, *book));
        return path;
    }
    // at() throws if fewer instances were made than i. The tests assert on
    // PrivateInstances().size() before indexing.
    excel_standin::ApplicationModel& Instance(std::size_t i) { return *world_.excel.PrivateInstances().at(i); }
    std::string HostLog() const { return hoststub::State().log; }
    // The one box and log line of a COM error caught by the entry.
    void ExpectOneReport(const char* hresult) {
        EXPECT_EQ(testing_host::MessageBoxesSeen().size(), 1u);
        // regex_match has to cover the whole log, so the host log must be exactly this one line,
        // ending in a numeric location after the tag.
        EXPECT_TRUE(std::regex_match(HostLog(), std::regex(std::string("SHEETLNK: caught com error ") + hresult +
                                                           " at " + kConvertTag + ":[0-9]+\n")))
            << HostLog();
    }
    // The instance has been quit and holds nothing of ours.
    void ExpectQuitAndLetGo(std::size_t i) {
        // A null function_interface shows that the add-in was last handed null, that is, the entry
        // cleared its object before quitting.
        EXPECT_TRUE(Instance(i).quit);
        EXPECT_EQ(world_.excel.Addin().function_interface.get(), nullptr);
    }

    // Each TEST_F builds a new fixture, so instances, logs and message boxes start empty for every
    // test.
    SessionWorld world_;
};

TEST_F(FileConversion, AnXsFileBecomesAnExcelFileInAnInstanceThatIsQuitAfterwards) {
    const std::string xs = XsFile();
    const std::string out = world_.PartPath("drawing.xls");
    // A to_storage of 0 asks for an Excel file. The private instance must be quit afterwards,
    // while the user's running Excel must stay untouched.
    EXPECT_EQ(ConvertXsFile(xs, out, 0), 1);
    ASSERT_EQ(world_.excel.PrivateInstances().size(), 1u);
    ExpectQuitAndLetGo(0);
    EXPECT_FALSE(world_.excel.Excel().quit) << "the running Excel is not touched";
    // The import macro ran once, with the XS path exactly as given.
    EXPECT_EQ(world_.excel.Addin().import_xs_paths, std::vector<std::wstring>{Wide(xs)});

    excel_standin::WorkbookModel saved;
    ASSERT_TRUE(excel_standin::ReadWorkbookFile(Wide(out), &saved));
    EXPECT_EQ(saved.sheets.at(0)->ValueAt(1, 1), CellValue::Number(42));
    EXPECT_EQ(saved.sheets.at(0)->ValueAt(2, 3), CellValue::Text(L"label"));

    std::wstring run_set = L"Application.Run call(VT_BSTR \"QVSetFunctionInterface\", VT_DISPATCH object";
    std::wstring run_clear = L"Application.Run call(VT_BSTR \"QVSetFunctionInterface\", VT_DISPATCH null";
    std::wstring run_import = L"Application.Run call(VT_BSTR \"IMPORT_XS\", VT_BSTR \"" + Wide(xs) + L"\"";
    // Application.Run is logged with every unsupplied argument as "missing". One given argument
    // plus 29 padded ones fills thirty slots after the macro name.
    for (int i = 0; i < 29; ++i) {
        run_set += L", missing";
        run_clear += L", missing";
        run_import += L", missing";
    }
    // The add-in path is taken from the instance itself, so the expected Open line does not depend
    // on where the add-in sits.
    std::wstring addin;
    for (const auto& book : Instance(0).workbooks) {
        if (book->is_addin) addin = book->full_name();
    }
    // The order is what matters here. Alerts go off before the import and the SaveAs, and the
    // interface is cleared after the save. Alerts come back on before the workbooks close and
    // Excel quits. The first Close, with false, discards the added workbook unsaved.
    EXPECT_EQ(world_.excel.Log().Lines(), (std::vector<std::wstring>{
                                              L"IClassFactory.CreateInstance ole(VT_BSTR \"Excel.Application\")",
                                              L"Application.Workbooks get()",
                                              L"Workbooks.Open get(VT_BSTR \"" + addin + L"\")",
                                              run_set + L")",
                                              L"Application.Workbooks get()",
                                              L"Workbooks.Add get(missing)",
                                              L"Application.DisplayAlerts get()",
                                              L"Application.DisplayAlerts put(VT_BOOL false)",
                                              run_import + L")",
                                              L"Workbook.SaveAs call(VT_BSTR \"" + Wide(out) +
                                                  L"\", VT_I4 33, missing, missing, missing, missing, VT_I4 1)",
                                              run_clear + L")",
                                              L"Application.DisplayAlerts put(VT_BOOL true)",
                                              L"Workbook.Close call(VT_BOOL false)",
                                              L"Workbook.Close call(VT_BOOL true)",
                                              L"Application.Quit call()",
                                          }));
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

// The storage file opens again in a session, with the cells the XS file had.
TEST_F(FileConversion, AnXsFileBecomesAPartStorageThatASessionOpens) {
    const std::string out = world_.PartPath("drawing.prt");
    // The storage route writes through IPersistStorage, so no SaveAs may appear. The instance is
    // left with calculation automatic and calculate-before-save on.
    EXPECT_EQ(ConvertXsFile(XsFile(), out, 1), 1);
    ExpectQuitAndLetGo(0);
    EXPECT_TRUE(Instance(0).calculate_before_save);
    EXPECT_EQ(Instance(0).calculation, excel_standin::xlAutomatic);
    EXPECT_EQ(world_.excel.Log().Count(L"SaveAs"), 0u);

    // Start returns a positive port only when a session opened the file. A failure leaves the host
    // log as the message.
    const int port = world_.Start(out, false);
    ASSERT_GT(port, 0) << HostLog();
    auto book = excel_standin::BookOf(world_.Context(port)->workbook.get());
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->sheets.at(0)->ValueAt(1, 1), CellValue::Number(42));
    EXPECT_EQ(book->sheets.at(0)->ValueAt(2, 3), CellValue::Text(L"label"));
    // Closes the session so that the fixture tears down without it.
    world_.Close(port);
}

// A failing step is reported once; the instance is still quit after the
// add-in let go of our object, and the old target stays as it was.
TEST_F(FileConversion, AFailingImportIsReportedAndLeavesNoExcelAndTheOldTarget) {
    const std::string out = world_.PartPath("old.prt");
    WriteBytes(out, "old target");
    // Both output kinds fail on a missing XS file, and each call starts its own instance, which is
    // why two are expected afterwards.
    for (int to_storage : {0, 1}) {
        SCOPED_TRACE(to_storage);
        EXPECT_EQ(ConvertXsFile(world_.PartPath("missing.xs"), out, to_storage), 0);
    }
    ASSERT_EQ(world_.excel.PrivateInstances().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) ExpectQuitAndLetGo(i);
    // The failed import must leave the existing target byte for byte as it was.
    EXPECT_EQ(ReadBytes(out), "old target");
    EXPECT_EQ(testing_host::MessageBoxesSeen().size(), 2u);
    EXPECT_EQ(testing_host::MessageBoxesSeen()[0].text, L"File not found");
    // Alerts are restored even on the failure path.
    EXPECT_TRUE(Instance(0).display_alerts);
    EXPECT_EQ(world_.excel.Log().Count(L"Quit"), 2u);
}

// After a failing import macro the add-in lets go of our object, and the
// workbook the entry added is closed without saving before Excel is quit, so
// that the quit has nothing to ask; the alerts come back on before the quit.
TEST_F(FileConversion, AfterAFailingMacroTheAddedWorkbookIsClosedBeforeExcelIsQuit) {
    const std::string xs = world_.PartPath("missing.xs");
    EXPECT_EQ(ConvertXsFile(xs, world_.PartPath("never.xls"), 0), 0);
    ASSERT_EQ(world_.excel.PrivateInstances().size(), 1u);
    ExpectQuitAndLetGo(0);

    // Built exactly as in the first test, padded with 29 missing arguments.
    std::wstring run_clear = L"Application.Run call(VT_BSTR \"QVSetFunctionInterface\", VT_DISPATCH null";
    for (int i = 0; i < 29; ++i) run_clear += L", missing";
    const std::vector<std::wstring> lines = world_.excel.Log().Lines();
    // Everything after the import call is compared in full, so any extra call, or a Quit before
    // the Close, fails the test.
    const auto run = std::find_if(lines.begin(), lines.end(), [](const std::wstring& line) {
        return line.starts_with(L"Application.Run call(VT_BSTR \"IMPORT_XS\"");
    });
    ASSERT_NE(run, lines.end());
    EXPECT_EQ(std::vector<std::wstring>(run + 1, lines.end()), (std::vector<std::wstring>{
                                                                   run_clear + L")",
                                                                   L"Workbook.Close call(VT_BOOL false)",
                                                                   L"Application.DisplayAlerts put(VT_BOOL true)",
                                                                   L"Application.Quit call()",
                                                               }));
    int added_open = 0;
    // Counts workbooks other than the add-in that are still open; the added one must have been
    // closed.
    for (const auto& book : Instance(0).workbooks) added_open += !book->is_addin && !book->closed;
    EXPECT_EQ(added_open, 0);
    EXPECT_EQ(testing_host::MessageBoxesSeen().size(), 1u);
}

TEST_F(FileConversion, WithoutTheAddinNoExcelIsStarted) {
    const std::wstring addin = testing_host::BesideExecutable(L"qv.xla");
    // Without the add-in file the entry gives up before creating Excel. The file is put back
    // before the checks, so an EXPECT failure still leaves it for later tests.
    ASSERT_TRUE(DeleteFileW(addin.c_str()));
    EXPECT_EQ(ConvertXsFile(XsFile(), world_.PartPath("out.xls"), 0), 0);
    testing_host::EnsureAddinBesideDll();
    EXPECT_TRUE(world_.excel.PrivateInstances().empty());
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

TEST_F(FileConversion, AnExcelFileBecomesAPartStorage) {
    const std::string xls = ExcelFile();
    const std::string storage = world_.PartPath("book.prt");
    WriteBytes(storage, "old target");
    // The log is cleared on each pass, and the same sequence is expected for both keep values. The
    // old target is replaced on both passes.
    for (unsigned char keep : {0, 1}) {
        SCOPED_TRACE(keep);
        world_.excel.Log().Clear();
        EXPECT_EQ(ConvertExcelFile(storage.c_str(), xls, keep), 1);
        // The save brackets IPersistStorage.Save with calculation settings: it reads them, forces
        // them, saves, sets them again, then calls SaveCompleted with null. No Workbook.Close
        // appears before the Quit.
        EXPECT_EQ(world_.excel.Log().Lines(), (std::vector<std::wstring>{
                                                  L"IClassFactory.CreateInstance ole(VT_BSTR \"Excel.Application\")",
                                                  L"Application.Workbooks get()",
                                                  L"Workbooks.Open get(VT_BSTR \"" + Wide(xls) + L"\")",
                                                  L"Application.DisplayAlerts get()",
                                                  L"Application.DisplayAlerts put(VT_BOOL false)",
                                                  L"Application.CalculateBeforeSave get()",
                                                  L"Application.Application get()",
                                                  L"Application.Calculation get()",
                                                  L"Application.CalculateBeforeSave put(VT_BOOL true)",
                                                  L"Application.Calculation put(VT_I4 -4135)",
                                                  L"IPersistStorage.Save ole(VT_UNKNOWN object, VT_I4 0)",
                                                  L"Application.CalculateBeforeSave put(VT_BOOL true)",
                                                  L"Application.Calculation put(VT_I4 -4105)",
                                                  L"IPersistStorage.SaveCompleted ole(VT_UNKNOWN null)",
                                                  L"Application.Quit call()",
                                              }));
        auto saved = ReadPartFile(storage);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->sheets.at(0)->ValueAt(2, 2), CellValue::Number(8));
    }
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

TEST_F(FileConversion, EarlyRefusalsStartNoExcel) {
    const std::string xls = ExcelFile();
    // A null storage path is refused, and so is an absent target when keep is 0, both before any
    // instance is created.
    EXPECT_EQ(ConvertExcelFile(nullptr, xls, 1), 0);
    EXPECT_EQ(ConvertExcelFile(world_.PartPath("absent.prt").c_str(), xls, 0), 0) << "nothing to give up";
    EXPECT_TRUE(world_.excel.PrivateInstances().empty());
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

// A conversion that fails, at the open or at the save, reports it and leaves
// the old target, and no Excel running.
TEST_F(FileConversion, AFailedExcelConversionLeavesTheOldTarget) {
    const std::string storage = world_.PartPath("kept.prt");
    WriteBytes(storage, "old target");
    // Opening a missing workbook gives 0 and leaves the target, and it raises no message box.
    EXPECT_EQ(ConvertExcelFile(storage.c_str(), world_.PartPath("missing.xls"), 0), 0);
    EXPECT_EQ(ReadBytes(storage), "old target");
    EXPECT_EQ(testing_host::MessageBoxesSeen().size(), 0u) << "800a03ec is only logged";

    const std::string unwritable = world_.PartPath("no-such-folder") + "\\book.prt";
    // The folder does not exist, so the save fails. The result must then be 0 and no file may
    // appear. This failure, unlike the open, shows one box.
    EXPECT_EQ(ConvertExcelFile(unwritable.c_str(), ExcelFile(), 1), 0) << "a save that fails is no success";
    EXPECT_FALSE(Exists(unwritable));
    EXPECT_EQ(testing_host::MessageBoxesSeen().size(), 1u);
    ASSERT_EQ(world_.excel.PrivateInstances().size(), 2u);
    // Both failed conversions still quit their instances.
    for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(Instance(i).quit);
}

// Whether it succeeds or fails, a storage conversion leaves no temporary
// file beside its target.
TEST_F(FileConversion, NoTemporaryFileStaysBesideTheTarget) {
    const std::string xls = ExcelFile();
    const std::string target = world_.PartPath("target.prt");
    const std::wstring folder = FolderOf(target);
    const struct {
        const wchar_t* member;  // null: no failure
        int result;
    } cases[] = {{nullptr, 1}, {L"Save", 0}, {L"SaveCompleted", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member ? platform::WideToAnsi(c.member) : "success");
        for (int entry : {0, 1}) {
            SCOPED_TRACE(entry);
            // The failure is armed before each entry call and cleared right after it, so an unused
            // failure cannot leak into the next pass.
            if (c.member) world_.excel.Log().FailCall(c.member, 1, E_FAIL, {}, L"IPersistStorage", false);
            const int result = entry == 0 ? ConvertXsFile(XsFile(), target, 1) : ConvertExcelFile(target.c_str(), xls, 1);
            world_.excel.Log().ClearFailures();
            EXPECT_EQ(result, c.result) << HostLog();
            // Counts qvx*.tmp files in the target's folder after each attempt. The count must be
            // zero whether the call succeeded or failed.
            EXPECT_EQ(TemporaryFilesIn(folder), 0);
        }
    }
}

// A target in a drive's root written as "\\name", and one written as
// "C:name": the new file is written beside the target, in the folder the file
// system resolves, and nothing lands in the process's current folder.
TEST_F(FileConversion, ATargetInARootOrOnADrivesCurrentFolderIsWrittenBesideItself) {
    const std::string xls = ExcelFile();
    const std::string test_folder = platform::WideToAnsi(FolderOf(world_.PartPath("x")));
    char unique[32];
    // The process id makes the name unique to this run, because the file lands in shared places
    // such as the root of drive C.
    std::snprintf(unique, sizeof unique, "sheetlnk-%lu.prt", GetCurrentProcessId());
    // Both cases resolve against drive C, so the test folder has to be on it.
    ASSERT_EQ(test_folder.substr(0, 2), "C:") << "the test folder is on drive C";

    const struct {
        const char* name;
        std::wstring current;      // the process's current folder meanwhile
        std::string target;        // as the host gives it
        std::wstring target_folder;  // where the file system puts it
    } cases[] = {
        {"root of the current drive", Wide(test_folder), std::string("\\") + unique, L"C:\\"},
        {"drive C's current folder", L"Z:\\tmp", std::string("C:") + unique, Wide(test_folder)},
    };
    // Drive C's current folder while the process's is on another drive.
    SetEnvironmentVariableW(L"=C:", Wide(test_folder).c_str());
    // Setting "=C:" gives drive C its own current folder while the process's current folder is on
    // Z:. "C:name" then resolves to the test folder, and "\\name" resolves to the root of the
    // current drive, C:\\.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Joins folder and name without doubling the backslash when the folder is a root like
        // C:\\.
        const std::wstring written = c.target_folder + (c.target_folder.back() == L'\\' ? L"" : L"\\") + Wide(unique);
        // Removes a file that an earlier run may have left behind.
        DeleteFileW(written.c_str());
        const int beside_before = TemporaryFilesIn(c.target_folder);
        const int current_before = TemporaryFilesIn(c.current);
        int beside_meanwhile = -1, current_meanwhile = -1;
        // The hook runs during Save, while the temporary file exists, so the counts taken there
        // show where it was created.
        world_.excel.Log().OnNextCall(L"Save", [&] {
            beside_meanwhile = TemporaryFilesIn(c.target_folder);
            current_meanwhile = TemporaryFilesIn(c.current);
        });
        int result = -1;
        {
            // The block restores the current folder before the checks and before ReadPartFile
            // opens the result. The ASSERT needs Z:\\tmp to exist.
            const CurrentFolder current(c.current);
            ASSERT_TRUE(current.changed());
            result = ConvertExcelFile(c.target.c_str(), xls, 1);
        }
        EXPECT_EQ(result, 1) << HostLog();
        // Exactly one more temporary file beside the target during the save, none extra in the
        // current folder, and none left afterwards.
        EXPECT_EQ(beside_meanwhile, beside_before + 1) << "the new file is made beside the target";
        EXPECT_EQ(current_meanwhile, current_before) << "and not in the current folder";
        EXPECT_EQ(TemporaryFilesIn(c.target_folder), beside_before);
        auto saved = ReadPartFile(platform::WideToAnsi(written));
        EXPECT_NE(saved, nullptr);
        if (saved) {
            EXPECT_EQ(saved->sheets.at(0)->ValueAt(2, 2), CellValue::Number(8));
        }
        DeleteFileW(written.c_str());
    }
    // Clears drive C's current folder so that later tests see the process default.
    SetEnvironmentVariableW(L"=C:", nullptr);
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

// The entries initialise COM for their call and leave the thread as they
// found it: a thread that had no apartment has none afterwards. Excel is not
// registered meanwhile, so that both entries get past their COM
// initialisation and stop at the class id, on a thread of their own.
TEST_F(FileConversion, AConversionLeavesTheThreadWithoutCom) {
    const std::string xs = XsFile();
    const std::string storage = world_.PartPath("thread.prt");
    // With Excel unregistered, both entries stop once they look up the class. This is also why
    // entry 1 can be handed the XS file as its workbook.
    excel_standin::Unregister();
    int results[2] = {-1, -1};
    HRESULT afterwards[2] = {E_FAIL, E_FAIL};
    OnThreadOfItsOwn([&] {
        for (int entry : {0, 1}) {
            results[entry] = entry == 0 ? ConvertXsFile(xs, storage, 1) : ConvertExcelFile(storage.c_str(), xs, 1);
            // In an apartment still, the thread could not enter another one.
            afterwards[entry] = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            // Each successful CoInitializeEx is balanced, so the probe itself leaves no apartment
            // behind.
            if (SUCCEEDED(afterwards[entry])) CoUninitialize();
        }
    });
    // Registration is restored before the checks, so a failing EXPECT does not leave later tests
    // without Excel.
    excel_standin::Register();
#ifdef SHEETLNK_LEGACY
    excel_standin::SetCurVer(L"Excel.Application.10");
#endif
    for (int entry : {0, 1}) {
        SCOPED_TRACE(entry);
        // Both entries fail at the class lookup, but they still leave the thread without COM.
        EXPECT_EQ(results[entry], 0);
        EXPECT_EQ(afterwards[entry], S_OK);
    }
    EXPECT_TRUE(world_.excel.PrivateInstances().empty());
}

}  // namespace
