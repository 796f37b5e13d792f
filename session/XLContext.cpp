#include "XLContext.h"

#include <exception>
#include <utility>

#include "ExcelContainer.h"
#include "shared/ExcelDispids.h"
#include "shared/ErrorReporting.h"
#include "shared/HostMemory.h"
#include "callbacks/AddinMacro.h"
#include "callbacks/SessionMenus.h"
#include "callbacks/XLMenuCallback.h"
#include "callbacks/HostCallGuard.h"
#include "hostapi/hostsys.h"
#include "platform/dispatch_call.h"

using platform::ComPtr;
using platform::Variant;

namespace {

int g_contextCount = 0;

// The sessions of this process's starts that have not yet let go of their
// Excel references: starting, live, or shut down while something still runs
// on them.
int g_excelSessions = 0;
// One of them launched the Excel they use: the last of them to let go quits it.
bool g_launchedExcel = false;

constexpr char kRunFunctionInterfaceMacro[] = "QVSetFunctionInterface";

// Hands an object to the add-in, or withdraws it with a NULL object.
void RunWithObject(IDispatch* application, IDispatch* object) {
    Variant dispatch;
    dispatch.vt = VT_DISPATCH;
    dispatch.pdispVal = object;
    if (object) object->AddRef();
    XL__run_addin_macro(application, kRunFunctionInterfaceMacro, dispatch);
}

ComPtr<IOleObject> OleObjectOf(const ComPtr<IDispatch>& workbook) { return workbook.query_or_throw<IOleObject>(); }

// The host's shutdown callback failing is reported, and the session still
// ends: a C++ exception goes to the unexpected-exception reporter; in the
// legacy build a host error comes back through the host's default handler
// (which reports it) and is logged, instead of jumping past the shutdown.
void RunShutdownCallback(XL_shutdown_callback_t callback) noexcept {
    try {
#ifdef SHEETLNK_LEGACY
        XL__call_host_guarded(
            XL_FILE_TAG(SPRDCreate), __LINE__, [callback] { callback(); },
            [] { ERROR_lprintf("SHEETLNK: host error in the session's shutdown callback\n"); });
#else
        callback();
#endif
    } catch (...) {
        XL__report_unexpected_exception(XL_FILE_TAG(SPRDCreate), __LINE__);
    }
}

}  // namespace

int XL__live_session_count() { return g_contextCount; }

XLContext::XLContext() { workbookSink.SetContext(this); }

XLContext::~XLContext() {
    // A session that never shut down gives back its callback slots (those
    // whose controls may be on the bar stay taken) without calling Excel.
    XL__end_session_menus(this, /*reach_bar=*/false);
    Uncount();
    // A session deleted without a shutdown (its start failed before it had
    // storages) launched no Excel that is still to be quit.
    LeaveExcelSessions();
    DisconnectFromExcel();
    functions.reset();
    clientSite.reset();
    sheetStorage.reset();
    rootStorage.reset();
    application.reset();
    workbook.reset();
    // Only now that no storage holds the working copy open can it be deleted.
    if (!workingFile.empty() && !keepWorkingFile) DeleteFileW(workingFile.c_str());
}

void XLContext::Uncount() noexcept {
    if (!counted_) return;
#ifndef SHEETLNK_LEGACY
    --g_contextCount;
#endif
    counted_ = false;
}

void XLContext::DisconnectFromExcel() noexcept {
    workbookSink.Disconnect();
    XL__disconnect_client_site(clientSite.get());
}

void XLContext::JoinExcelSessions(bool launched) {
    if (joined_) return;
    joined_ = true;
    ++g_excelSessions;
    if (launched) g_launchedExcel = true;
}

bool XLContext::LeaveExcelSessions() noexcept {
    if (!joined_) return false;
    joined_ = false;
    if (--g_excelSessions > 0) return false;
    // The duty ends here, whether or not Excel is quit: with no session of
    // this process left, the Excel that runs is no longer known as ours.
    return std::exchange(g_launchedExcel, false);
}

