// Interface 1: the workbook in Excel's own window, and the host's modal
// spreadsheet loop that runs while the user works in it.
#include <string>
#include <vector>

#include "DisplayLoop.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "SPRDDisp.h"
#include "SPRDUtil.h"
#include "hostapi/hostloop.h"
#include "hostapi/hostsheet.h"
#include "hostapi/hostsys.h"

using platform::Dispatch;

namespace {

// The response that keeps the edits.
constexpr int kKeepEdits = 1;
// Points left around the workbook window inside Excel's.
constexpr double kWidthMargin = 50.0;
constexpr double kHeightMargin = 120.0;

// Calculation on, then the workbook opened in Excel's own window. The
// workbook's Application comes back for the sizing, fetched once.
platform::ComPtr<IOleObject> OpenWindow(XLContext* ctx, Dispatch& application) {
    platform::ComPtr<IOleObject> object = XL__session_ole_object(ctx);
    application = XL__get_object(ctx->workbook.get(), xl::kApplication);
    platform::Put(application.get(), xl::kCalculation, static_cast<int>(xl::kCalculationAutomatic));
    const platform::ComPtr<IOleClientSite> site = ctx->clientSite;
    object->DoVerb(OLEIVERB_OPEN, nullptr, site.get(), 0, nullptr, nullptr);
    return object;
}

// Excel closed the object while its window was set up, and the session shut
// down: no loop is entered for it, since nothing would be left to end it.
void FailIfShutDown(const XLContext* ctx) {
    if (ctx->HasShutDown()) platform::ThrowComError(OLE_E_NOTRUNNING);
}

// The workbook window a little smaller than Excel's.
void SizeWindow(const Dispatch& application) {
    const double height = platform::Get(application.get(), xl::kHeight).as_double();
    const double width = platform::Get(application.get(), xl::kWidth).as_double();
    const Dispatch window = XL__get_object(application.get(), xl::kActiveWindow);
    platform::Put(window.get(), xl::kWidth, width - kWidthMargin);
    platform::Put(window.get(), xl::kHeight, height - kHeightMargin);
}

// Copies the working copy over the part's file. When that fails, the working
// copy outlives the session so that the edits are not lost.
void CopyBackToPart(XLContext* ctx) {
    const char* part_file = SPRD_get_filename(ctx->port);
    if (!part_file || !*part_file) return;
    const std::wstring part = platform::AnsiToWide(part_file);
    // The session holds the working copy open: flush what the storage still
    // buffers, or the file copy would miss Excel's last save.
    if (ctx->rootStorage) ctx->rootStorage->Commit(STGC_DEFAULT);
    if (CopyFileW(ctx->workingFile.c_str(), part.c_str(), FALSE)) return;
    const DWORD error = GetLastError();
    ctx->keepWorkingFile = true;
    ERROR_lprintf("SHEETLNK: copying the edits to %s failed (error %lu); they are kept in %s\n", part_file,
                  static_cast<unsigned long>(error), platform::WideToAnsi(ctx->workingFile).c_str());
    platform::ThrowComError(E_FAIL);
}

// A session's spreadsheet loop while the host runs it, and whether it was
// asked to end while another loop ran inside it.
struct LoopRecord {
    const XLContext* ctx;
    bool endAsked;
};

// The sessions whose spreadsheet loop runs, innermost last.
std::vector<LoopRecord>& RunningLoops() {
    static std::vector<LoopRecord> running;
    return running;
}

// Notes a session's loop as running while the host runs it.
class RunningLoop {
public:
    explicit RunningLoop(const XLContext* ctx) { RunningLoops().push_back({ctx, false}); }
    ~RunningLoop() { RunningLoops().pop_back(); }
    RunningLoop(const RunningLoop&) = delete;
    RunningLoop& operator=(const RunningLoop&) = delete;
};

// A loop that was asked to end while a loop inside it ran is ended as soon as
// it is the innermost again.
void EndLoopAskedMeanwhile() {
    auto& running = RunningLoops();
    if (running.empty() || !running.back().endAsked) return;
    running.back().endAsked = false;
    XLExitLoop();
}

}  // namespace

void XL__exit_loop_for(const XLContext* ctx) {
    auto& running = RunningLoops();
    if (running.empty() || running.back().ctx == ctx) {
        XLExitLoop();
        return;
    }
    // The session's loop runs further out: it ends when it is innermost again.
    for (LoopRecord& loop : running)
        if (loop.ctx == ctx) loop.endAsked = true;
}

void XL__spreadsheet_loop_callback(void* context) {
    try {
        auto* ctx = static_cast<XLContext*>(context);
        if (!ctx || !ctx->workbook) return;  // nothing to show
        const platform::ComPtr<IOleObject> object = XL__session_ole_object(ctx);
        const platform::ComPtr<IOleClientSite> site = ctx->clientSite;
        object->DoVerb(OLEIVERB_SHOW, nullptr, site.get(), 0, nullptr, nullptr);
    } catch (...) {
        // The host's event loop must never see an exception.
    }
}

void RunSpreadSheetLoop(XLContext* ctx) {
    // A close the host asks for while the loop runs (from a menu callback,
    // say) takes effect when the entry lets go of the session, before the
    // host's end-of-loop callback.
    XLSessionHold hold(ctx);
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDDisp)) {
        {
            // Let go of before the loop: a host error that leaves the host's
            // loop by its handler protocol runs no destructor of this frame.
            Dispatch application;
            const platform::ComPtr<IOleObject> object = OpenWindow(ctx, application);
            FailIfShutDown(ctx);
#ifdef SHEETLNK_LEGACY
            SizeWindow(application);
#else
            try {
                SizeWindow(application);
            } catch (...) {
                // The loop runs with whatever size the window has.
            }
#endif
        }
        FailIfShutDown(ctx);
        ctx->loopStarted = true;
        OutputDebugStringW(L"RunSpreadSheetLoop\n");

        EVT_loop_attributes_s attributes;
        EVT_loop_init_attributes(&attributes);
        attributes.modal = 1;
        attributes.callback = XL__spreadsheet_loop_callback;
        attributes.callback_arg = ctx;
        {
            const RunningLoop running(ctx);
            EVT_loop_enter(EVT_spreadsheet_context, nullptr, nullptr, nullptr, &attributes);
        }
        EndLoopAskedMeanwhile();

        const int port = ctx->port;
        const int response = SPRD_get_confirmation_response(port);
        if (response == kKeepEdits) CopyBackToPart(ctx);

        // Nothing below uses the session: it goes now if it was closed
        // meanwhile, and a host error that leaves the callbacks by the host's
        // handler protocol no longer leaves it held.
        hold.LetGoNow();
        SPRD_exit_callback_t on_exit = nullptr;
        SPRD_get_exit_callbacks(port, nullptr, &on_exit);
        if (on_exit) on_exit(port, response);
    } XL_END_ENTRY;
}

void XL_show_spreadsheet(XLContext* ctx) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDDisp)) {
        Dispatch application;
        const platform::ComPtr<IOleObject> object = OpenWindow(ctx, application);
        SizeWindow(application);
    } XL_END_ENTRY;
}
