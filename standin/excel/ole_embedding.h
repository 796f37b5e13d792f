// The OLE side of a workbook: the embedded object a container creates with
// OleCreate or OleLoad of CLSID_Worksheet. IOleObject, IPersistStorage and
// IRunnableObject, sharing the identity and reference count of the workbook's
// automation object. Every call is logged (CallKind::Ole) and can be made to
// fail through the call log.
#pragma once
#include "platform/win.h"

#include "platform/com_ptr.h"
#include "objects.h"

namespace excel_standin {

// {00020820-0000-0000-C000-000000000046}: an Excel worksheet object ("Excel.Sheet").
inline constexpr CLSID CLSID_ExcelWorksheet = {0x00020820, 0x0000, 0x0000,
                                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class OleEmbedding final : public IOleObject, public IPersistStorage, public IRunnableObject {
public:
    OleEmbedding(IUnknown& outer, AppPtr app, BookPtr book) noexcept
        : outer_(outer), app_(std::move(app)), book_(std::move(book)) {}
    virtual ~OleEmbedding() = default;

    void* Query(REFIID iid) noexcept;

    // What the user does in Excel: hiding the object's window tells the
    // client site OnShowWindow(FALSE); closing it also sends OnClose to the
    // advise sinks.
    void UserHidesWindow();
    void UserClosesObject();
    // The user saves the embedded workbook: Excel asks the client site to save it.
    HRESULT UserSavesObject();
    IOleClientSite* client_site() const noexcept { return site_.get(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return outer_.QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return outer_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outer_.Release(); }

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR app, LPCOLESTR object) override;
    HRESULT STDMETHODCALLTYPE Close(DWORD save_option) override;
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override;
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** data) override;
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG index, HWND parent,
                                     LPCRECT rect) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
    HRESULT STDMETHODCALLTYPE Update() override;
    HRESULT STDMETHODCALLTYPE IsUpToDate() override;
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR* type) override;
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) override;
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override;

    // IPersistStorage (IPersist::GetClassID included)
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE InitNew(IStorage* storage) override;
    HRESULT STDMETHODCALLTYPE Load(IStorage* storage) override;
    HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL same_as_load) override;
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage* storage) override;
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override;

    // IRunnableObject
    HRESULT STDMETHODCALLTYPE GetRunningClass(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE Run(LPBINDCTX) override;
    BOOL STDMETHODCALLTYPE IsRunning() override;
    HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override;
    HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL) override;

private:
    enum class StorageState { Uninitialized, Normal, NoScribble, HandsOff };
    void Show();
    void Hide();

    IUnknown& outer_;
    AppPtr app_;
    BookPtr book_;
    platform::ComPtr<IOleClientSite> site_;
    platform::ComPtr<IOleAdviseHolder> advise_holder_;
    platform::ComPtr<IStorage> storage_;
    StorageState state_ = StorageState::Uninitialized;
    SIZEL extent_{5000, 3000};
};

// The OLE side of the workbook's live COM object, or null when none lives.
OleEmbedding* EmbeddingOf(const WorkbookModel& book) noexcept;

}  // namespace excel_standin