bool XLContext::OwesQuitWithoutApplication() const {
#ifdef SHEETLNK_LEGACY
    return quitOwed_ && !application && !released_.application;
#else
    return shutDown_ && !released_done_ && !application && joined_ && g_excelSessions == 1 && g_launchedExcel;
#endif
}

void XLContext::IncrementContextCount() {
    if (counted_) return;
#ifndef SHEETLNK_LEGACY
    ++g_contextCount;
#endif
    counted_ = true;
}

void* XLContext::operator new(std::size_t size) { return ::operator new(size); }

void XLContext::operator delete(void* memory, std::size_t size) noexcept {
    // Written through a volatile pointer: a fill just before the free would
    // otherwise be left out by the compiler.
    auto* bytes = static_cast<volatile unsigned char*>(memory);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0xDD;
    ::operator delete(memory, size);
}

void XLContext::Delete() noexcept {
    if (holds_ > 0) {
        deleteRequested_ = true;
        return;
    }
    delete this;
}

void XLContext::LetGo() noexcept {
    if (--holds_ > 0) return;
    // Nobody is left to report a refusal of Excel's to: the quit was still
    // asked for, and the objects are released.
    try {
        ReleaseAfterShutdown();
    } catch (...) {
    }
    if (deleteRequested_) delete this;
}

void XLContext::Close() {
    const XLSessionHold hold(this);
    workbookSink.Unadvise();
    if (workbook && !shutDown_) {
        ComPtr<IOleObject> object = OleObjectOf(workbook);
        object->Unadvise(adviseCookie);
        object->Close(OLECLOSE_NOSAVE);
        // Out of the record, but still the session's until it has ended:
        // when Excel refused the close, the quit must not take the
        // workbook, still open, for the user's.
        released_.workbook = std::move(workbook);
    }
    Shutdown();
}

void XLContext::Shutdown() {
    // Once: a shutdown already under way or done (its host callback, say,
    // closes the session) is not repeated.
    if (!rootStorage || shutDown_) return;
    // Declared first, let go last: the session outlives everything below,
    // and what it owned is released when the last hold lets go.
    const XLSessionHold hold(this);
    shutDown_ = true;
    // Whatever throws below, the session is uncounted exactly once, and
    // Excel's late calls find no session.
    struct EndOfSession {
        XLContext* ctx;
        ~EndOfSession() {
            ctx->Uncount();
            ctx->DisconnectFromExcel();
        }
    } end_of_session{this};
    if (shutdownCallback) RunShutdownCallback(shutdownCallback);
    // What the session put on Excel's menu bar leaves with it, through the
    // Excel it still holds, before that Excel may be quit.
    XL__end_session_menus(this);
    // The session no longer takes slots or controls of the shared menu pool.
    shutDownMenuPool_ = std::exchange(menuPool, nullptr);
    workbookSink.Unadvise();
    if (workbook) OleObjectOf(workbook)->Unadvise(adviseCookie);
    // Taken out of the record now, released when the last hold lets go. What
    // the storages still buffer reaches the working copy now, as their
    // release would write it: the loop may copy the file before that.
    if (sheetStorage) sheetStorage->Commit(STGC_DEFAULT);
    if (rootStorage) rootStorage->Commit(STGC_DEFAULT);
    released_.functions = std::move(functions);
    released_.sheetStorage = std::move(sheetStorage);
    DisconnectFromExcel();
    released_.clientSite = std::move(clientSite);
    if (workbook) released_.workbook = std::move(workbook);
    released_.rootStorage = std::move(rootStorage);
#ifdef SHEETLNK_LEGACY
    quitOwed_ = startedExcel;
    released_.application = std::move(application);
#else
    // Whether Excel is quit is decided when the last hold lets go: by then
    // other sessions may have started or ended. Excel's Application stays in
    // the record until then.
    Uncount();
#endif
}

