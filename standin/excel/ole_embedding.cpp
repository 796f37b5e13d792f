#include "ole_embedding.h"

#include <string>
#include <vector>

#include "call_log.h"
#include "standin_world.h"
#include "storage_format.h"

namespace excel_standin {
namespace {

LoggedArg LongArg(long value) { return {VT_I4, std::to_wstring(value)}; }
LoggedArg TextArg(LPCOLESTR text) { return {VT_BSTR, text ? L"\"" + std::wstring(text) + L"\"" : L"null"}; }
LoggedArg PointerArg(const void* p) { return {VT_UNKNOWN, p ? L"object" : L"null"}; }

// Logs an OLE call and answers an injected failure for it (S_OK otherwise).
// The result of the call is set on the entry by the Result guard.
class OleCall {
public:
    OleCall(const wchar_t* iface, const wchar_t* member, std::vector<LoggedArg> args = {}) {
        LoggedCall entry;
        entry.object = iface;
        entry.member = member;
        entry.kind = CallKind::Ole;
        entry.args = std::move(args);
        index_ = World().log.Record(std::move(entry));
        CallLog::Failure failure;
        if (World().log.TakeFailure(iface, member, &failure)) injected_ = failure.hr;
    }
    HRESULT injected() const noexcept { return injected_; }
    HRESULT operator()(HRESULT hr) const noexcept {
        World().log.SetResult(index_, hr);
        return hr;
    }

private:
    std::size_t index_ = 0;
    HRESULT injected_ = S_OK;
};

// Runs an OLE method body: logs it, applies injected failures, and keeps any
// exception inside.
template <class F>
HRESULT Guarded(const wchar_t* iface, const wchar_t* member, std::vector<LoggedArg> args, F&& body) noexcept {
    try {
        OleCall call(iface, member, std::move(args));
        if (FAILED(call.injected())) return call(call.injected());
        return call(body());
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace

void* OleEmbedding::Query(REFIID iid) noexcept {
    if (IsEqualIID(iid, IID_IOleObject)) return static_cast<IOleObject*>(this);
    if (IsEqualIID(iid, IID_IPersistStorage) || IsEqualIID(iid, IID_IPersist)) {
        return static_cast<IPersistStorage*>(this);
    }
    if (IsEqualIID(iid, IID_IRunnableObject)) return static_cast<IRunnableObject*>(this);
    return nullptr;
}

void OleEmbedding::Show() {
    book_->shown = true;
    app_->visible = true;
    if (book_->window) book_->window->visible = true;
    ActivateBook(*app_, book_);
    if (site_) site_->OnShowWindow(TRUE);
}

void OleEmbedding::Hide() {
    if (!book_->shown) return;
    book_->shown = false;
    if (site_) site_->OnShowWindow(FALSE);
}

void OleEmbedding::UserHidesWindow() { Hide(); }

HRESULT OleEmbedding::UserSavesObject() { return site_ ? site_->SaveObject() : E_FAIL; }

void OleEmbedding::UserClosesObject() {
    Hide();
    book_->running = false;
    if (advise_holder_) advise_holder_->SendOnClose();
}

HRESULT OleEmbedding::SetClientSite(IOleClientSite* site) {
    return Guarded(L"IOleObject", L"SetClientSite", {PointerArg(site)}, [&] {
        site_ = platform::ComPtr<IOleClientSite>(site);
        return S_OK;
    });
}

HRESULT OleEmbedding::GetClientSite(IOleClientSite** site) {
    if (!site) return E_POINTER;
    *site = nullptr;
    return Guarded(L"IOleObject", L"GetClientSite", {}, [&] {
        *site = site_.get();
        if (*site) (*site)->AddRef();
        return S_OK;
    });
}

HRESULT OleEmbedding::SetHostNames(LPCOLESTR app, LPCOLESTR object) {
    return Guarded(L"IOleObject", L"SetHostNames", {TextArg(app), TextArg(object)}, [&] {
        book_->container_app = app ? app : L"";
        book_->container_object = object ? object : L"";
        if (book_->window) book_->window->caption = book_->container_object;
        return S_OK;
    });
}

HRESULT OleEmbedding::Close(DWORD save_option) {
    return Guarded(L"IOleObject", L"Close", {LongArg(static_cast<long>(save_option))}, [&] {
        HRESULT hr = S_OK;
        if ((save_option == OLECLOSE_SAVEIFDIRTY || save_option == OLECLOSE_PROMPTSAVE) && site_) {
            hr = site_->SaveObject();
        }
        UserClosesObject();
        book_->closed = true;
        if (app_->active_workbook == book_) app_->active_workbook = nullptr;
        return FAILED(hr) ? OLE_E_PROMPTSAVECANCELLED : S_OK;
    });
}

HRESULT OleEmbedding::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }

HRESULT OleEmbedding::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT OleEmbedding::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }

HRESULT OleEmbedding::GetClipboardData(DWORD, IDataObject** data) {
    if (data) *data = nullptr;
    return E_NOTIMPL;
}

HRESULT OleEmbedding::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG index, HWND parent, LPCRECT rect) {
    return Guarded(L"IOleObject", L"DoVerb",
                   {LongArg(verb), PointerArg(site), LongArg(index), PointerArg(parent), PointerArg(rect)}, [&] {
                       if (site && !site_) site_ = platform::ComPtr<IOleClientSite>(site);
                       book_->running = true;
                       book_->closed = false;
                       switch (verb) {
                           case OLEIVERB_PRIMARY:
                           case OLEIVERB_SHOW:
                           case OLEIVERB_OPEN:
                           case OLEIVERB_UIACTIVATE:
                           case OLEIVERB_INPLACEACTIVATE: Show(); return S_OK;
                           case OLEIVERB_HIDE: Hide(); return S_OK;
                           case OLEIVERB_DISCARDUNDOSTATE: return S_OK;
                           default: return verb > 0 ? OLEOBJ_S_INVALIDVERB : E_NOTIMPL;
                       }
                   });
}

HRESULT OleEmbedding::EnumVerbs(IEnumOLEVERB** verbs) {
    if (verbs) *verbs = nullptr;
    return OLE_S_USEREG;
}

HRESULT OleEmbedding::Update() { return S_OK; }
HRESULT OleEmbedding::IsUpToDate() { return S_OK; }

HRESULT OleEmbedding::GetUserClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ExcelWorksheet;
    return S_OK;
}

