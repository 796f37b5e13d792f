#include "XLContext.h"

#include <exception>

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
        workbook.reset();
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
    released_.workbook = std::move(workbook);
    released_.rootStorage = std::move(rootStorage);
#ifdef SHEETLNK_LEGACY
    quitOwed_ = startedExcel;
    released_.application = std::move(application);
#else
    // Decided only now: the host's callback may have closed other sessions.
    // Excel is quit by the last session that started it; a start that failed
    // (never counted) started it for nobody else, unless other sessions live.
    const bool last_live_session = counted_ ? g_contextCount == 1 : g_contextCount == 0;
    Uncount();
    quitOwed_ = startedExcel && last_live_session;
    if (quitOwed_) released_.application = std::move(application);
#endif
}

void XLContext::ReleaseAfterShutdown() {
    if (!shutDown_) return;
    Released released = std::move(released_);
    released.functions.reset();
    released.sheetStorage.reset();
    released.clientSite.reset();
    released.workbook.reset();
    released.rootStorage.reset();
    // The start hands over an Application it read only after the close.
    if (quitOwed_ && !released.application) released.application = std::move(application);
    if (!quitOwed_ || !released.application) return;
    quitOwed_ = false;
#ifdef SHEETLNK_LEGACY
    platform::Call(released.application.get(), xl::kQuit);
    CLSID clsid;
    if (SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &clsid))) {
        ComPtr<IUnknown> running;
        GetActiveObject(clsid, nullptr, running.put());
    }
#else
    // A session started meanwhile uses the Excel that is still running.
    if (g_contextCount != 0) return;
    QuitExcel(std::move(released.application));
#endif
}

namespace {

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

}  // namespace

void XLContext::QuitExcel(ComPtr<IDispatch> excel) {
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