void XLContext::ReleaseAfterShutdown() {
    if (!shutDown_ || released_done_) return;
    Released released = std::move(released_);
#ifdef SHEETLNK_LEGACY
    released.functions.reset();
    released.sheetStorage.reset();
    released.clientSite.reset();
    released.workbook.reset();
    released.rootStorage.reset();
    // The start hands over an Application it read only after the close.
    if (quitOwed_ && !released.application) released.application = std::move(application);
    if (!quitOwed_ || !released.application) return;
    quitOwed_ = false;
    platform::Call(released.application.get(), xl::kQuit);
    CLSID clsid;
    if (SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &clsid))) {
        ComPtr<IUnknown> running;
        GetActiveObject(clsid, nullptr, running.put());
    }
#else
    released_done_ = true;
    // The session's own workbook, told apart from the user's at the quit.
    ComPtr<IUnknown> own_workbook = released.workbook.query<IUnknown>();
    released.functions.reset();
    released.sheetStorage.reset();
    released.clientSite.reset();
    released.workbook.reset();
    released.rootStorage.reset();
    // The last of this process's sessions to let go quits the Excel one of
    // them launched, with the Application this session holds (the start
    // hands over one it read only after the close).
    if (!LeaveExcelSessions() || !application) return;
    QuitExcel(std::move(application), std::move(own_workbook));
#endif
}

namespace {

constexpr DISPID kSaved = 0x12a;
constexpr DISPID kVisible = 0x22e;
constexpr DISPID kUserControl = 0x4ba;

// Longest wait for Excel's main window to go after Quit.
constexpr ULONGLONG kQuitWaitMs = 1000;
constexpr DWORD kQuitPollMs = 10;

// Waits until the window is gone, at most kQuitWaitMs; at once when there is
// no window to wait for.
void WaitForWindowToGo(HWND window) {
    if (!window) return;
    const ULONGLONG deadline = GetTickCount64() + kQuitWaitMs;
    while (IsWindow(window) && GetTickCount64() < deadline) Sleep(kQuitPollMs);
}

// Excel whose main window is still its own after the wait has not gone
// away: its process is terminated.
void TerminateIfStillThere(HWND excel_window) {
    WaitForWindowToGo(excel_window);
    HWND window = FindWindowW(L"XLMAIN", nullptr);
    if (!window || !excel_window || !IsWindow(window) || !IsWindow(excel_window) || window != excel_window) return;
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    if (process_id == 0) return;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, process_id);
    if (!process) return;
    ERROR_lprintf("SHEETLNK: terminating Excel process %u\n", static_cast<unsigned>(process_id));
    TerminateProcess(process, 0);
    CloseHandle(process);
}

// Whether a workbook other than the session's own is open in Excel in a
// visible window, or holds changes not saved. Add-ins are not among Excel's
// Workbooks; a hidden workbook with nothing unsaved (a personal macro
// workbook) is not the user's work.
bool UsersWorkIsOpen(IDispatch* app, IUnknown* own_workbook) {
    const platform::Dispatch books = platform::GetDispatch(app, xl::kWorkbooks);
    const long count = platform::Get(books.get(), xl::kCount).as_long();
    for (long i = 1; i <= count; ++i) {
        const platform::Dispatch book = platform::GetDispatch(books.get(), xl::kItem, i);
        if (own_workbook && book.query<IUnknown>().get() == own_workbook) continue;
        if (!platform::Get(book.get(), kSaved).as_bool()) return true;
        const platform::Dispatch windows = platform::GetDispatch(book.get(), xl::kWindows);
        const long window_count = platform::Get(windows.get(), xl::kCount).as_long();
        for (long w = 1; w <= window_count; ++w) {
            const platform::Dispatch window = platform::GetDispatch(windows.get(), xl::kItem, w);
            if (platform::Get(window.get(), kVisible).as_bool()) return true;
        }
    }
    return false;
}