HRESULT OleEmbedding::GetUserType(DWORD, LPOLESTR* type) {
    if (type) *type = nullptr;
    return OLE_S_USEREG;
}

HRESULT OleEmbedding::SetExtent(DWORD aspect, SIZEL* size) {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    extent_ = *size;
    return S_OK;
}

HRESULT OleEmbedding::GetExtent(DWORD aspect, SIZEL* size) {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    *size = extent_;
    return S_OK;
}

HRESULT OleEmbedding::Advise(IAdviseSink* sink, DWORD* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    return Guarded(L"IOleObject", L"Advise", {PointerArg(sink)}, [&] {
        if (!advise_holder_) {
            const HRESULT hr = CreateOleAdviseHolder(advise_holder_.put());
            if (FAILED(hr)) return hr;
        }
        return advise_holder_->Advise(sink, cookie);
    });
}

HRESULT OleEmbedding::Unadvise(DWORD cookie) {
    return Guarded(L"IOleObject", L"Unadvise", {LongArg(static_cast<long>(cookie))}, [&] {
        if (!advise_holder_) return OLE_E_NOCONNECTION;
        return advise_holder_->Unadvise(cookie);
    });
}

HRESULT OleEmbedding::EnumAdvise(IEnumSTATDATA** advise) {
    if (!advise) return E_POINTER;
    *advise = nullptr;
    if (!advise_holder_) return S_OK;
    return advise_holder_->EnumAdvise(advise);
}

HRESULT OleEmbedding::GetMiscStatus(DWORD, DWORD* status) {
    if (!status) return E_POINTER;
    *status = 0;
    return S_OK;
}

HRESULT OleEmbedding::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

