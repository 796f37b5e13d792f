// Interface 0, slot 1: starting a spreadsheet session for a part.
#include <cstring>
#include <ostream>
#include <string>

#include "AddinRegistration.h"
#include "ExcelContainer.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelSettings.h"
#include "PartStorage.h"
#include "SPRDCreate.h"
#include "SessionStart.h"
#include "WorkbookFiles.h"
#include "XLContext.h"
#include "callbacks/HostCallGuard.h"
#include "callbacks/XLMenuCallback.h"
#include "callbacks/XLQVFunctions.h"
#include "hostapi/hostsheet.h"
#include "hostapi/hostsys.h"
#include "platform/dispatch_call.h"

using platform::ComError;
using platform::ComPtr;
using platform::Dispatch;
using platform::Variant;

namespace {

constexpr int XL_ERR_CREATE_STORAGE = 1430004;
constexpr int XL_ERR_OPEN_STORAGE = 1430005;
constexpr int XL_ERR_OLE_CREATE = 1430006;
constexpr int XL_ERR_OLE_LOAD = 1430007;
constexpr int XL_ERR_OLE_RUN = 1430011;
constexpr int XL_ERR_WORKBOOK_EVENTS = 1430012;
constexpr int XL_ERR_HOOK_UP = 1430013;

constexpr CLSID CLSID_Worksheet = {0x00020820, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

void Raise(HRESULT hr) {
    if (FAILED(hr)) platform::ThrowComError(hr);
}

#ifndef SHEETLNK_LEGACY
// A failure of the first hand-over of the menu-event object: the add-in is
// installed anew, once, before the second try.
void ReinstallAddin(IDispatch* application) {
    const Dispatch addins = platform::GetDispatch(application, platform::IdOfName(application, L"AddIns"));
    const long count = platform::Get(addins.get(), xl::kCount).as_long();
    for (long i = count; i >= 1; --i) {
        const Dispatch addin = platform::GetDispatch(addins.get(), xl::kItem, i);
        // Looked for in the wide name: in a double-byte code page a trail byte can be a "q".
        const platform::Bstr full_name =
            platform::Get(addin.get(), platform::IdOfName(addin.get(), L"FullName")).as_bstr();
        if (full_name.view().find(L"qv.xla") == std::wstring_view::npos) continue;
        TMZ::syslog << std::endl << "SHEETLNK: Hooking up addins." << std::endl;
        const DISPID installed = platform::IdOfName(addin.get(), L"Installed");
        platform::Put(addin.get(), installed, false);
        platform::Put(addin.get(), installed, true);
        break;
    }
}
#endif

// Works on its own reference to the application: Excel may close the
// object, and the session shut down, inside the macro's run.
void HandOverMenuEvents(const Dispatch& application) {
#ifdef SHEETLNK_LEGACY
    g_menuCallbackPool.SetEventSink(application);
#else
    try {
        g_menuCallbackPool.SetEventSink(application);
        return;
    } catch (...) {
    }
    ReinstallAddin(application.get());
    g_menuCallbackPool.SetEventSink(application);
#endif
}

// Points the workbook's links to a "qv.xla" in some folder at the add-in's
// bare name; the whole link name is tested, however long it is.
void RepointAddinLinks(IDispatch* workbook, bool each_link_guarded) {
    Variant sources = platform::Get(workbook, xl::file::kLinkSources, Variant::Missing());
    if (!(sources.vt & VT_ARRAY) || !sources.parray || SafeArrayGetDim(sources.parray) != 1) return;
    LONG upper = 0;
    if (FAILED(SafeArrayGetUBound(sources.parray, 1, &upper))) return;
    // The elements are read by the array's own type: Excel hands back an
    // array of VARIANTs, but an array of BSTRs is read as well; any other
    // type is not a list of link names.
    VARTYPE element_type = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(sources.parray, &element_type)) ||
        (element_type != VT_VARIANT && element_type != VT_BSTR))
        return;
    for (LONG i = 1; i <= upper; ++i) {
        platform::Bstr link;
        if (element_type == VT_VARIANT) {
            Variant element;
            if (FAILED(SafeArrayGetElement(sources.parray, &i, static_cast<VARIANT*>(&element)))) continue;
            link = element.as_bstr();
        } else {
            BSTR text = nullptr;
            if (FAILED(SafeArrayGetElement(sources.parray, &i, &text))) continue;
            link = platform::Bstr::Adopt(text);
        }
        if (link.view().find(L"qv.xla") == std::wstring_view::npos) continue;
        const auto change = [&] {
            platform::Call(workbook, xl::file::kChangeLink, Variant(link), Variant(L"qv.xla"),
                           xl::file::kLinkTypeExcelLinks);
        };
        if (!each_link_guarded) {
            change();
            continue;
        }
        try {
            change();
        } catch (const ComError& error) {
            ERROR_lprintf("%s: ChangeLink '%s' link failed with code %08x\n", "XL_start_application", link.ToAnsi().c_str(),
                          static_cast<unsigned>(error.Error()));
        }
    }
}

}  // namespace

