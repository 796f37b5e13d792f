#include "ExcelContainer.h"

#include "DisplayLoop.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelSettings.h"
#include "XLContext.h"
#include "platform/dispatch_call.h"

using platform::ComPtr;
using platform::Variant;

HRESULT CExcelContainer::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(iid, IID_IParseDisplayName) || IsEqualIID(iid, IID_IOleContainer)) {
        *object = static_cast<IOleContainer*>(this);
    } else if (IsEqualIID(iid, IID_IAdviseSink)) {
        *object = static_cast<IAdviseSink*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT CExcelContainer::SaveObject() {
    // The session stays alive until the save returns, whatever the calls
    // into Excel bring about meanwhile; the save works on its own references
    // to the workbook and the storage, and commits nothing for a session that
    // shut down during its calls.
    XLContext* const session = context_;
    const XLSessionHold hold(session);
    try {
        if (!session || !session->workbook) return S_OK;
        const ComPtr<IDispatch> workbook = session->workbook;
        ComPtr<IPersistStorage> persist = workbook.query_or_throw<IPersistStorage>();
        const ComPtr<IStorage> storage = session->sheetStorage;
        if (!storage) return S_OK;

        platform::Dispatch app = platform::GetDispatch(workbook.get(), xl::kApplication);
        XL_application_settings app_settings(app);
        app_settings.Remember(xl::kCalculateBeforeSave);
        platform::Dispatch app_itself = platform::GetDispatch(app.get(), xl::kApplication);
        // Calculation is read and put back through the application's own Application.
        XL_application_settings own_settings(app_itself);
        own_settings.Remember(xl::kCalculation);

        app_settings.Change(xl::kCalculateBeforeSave, true);
        own_settings.Change(xl::kCalculation, xl::kCalculationManual);
        HRESULT hr = OleSave(persist.get(), storage.get(), TRUE);
        // A saved object waits in its no-scribble state for SaveCompleted: it
        // gets it also when putting a setting back fails, or it would refuse
        // every later save. A setting that fails to go back fails the save.
        HRESULT restored = S_OK;
        try {
            app_settings.Restore({xl::kCalculateBeforeSave});
            own_settings.Restore({xl::kCalculation});
        } catch (const platform::ComError& error) {
            restored = error.Error();
        }
        if (SUCCEEDED(hr)) {
            hr = persist->SaveCompleted(nullptr);
            if (SUCCEEDED(hr) && FAILED(restored)) return restored;
            if (SUCCEEDED(hr) && !session->HasShutDown()) hr = storage->Commit(STGC_ONLYIFCURRENT);
        }
        return FAILED(hr) ? hr : restored;
    } catch (const platform::ComError& error) {
        return error.Error();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT CExcelContainer::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT CExcelContainer::GetContainer(IOleContainer** container) {
    if (!container) return E_POINTER;
    *container = static_cast<IOleContainer*>(this);
    AddRef();
    return S_OK;
}

HRESULT CExcelContainer::OnShowWindow(BOOL show) {
    try {
        // Only the session's own loop ends: closing another object (another
        // session's, or a part being merged) leaves a running loop alone. A
        // site without a session has nothing to end.
        XLContext* const session = context_;
        const XLSessionHold hold(session);
        if (!show && session) XL__exit_loop_for(session);
    } catch (...) {
        // The host's loop functions raised: nothing may cross back into
        // Excel's frames, and Excel has no use for a failure here.
    }
    return S_OK;
}

HRESULT CExcelContainer::ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker** moniker) {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT CExcelContainer::EnumObjects(DWORD, IEnumUnknown** objects) {
    if (objects) *objects = nullptr;
    return E_NOTIMPL;
}

void CExcelContainer::OnClose() {
    try {
        XLContext* const session = context_;
        const XLSessionHold hold(session);
        if (session && !session->loopStarted) session->Shutdown();
    } catch (...) {
        // Excel is closing the object; a failure to end the session here is
        // picked up by the host's own close of the session.
    }
}

void XL__disconnect_client_site(IOleClientSite* site) noexcept {
    if (!site) return;
    if (auto* own = dynamic_cast<CExcelContainer*>(site)) own->SetContext(nullptr);
    CoDisconnectObject(site, 0);
}