HRESULT OleEmbedding::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ExcelWorksheet;
    return S_OK;
}

HRESULT OleEmbedding::IsDirty() {
    return Guarded(L"IPersistStorage", L"IsDirty", {}, [&] { return book_->saved ? S_FALSE : S_OK; });
}

HRESULT OleEmbedding::InitNew(IStorage* storage) {
    return Guarded(L"IPersistStorage", L"InitNew", {PointerArg(storage)}, [&] {
        if (!storage) return E_POINTER;
        if (state_ != StorageState::Uninitialized) return CO_E_ALREADYINITIALIZED;
        storage_ = platform::ComPtr<IStorage>(storage);
        state_ = StorageState::Normal;
        book_->embedded = true;
        return S_OK;
    });
}

HRESULT OleEmbedding::Load(IStorage* storage) {
    return Guarded(L"IPersistStorage", L"Load", {PointerArg(storage)}, [&] {
        if (!storage) return E_POINTER;
        if (state_ != StorageState::Uninitialized) return CO_E_ALREADYINITIALIZED;
        const HRESULT hr = ReadWorkbook(storage, book_.get());
        if (FAILED(hr)) return hr;
        storage_ = platform::ComPtr<IStorage>(storage);
        state_ = StorageState::Normal;
        book_->embedded = true;
        book_->saved = true;
        return S_OK;
    });
}

HRESULT OleEmbedding::Save(IStorage* storage, BOOL same_as_load) {
    return Guarded(L"IPersistStorage", L"Save", {PointerArg(storage), LongArg(same_as_load)}, [&] {
        if (!storage) return E_POINTER;
        // A workbook Excel opened or added itself (not an embedding) has its
        // content already: it saves into any storage, as the conversion of
        // files relies on.
        if (state_ == StorageState::Uninitialized && !book_->embedded) state_ = StorageState::Normal;
        if (state_ != StorageState::Normal) return E_UNEXPECTED;
        const HRESULT hr = WriteWorkbook(storage, *book_);
        if (FAILED(hr)) return hr;
        state_ = StorageState::NoScribble;
        return S_OK;
    });
}

HRESULT OleEmbedding::SaveCompleted(IStorage* storage) {
    return Guarded(L"IPersistStorage", L"SaveCompleted", {PointerArg(storage)}, [&] {
        if (state_ != StorageState::NoScribble && state_ != StorageState::HandsOff) return E_UNEXPECTED;
        if (state_ == StorageState::HandsOff && !storage) return E_UNEXPECTED;
        if (storage) storage_ = platform::ComPtr<IStorage>(storage);
        state_ = StorageState::Normal;
        book_->saved = true;
        if (advise_holder_) advise_holder_->SendOnSave();
        return S_OK;
    });
}

HRESULT OleEmbedding::HandsOffStorage() {
    return Guarded(L"IPersistStorage", L"HandsOffStorage", {}, [&] {
        storage_ = nullptr;
        state_ = StorageState::HandsOff;
        return S_OK;
    });
}

HRESULT OleEmbedding::GetRunningClass(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ExcelWorksheet;
    return S_OK;
}

HRESULT OleEmbedding::Run(LPBINDCTX) {
    return Guarded(L"IRunnableObject", L"Run", {}, [&] {
        book_->running = true;
        book_->closed = false;
        return S_OK;
    });
}

BOOL OleEmbedding::IsRunning() { return book_->running ? TRUE : FALSE; }
HRESULT OleEmbedding::LockRunning(BOOL, BOOL) { return S_OK; }
HRESULT OleEmbedding::SetContainedObject(BOOL) { return S_OK; }

OleEmbedding* EmbeddingOf(const WorkbookModel& book) noexcept {
    if (!book.com_object) return nullptr;
    void* found = nullptr;
    if (FAILED(book.com_object->QueryInterface(IID_IOleObject, &found)) || !found) return nullptr;
    auto* embedding = static_cast<OleEmbedding*>(static_cast<IOleObject*>(found));
    embedding->Release();  // the model's object lives while the caller uses it
    return embedding;
}

}  // namespace excel_standin