void XL__repair_workbook_links(const Dispatch& workbook, bool each_link_guarded) {
    try {
        XL__reprotect_sheets(workbook);
        RepointAddinLinks(workbook.get(), each_link_guarded);
    } catch (const ComError& error) {
        ERROR_lprintf("ERROR: updating qv.xla link failed with code %08x\n", static_cast<unsigned>(error.Error()));
    }
}

void XL__reprotect_sheets(const Dispatch& workbook) {
    const Dispatch application = platform::GetDispatch(workbook.get(), xl::kApplication);
    const Dispatch worksheets = platform::GetDispatch(workbook.get(), xl::kWorksheets);
    const long count = platform::Get(worksheets.get(), xl::kCount).as_long();
    // The alerts come back on every path: a Protect or a sheet that fails
    // must not leave Excel overwriting and closing without asking.
    XL_application_settings settings(application);
    settings.Remember(xl::kDisplayAlerts);
    settings.Change(xl::kDisplayAlerts, false);
    // Worksheets are visited through Worksheets, so chart sheets standing among
    // them neither hide a worksheet nor take its place.
    for (long i = 1; i <= count; ++i) {
        const Dispatch sheet = platform::GetDispatch(worksheets.get(), xl::kItem, i);
        if (!platform::Get(sheet.get(), xl::kProtectContents).as_bool()) continue;
        Variant interface_only;
        interface_only.vt = VT_I2;
        interface_only.iVal = -1;
        platform::Call(sheet.get(), platform::IdOfName(sheet.get(), L"Protect"), Variant::Missing(), Variant::Missing(),
                       Variant::Missing(), Variant::Missing(), interface_only);
    }
    settings.Restore({xl::kDisplayAlerts});
}

