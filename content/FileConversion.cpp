// Interface 8: converting spreadsheet files in an Excel instance of the
// entry's own, without a session.
#include <memory>
#include <string>

#include "SPRDConvert.h"
#include "SavedSetting.h"
#include "callbacks/AddinMacro.h"
#include "callbacks/XLQVFunctions.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelFiles.h"
#include "shared/ExcelObjects.h"
#include "shared/ExcelSettings.h"
#include "shared/FileLocations.h"
#include "shared/StorageLayout.h"

using platform::Bstr;
using platform::ComPtr;
using platform::Dispatch;
using platform::Variant;

namespace {

constexpr char kFunctionInterfaceMacro[] = "QVSetFunctionInterface";
constexpr char kImportXsMacro[] = "IMPORT_XS";
constexpr long kExcel4FileFormat = 33;  // xlExcel4

void Raise(HRESULT hr) {
    if (FAILED(hr)) platform::ThrowComError(hr);
}

Variant PathVariant(const char* path) { return Variant(Bstr::FromAnsi(path ? path : "")); }

// CoInitialize, balanced when it succeeded. Declared before every COM
// reference of the entry, so that it goes last.
class ComApartment {
public:
    ComApartment() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComApartment() {
        if (initialised_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool ok() const noexcept { return initialised_; }

private:
    bool initialised_;
};

// Excel.Application started as a local server for this call alone. Whatever
// happens, the instance is quit once it exists: after a failure the add-in is
// made to let go of the worksheet-function object first, and a workbook the
// entry added is closed without saving, so that Quit asks nothing.
class PrivateExcel {
public:
    // Null application when Excel cannot be started.
    PrivateExcel() {
        CLSID excel_class;
        if (FAILED(CLSIDFromProgID(L"Excel.Application", &excel_class))) return;
        CoCreateInstance(excel_class, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, application.put_void());
    }
    ~PrivateExcel() {
        if (!application || quit_) return;
        if (functions_handed) Ignore([&] { SetFunctionInterface(nullptr); });
        if (added) Ignore([&] { platform::Call(added.get(), xl::kClose, false); });
        added.reset();
        settings.reset();
        Ignore([&] { platform::Call(application.get(), xl::kQuit); });
    }
    PrivateExcel(const PrivateExcel&) = delete;
    PrivateExcel& operator=(const PrivateExcel&) = delete;

    void SetFunctionInterface(IDispatch* functions) {
        Variant argument;
        argument.vt = VT_DISPATCH;
        argument.pdispVal = functions;
        if (functions) functions->AddRef();
        XL__run_addin_macro(application.get(), kFunctionInterfaceMacro, argument);
        functions_handed = functions != nullptr;
    }
    // DisplayAlerts off until put back.
    void AlertsOff() {
        settings = std::make_unique<XL_application_settings>(application);
        settings->Remember(xl::kDisplayAlerts);
        settings->Change(xl::kDisplayAlerts, false);
    }
    void Quit() {
        quit_ = true;
        platform::Call(application.get(), xl::kQuit);
    }

    Dispatch application;
    Dispatch added;
    bool functions_handed = false;
    std::unique_ptr<XL_application_settings> settings;

private:
    template <class F>
    static void Ignore(F&& step) noexcept {
        try {
            step();
        } catch (...) {
        }
    }
    bool quit_ = false;
};

// The file a new target is written to before it replaces the target: beside
// it, in the same folder, so that the replacement is a rename. The folder of
// a target in a root ("\\book.prt", "C:\\book.prt") or given as "C:book.prt"
// is the one the file system finds it in.
std::wstring TemporaryBeside(const std::wstring& target) {
    const std::wstring folder = XL__folder_of(target);
    std::wstring temporary = XL__create_unique_file(folder);
    if (temporary.empty()) Raise(HRESULT_FROM_WIN32(GetLastError()));
    return temporary;
}

// Removes the file unless it has been handed on.
class TemporaryFile {
public:
    explicit TemporaryFile(std::wstring path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) DeleteFileW(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::wstring& path() const noexcept { return path_; }
    void MoveOver(const std::wstring& target) {
        if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            Raise(HRESULT_FROM_WIN32(GetLastError()));
        path_.clear();
    }

private:
    std::wstring path_;
};

// Writes the workbook as a part's spreadsheet storage into a new compound
// file. A failure raises; the file may then be incomplete.
void SaveStorageInto(IDispatch* application, IDispatch* workbook, const std::wstring& file) {
    ComPtr<IStorage> root;
    Raise(StgCreateDocfile(file.c_str(), XL_storage_create_mode, 0, root.put()));
    ComPtr<IStorage> sheet;
    Raise(root->CreateStorage(XL_sheet_storage_name, XL_storage_create_mode, 0, 0, sheet.put()));

    // Both settings go back on every path: a failure on the way, even in
    // putting one of them back, leaves neither changed.
    XL_saved_setting calculate_before_save(application, xl::kCalculateBeforeSave);
    const Dispatch application_itself = XL__get_object(application, xl::kApplication);
    XL_saved_setting calculation(application_itself.get(), xl::kCalculation);
    platform::Put(application, xl::kCalculateBeforeSave, true);
    platform::Put(application_itself.get(), xl::kCalculation, xl::kCalculationManual);

    const ComPtr<IPersistStorage> persist = ComPtr<IDispatch>(workbook).query<IPersistStorage>();
    const HRESULT saved = persist ? OleSave(persist.get(), sheet.get(), FALSE) : E_NOINTERFACE;
    calculate_before_save.Restore();
    calculation.Restore();
    Raise(saved);
    Raise(persist->SaveCompleted(nullptr));
    Raise(sheet->Commit(STGC_ONLYIFCURRENT));
}

// The storage save: the new file replaces the target only once it is complete.
void SaveStorage(IDispatch* application, IDispatch* workbook, const char* target_path) {
    const std::wstring target = platform::AnsiToWide(target_path);
    TemporaryFile temporary(TemporaryBeside(target));
    SaveStorageInto(application, workbook, temporary.path());
    temporary.MoveOver(target);
}

// Whether the file exists and this process may delete it.
bool Deletable(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

}  // namespace

int XL_convert_xs_file(const char* xs_path, const char* out_path, int to_storage) {
    return XL_ENTRY(XL_FILE_TAG(SPRDConvert), 0) {
        const ComApartment apartment;
        if (!apartment.ok()) return 0;
        std::wstring addin_path;
        {
            CLSID excel_class;
            if (FAILED(CLSIDFromProgID(L"Excel.Application", &excel_class))) return 0;
            if (XL__find_addin_path(addin_path) != 0) return 0;
        }
        PrivateExcel excel;
        if (!excel.application) return 0;
        IDispatch* application = excel.application.get();

        const Dispatch addin = XL__open_workbook_file(application, Variant(Bstr(addin_path.c_str())));
        excel.SetFunctionInterface(CXLQVFunctions::Create().query_or_throw<IDispatch>().get());
        excel.added = XL__get_object(XL__get_object(application, xl::kWorkbooks).get(), xl::kAdd, Variant::Missing());
        excel.AlertsOff();
        XL__run_addin_macro(application, kImportXsMacro, PathVariant(xs_path));

        if (to_storage) {
            SaveStorage(application, excel.added.get(), out_path);
        } else {
            platform::Call(excel.added.get(), xl::kSaveAs, PathVariant(out_path), kExcel4FileFormat,
                           Variant::Missing(), Variant::Missing(), Variant::Missing(), Variant::Missing(),
                           xl::file::kNoChange);
        }

        excel.SetFunctionInterface(nullptr);
        excel.settings->Restore({xl::kDisplayAlerts});
        platform::Call(excel.added.get(), xl::kClose, false);
        excel.added.reset();
        platform::Call(addin.get(), xl::kClose, true);
        excel.Quit();
        return 1;
    } XL_END_ENTRY;
}

int XL_convert_excel_file(const char* storage_path, const char* xls_path, unsigned char keep_target) {
    if (!storage_path) return 0;
    // The old target stays until the new one is complete; it must still be
    // there to be given up, and this process must be allowed to remove it.
    if (keep_target == 0 && !Deletable(platform::AnsiToWide(storage_path))) return 0;
    return XL_ENTRY(XL_FILE_TAG(SPRDConvert), 0) {
        const ComApartment apartment;
        if (!apartment.ok()) return 0;
        PrivateExcel excel;
        if (!excel.application) return 0;
        IDispatch* application = excel.application.get();

        const Dispatch opened = XL__open_workbook_file(application, PathVariant(xls_path));
        platform::Get(application, xl::kDisplayAlerts);
        platform::Put(application, xl::kDisplayAlerts, false);
        SaveStorage(application, opened.get(), storage_path);
        excel.Quit();
        return 1;
    } XL_END_ENTRY;
}
