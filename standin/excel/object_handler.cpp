// excel_handler.dll: the stand-in's in-process object handler for
// "Excel.Sheet" (registered as its InprocHandler32 when the stand-in runs as
// a local server). It aggregates OLE's default handler, which does the
// embedding work (starting the server, IOleObject, IPersistStorage, ...),
// and answers what the default handler refuses (IDispatch,
// IConnectionPointContainer) from the running server's own object, which
// the server hands over through IDataObject::GetData (object_handover.h).
#include "platform/win.h"

#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "object_handover.h"
#include "ole_embedding.h"

namespace {

using excel_standin::CLSID_ExcelWorksheet;

std::atomic<long> g_locks{0};

class ObjectHandler final : public IUnknown {
public:
    explicit ObjectHandler(IUnknown* outer) noexcept : outer_(outer ? outer : this) { ++g_locks; }
    ~ObjectHandler() {
        if (server_) server_->Release();
        if (inner_ && !inner_released_) inner_->Release();
        --g_locks;
    }
    ObjectHandler(const ObjectHandler&) = delete;
    ObjectHandler& operator=(const ObjectHandler&) = delete;

    HRESULT Init() noexcept { return OleCreateDefaultHandler(CLSID_ExcelWorksheet, outer_, IID_IUnknown, reinterpret_cast<void**>(&inner_)); }

    // The non-delegating IUnknown of the handler.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        const HRESULT hr = inner_->QueryInterface(iid, out);
        if (SUCCEEDED(hr) || hr != E_NOINTERFACE || retiring_) return hr;
        IUnknown* server = Server();
        if (!server) return hr;
        const HRESULT found = server->QueryInterface(iid, out);
        // Not kept: the handler must not hold the server once the caller lets go.
        server->Release();
        server_ = nullptr;
        return found;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left != 0 || retiring_) return left;
        retiring_ = true;
        Retire();
        return 0;
    }

private:
    // The container let go of the object. OLE's default handler may outlive
    // that: while its server runs, the server holds the default handler's
    // own advise sink, which keeps the inner object (not its outer one)
    // alive, and the inner object calls its outer object (AddRef, Release,
    // QueryInterface) up to the end of its destruction, when the server
    // lets go of the sink (the handler then releases the server's objects).
    // So the outer object stays, inert, for as long as the inner one may
    // call it: deleted at once when the inner one went with this release,
    // otherwise kept until the module unloads.
    void Retire() noexcept {
        if (server_) {
            server_->Release();
            server_ = nullptr;
        }
        inner_released_ = true;
        const ULONG inner_left = inner_ ? inner_->Release() : 0;
        if (inner_left == 0) {
            delete this;
            return;
        }
        try {
            RetiredHandlers().emplace_back(this);
        } catch (...) {
            // Without room to keep it, the object is leaked rather than freed under the inner handler.
        }
    }
    static std::vector<std::unique_ptr<ObjectHandler>>& RetiredHandlers() {
        static std::vector<std::unique_ptr<ObjectHandler>> retired;
        return retired;
    }

    // The running server's object, fetched once the object runs.
    IUnknown* Server() noexcept {
        if (server_) return server_;
        IDataObject* data = nullptr;
        if (FAILED(inner_->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) || !data) return nullptr;
        FORMATETC format{excel_standin::ServerObjectFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
        STGMEDIUM medium{};
        const HRESULT hr = data->GetData(&format, &medium);
        data->Release();
        if (FAILED(hr)) return nullptr;
        if (medium.tymed == TYMED_ISTREAM && medium.pstm) {
            const LARGE_INTEGER start{};
            medium.pstm->Seek(start, STREAM_SEEK_SET, nullptr);
            CoUnmarshalInterface(medium.pstm, IID_IUnknown, reinterpret_cast<void**>(&server_));
        }
        ReleaseStgMedium(&medium);
        return server_;
    }

    IUnknown* outer_;
    IUnknown* inner_ = nullptr;
    IUnknown* server_ = nullptr;
    ULONG refs_ = 0;
    bool retiring_ = false;
    bool inner_released_ = false;
};

class HandlerFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++g_locks, 2; }
    ULONG STDMETHODCALLTYPE Release() override { return --g_locks, 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        auto* handler = new (std::nothrow) ObjectHandler(outer);
        if (!handler) return E_OUTOFMEMORY;
        handler->AddRef();
        HRESULT hr = handler->Init();
        if (SUCCEEDED(hr)) hr = handler->QueryInterface(iid, out);
        handler->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) ++g_locks;
        else --g_locks;
        return S_OK;
    }
};

HandlerFactory g_factory;

}  // namespace

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_ExcelWorksheet)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, out);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return g_locks == 0 ? S_OK : S_FALSE; }