namespace {

// Closes, without saving, an OLE object that the failed start created but
// never handed to its session, and takes the client site off its sinks:
// left alone, Excel would keep an orphan workbook.
void CloseOrphanObject(IOleObject* object, DWORD advise_cookie) noexcept {
    if (!object) return;
    try {
        if (advise_cookie) object->Unadvise(advise_cookie);
        object->Close(OLECLOSE_NOSAVE);
    } catch (...) {
    }
}

// A session being started: deleted on any way out until it is handed over
// (to the host, or to XL_close_session).
class NewSession {
public:
    NewSession() : ctx_(new XLContext()) {}
    ~NewSession() {
        if (ctx_) ctx_->Delete();
    }
    NewSession(const NewSession&) = delete;
    NewSession& operator=(const NewSession&) = delete;
    XLContext* get() const { return ctx_; }
    void HandOver() { ctx_ = nullptr; }

private:
    XLContext* ctx_;
};

// The session's host port. In the legacy build a host error here comes back
// through the host's default handler and fails the start, instead of jumping
// past the new session, which would then never be deleted.
int CreatePort(XS_application_id_t app, const char* part_file, XLContext* ctx) {
#ifdef SHEETLNK_LEGACY
    int port = 0;
    const bool created = XL__call_host_guarded(
        "SPRDCreate", __LINE__, [&port, app, part_file, ctx] { port = SPRD_create_port(app, part_file, ctx); },
        [] { ERROR_lprintf("SHEETLNK: host error while creating the session's port\n"); });
    if (!created) platform::ThrowComError(E_UNEXPECTED);
    return port;
#else
    return SPRD_create_port(app, part_file, ctx);
#endif
}

// Excel closed the object (the user, or Excel going away) while the start
// was at work, and the client site shut the session down: the start fails.
void FailIfClosedUnderStart(const XLContext& ctx) {
    if (ctx.HasShutDown() || !ctx.rootStorage) platform::ThrowComError(OLE_E_NOTRUNNING);
}

int StartSession(XS_application_id_t app, const char* part_file, bool create_new) {
    CLSID sheet_class;
    if (FAILED(CLSIDFromProgID(L"Excel.Sheet", &sheet_class))) return -XL_start_excel_not_registered;
    if (const int code = XL__register_addin(); code != 0) return -code;

    // Held until the start returns: Excel may close the object, and with it
    // shut the session down, while the start is still at work.
    NewSession owner;
    XLContext* const ctx = owner.get();
    const XLSessionHold hold(ctx);
    bool port_created = false;
    ComPtr<IDispatch> running_excel;
    ComPtr<IOleObject> object;

    // A failed copy of the part file has a code of its own: it must never
    // reach the host as 0, which is neither a port nor a failure code. A host
    // error while the session is set up reports the storage step's code.
    int code = create_new ? XL_ERR_CREATE_STORAGE : XL_ERR_OPEN_STORAGE;
    try {
        ctx->port = CreatePort(app, part_file, ctx);
        port_created = true;
        ctx->menuPool = &g_menuCallbackPool;
        ctx->menuOwner = g_menuCallbackPool.Owners().Open();
        g_menuCallbackPool.ResetAll();

        {
            CLSID excel_class;
            ComPtr<IUnknown> running;
            ctx->startedExcel = FAILED(CLSIDFromProgID(L"Excel.Application", &excel_class)) ||
                                FAILED(GetActiveObject(excel_class, nullptr, running.put())) || !running;
            if (running) running_excel = running.query<IDispatch>();
        }
        // From here the session is one of those that use Excel; when its
        // start launches Excel, the last of them to end quits it.
        ctx->JoinExcelSessions(ctx->startedExcel);

        code = XL_ERR_OPEN_STORAGE;
        const std::wstring part = platform::AnsiToWide(part_file);
        ctx->workingFile = XL__create_working_file();
        if (create_new) {
            code = XL_ERR_CREATE_STORAGE;
            Raise(StgCreateDocfile(ctx->workingFile.c_str(), XL_storage_create_mode, 0, ctx->rootStorage.put()));
            Raise(ctx->rootStorage->CreateStorage(XL_sheet_storage_name, XL_storage_create_mode, 0, 0,
                                                  ctx->sheetStorage.put()));
        } else {
            if (ctx->workingFile.empty() || !CopyFileW(part.c_str(), ctx->workingFile.c_str(), FALSE))
                platform::ThrowComError(E_FAIL);
            code = XL_ERR_OPEN_STORAGE;
            Raise(StgOpenStorage(ctx->workingFile.c_str(), nullptr, XL_storage_open_mode, nullptr, 0,
                                 ctx->rootStorage.put()));
            Raise(ctx->rootStorage->OpenStorage(XL_sheet_storage_name, nullptr, XL_storage_open_mode, nullptr, 0,
                                                ctx->sheetStorage.put()));
        }

        auto site = platform::MakeComObject<CExcelContainer, IOleClientSite>();
        static_cast<CExcelContainer*>(site.get())->SetContext(ctx);
        ctx->clientSite = site;

        HRESULT hr;
        if (create_new) {
            hr = OleCreate(sheet_class, IID_IOleObject, OLERENDER_NONE, nullptr, ctx->clientSite.get(),
                           ctx->sheetStorage.get(), object.put_void());
            code = XL_ERR_OLE_CREATE;
        } else {
#ifndef SHEETLNK_LEGACY
            STATSTG stat{};
            if (SUCCEEDED(ctx->sheetStorage->Stat(&stat, STATFLAG_NONAME)) && IsEqualCLSID(stat.clsid, CLSID_NULL)) {
                const HRESULT set = ctx->sheetStorage->SetClass(CLSID_Worksheet);
                ERROR_lprintf("%s: changed clsid of spreadsheet from CLSID_NULL to CLSID_Worksheet. (result = %d)\n",
                              "XL_start_application", static_cast<int>(set));
            }
#endif
            hr = OleLoad(ctx->sheetStorage.get(), IID_IOleObject, ctx->clientSite.get(), object.put_void());
            code = XL_ERR_OLE_LOAD;
        }
        Raise(hr);
        if (!object) platform::ThrowComError(E_POINTER);

        ComPtr<IAdviseSink> advise_sink = ctx->clientSite.query<IAdviseSink>();
        object->Advise(advise_sink.get(), &ctx->adviseCookie);

        hr = OleRun(object.get());
        if (FAILED(hr)) {
            code = XL_ERR_OLE_RUN;
            Raise(hr);
        }
        // Excel may close the object under each step from here on (and the
        // client site shut the session down): the start then fails with the
        // code in force, and goes on with references of its own meanwhile.
        FailIfClosedUnderStart(*ctx);
#ifndef SHEETLNK_LEGACY
        ctx->workbookOpen = true;
#endif
        const Dispatch workbook = object.query_or_throw<IDispatch>();
        ctx->workbook = workbook;

        ctx->workbookSink.SetContext(ctx);
        const auto events = object.query_or_throw<IConnectionPointContainer>();
        hr = ctx->workbookSink.Advise(DIID_WorkbookEvents, events);
        if (FAILED(hr)) {
            code = XL_ERR_WORKBOOK_EVENTS;
            Raise(hr);
        }
        FailIfClosedUnderStart(*ctx);
        const Dispatch application = platform::GetDispatch(workbook.get(), xl::kApplication);
        ctx->application = application;
        FailIfClosedUnderStart(*ctx);

        code = XL_ERR_HOOK_UP;
        HandOverMenuEvents(application);
        FailIfClosedUnderStart(*ctx);
        ctx->functions = CXLQVFunctions::Create().query_or_throw<IDispatch>();
        ctx->OnWorkbookActivate();
        FailIfClosedUnderStart(*ctx);
        ctx->IncrementContextCount();

        // From here no step has a code of its own: a close under the start
        // fails it with the code of the last step that had one.
#ifndef SHEETLNK_LEGACY
        const ComPtr<IOleClientSite> site_for_verb = ctx->clientSite;
        object->DoVerb(OLEIVERB_OPEN, nullptr, site_for_verb.get(), 0, nullptr, nullptr);
#endif
        FailIfClosedUnderStart(*ctx);
#ifdef SHEETLNK_LEGACY
        XL__repair_workbook_links(workbook, /*each_link_guarded=*/false);
#else
        XL__repair_workbook_links(workbook, /*each_link_guarded=*/true);
#endif
        FailIfClosedUnderStart(*ctx);
        owner.HandOver();  // the host owns the session from here
        return ctx->port;
    } catch (const ComError& error) {
        ERROR_lprintf("ERROR: starting excel failed with code %08x\n", static_cast<unsigned>(error.Error()));
        if (!error.Description().empty())
            ERROR_lprintf("ERROR: excel startup error description: %S\n", error.Description().c_str());
    } catch (...) {
        // Anything else is stopped here too and fails the step in force.
        ERROR_lprintf("ERROR: starting excel failed with code %08x\n", static_cast<unsigned>(E_UNEXPECTED));
        code = code ? code : XL_ERR_HOOK_UP;
    }
    // The object never reached the session (OleRun failed): close it here.
    if (!ctx->workbook) CloseOrphanObject(object.get(), ctx->adviseCookie);
    // Excel closed the object before the start had read Excel's Application,
    // and the session is to quit the Excel the start launched: the
    // Application is read from the object for that quit.
    if (ctx->OwesQuitWithoutApplication() && object) {
        try {
            ctx->application = platform::GetDispatch(object.query_or_throw<IDispatch>().get(), xl::kApplication);
        } catch (...) {
        }
    }
    object.reset();
    // The start entered no loop: a loop that is running belongs to another
    // session and is left alone.
    XL__quit_session(ctx, /*exit_loop=*/false);
    if (port_created) SPRD_delete_port(ctx->port);
    owner.HandOver();
    XL_close_session(ctx);  // deleted when the start lets go of it
    return -code;
}

}  // namespace

int XL_start_application(XS_application_id_t app, const char* part_file, bool create_new) {
    // No exception leaves the entry: a host error or a failed allocation
    // before the session exists (steps 1 to 4, or the failure path) fails the
    // start with the storage step's code.
    try {
        return StartSession(app, part_file, create_new);
    } catch (...) {
        ERROR_lprintf("ERROR: starting excel failed with code %08x\n", static_cast<unsigned>(E_UNEXPECTED));
        return -(create_new ? XL_ERR_CREATE_STORAGE : XL_ERR_OPEN_STORAGE);
    }
}
