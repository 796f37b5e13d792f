#include "XLContext.h"

#include <exception>

#include "ExcelContainer.h"
#include "shared/ExcelDispids.h"
#include "shared/HostMemory.h"
#include "callbacks/AddinMacro.h"
#include "callbacks/XLMenuCallback.h"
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

}  // namespace

int XL__live_session_count() { return g_contextCount; }

XLContext::XLContext() { workbookSink.SetContext(this); }

XLContext::~XLContext() {
    // What the session still owns of the shared menu pool becomes free to take.
    if (menuPool) menuPool->Owners().Close(menuOwner);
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

void XLContext::Delete() noexcept {
    if (holds_ > 0) {
        deleteRequested_ = true;
        return;
    }
    delete this;
}

void XLContext::LetGo() noexcept {
    if (--holds_ == 0 && deleteRequested_) delete this;
}

void XLContext::Close() {
    const XLSessionHold hold(this);
    workbookSink.Unadvise();
    if (workbook) {
        ComPtr<IOleObject> object = OleObjectOf(workbook);
        object->Unadvise(adviseCookie);
        object->Close(OLECLOSE_NOSAVE);
        workbook.reset();
    }
    Shutdown();
}

void XLContext::Shutdown() {
    // A shutdown already under way (its host callback, say, closes the
    // session) finishes on its own.
    if (!rootStorage || shuttingDown_) return;
    // Declared first, let go last: the session outlives everything below.
    const XLSessionHold hold(this);
    shuttingDown_ = true;
    // Whatever throws below (the host's callback, an Excel call), the session
    // is uncounted exactly once, and Excel's late calls find no session.
    struct EndOfSession {
        XLContext* ctx;
        ~EndOfSession() {
            ctx->Uncount();
            ctx->DisconnectFromExcel();
            ctx->shuttingDown_ = false;
        }
    } end_of_session{this};
    shutDown_ = true;
    if (shutdownCallback) shutdownCallback();
    workbookSink.Unadvise();
    if (workbook) OleObjectOf(workbook)->Unadvise(adviseCookie);
#ifdef SHEETLNK_LEGACY
    if (application && startedExcel) {
        platform::Call(application.get(), xl::kQuit);
        CLSID clsid;
        if (SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &clsid))) {
            ComPtr<IUnknown> running;
            GetActiveObject(clsid, nullptr, running.put());
        }
    }
    functions.reset();
    sheetStorage.reset();
    DisconnectFromExcel();
    clientSite.reset();
    workbook.reset();
    application.reset();
    rootStorage.reset();
#else
    functions.reset();
    sheetStorage.reset();
    DisconnectFromExcel();
    clientSite.reset();
    workbook.reset();
    rootStorage.reset();
    // Decided only now: the host's callback may have closed other sessions.
    // Excel is quit by the last session that started it; a start that failed
    // (never counted) started it for nobody else, unless other sessions live.
    const bool last_live_session = counted_ ? g_contextCount == 1 : g_contextCount == 0;
    Uncount();
    if (application && startedExcel && last_live_session) QuitExcel();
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

void XLContext::QuitExcel() {
    Variant hwnd_value;
    HWND excel_window = nullptr;
    if (SUCCEEDED(XL__ask_application_hwnd(application.get(), hwnd_value.put())) &&
        SUCCEEDED(VariantChangeType(&hwnd_value, &hwnd_value, 0, VT_I4)))
        excel_window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(hwnd_value.lVal));

    IDispatch* app = application.get();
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
    application.reset();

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