// Excel stays for the user: shown, and left running when the last reference
// to it goes.
void LeaveToTheUser(IDispatch* app) {
    ERROR_lprintf("SHEETLNK: workbooks of the user are open in Excel; it is left running\n");
    platform::Put(app, kVisible, true);
    platform::Put(app, kUserControl, true);
}

}  // namespace

void XLContext::QuitExcel(ComPtr<IDispatch> excel, ComPtr<IUnknown> own_workbook) {
    // A workbook of the user's own open in it makes Excel the user's: it is
    // neither hidden, nor told to stop asking, nor quit. When its workbooks
    // cannot be read, it is not known to hold nothing of the user's.
    bool users_work = true;
    try {
        users_work = UsersWorkIsOpen(excel.get(), own_workbook.get());
    } catch (const platform::ComError& error) {
        ERROR_lprintf("SHEETLNK: Excel's open workbooks could not be read (com error %08x)\n",
                      static_cast<unsigned>(error.Error()));
    }
    own_workbook.reset();
    if (users_work) {
        LeaveToTheUser(excel.get());
        return;
    }

    Variant hwnd_value;
    HWND excel_window = nullptr;
    if (SUCCEEDED(XL__ask_application_hwnd(excel.get(), hwnd_value.put())) &&
        SUCCEEDED(VariantChangeType(&hwnd_value, &hwnd_value, 0, VT_I4)))
        excel_window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(hwnd_value.lVal));

    IDispatch* app = excel.get();
    // Excel is told to quit also when it refuses to hide or to stop asking;
    // the first refusal is raised once the rest is done.
    std::exception_ptr refusal;
    const auto keep_refusal = [&](auto change) {
        try {
            change();
        } catch (const platform::ComError&) {
            if (!refusal) refusal = std::current_exception();
        }
    };
    keep_refusal([&] { platform::Put(app, platform::IdOfName(app, L"Visible"), false); });
    keep_refusal([&] { platform::Put(app, xl::kDisplayAlerts, false); });
    platform::Call(app, xl::kQuit);
    excel.reset();

    TerminateIfStillThere(excel_window);
    if (refusal) std::rethrow_exception(refusal);
}

void XLContext::OnWorkbookActivate() {
    if (!workbook) platform::ThrowComError(E_POINTER);
    platform::Dispatch app = platform::GetDispatch(workbook.get(), xl::kApplication);
    RunWithObject(app.get(), functions.get());
}

void XLContext::OnWorkbookDeactivate() {
#ifdef SHEETLNK_LEGACY
    if (!workbook) platform::ThrowComError(E_POINTER);
    platform::Dispatch app = platform::GetDispatch(workbook.get(), xl::kApplication);
    RunWithObject(app.get(), nullptr);
#else
    if (!application) return;
    RunWithObject(application.get(), nullptr);
#endif
}

wchar_t* XL__to_wide(const char* text) {
    if (!g_hostAlloc) return nullptr;  // the host has not handed its allocator yet
    if (!text) text = "";
    const int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (chars <= 0) return nullptr;
    auto* wide = static_cast<wchar_t*>(g_hostAlloc(static_cast<std::size_t>(chars) * 2));
    if (!wide) return nullptr;
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, chars);
    return wide;
}

HRESULT XL__ask_application_hwnd(IDispatch* application, VARIANT* result) {
    if (!application) return 87;
    wchar_t* name = XL__to_wide("hwnd");
    if (!name) return E_OUTOFMEMORY;
    DISPID id = DISPID_UNKNOWN;
    const HRESULT lookup = application->GetIDsOfNames(IID_NULL, &name, 1, 0x400, &id);
    g_hostFree(name);
    if (FAILED(lookup)) return lookup;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return application->Invoke(id, IID_NULL, 0x800, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
}
