// The OLE client site of a session's embedded workbook.
#pragma once
#include "module/module.h"
#include "platform/com_object.h"
#include "platform/win.h"

class XLContext;

class CExcelContainer : public platform::RefCounted,
                        public IOleClientSite,
                        public IOleContainer,
                        public IAdviseSink {
public:
    CExcelContainer() : RefCounted(_Module) {}

    void SetContext(XLContext* context) { context_ = context; }
    // The session the site reaches; null once the session has gone.
    XLContext* session() const { return context_; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) override;
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IParseDisplayName, IOleContainer
    HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker** moniker) override;
    HRESULT STDMETHODCALLTYPE EnumObjects(DWORD, IEnumUnknown** objects) override;
    HRESULT STDMETHODCALLTYPE LockContainer(BOOL) override { return E_NOTIMPL; }

    // IAdviseSink
    void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override {}
    void STDMETHODCALLTYPE OnRename(IMoniker*) override {}
    void STDMETHODCALLTYPE OnSave() override {}
    void STDMETHODCALLTYPE OnClose() override;

private:
    XLContext* context_ = nullptr;
};

// Clears a session's client site's way back to its session and disconnects
// what Excel may still hold of it (a site whose close went wrong stays in the
// object's advise holder); a later call then finds no session.
void XL__disconnect_client_site(IOleClientSite* site) noexcept;
