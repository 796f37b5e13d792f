#include "class_factory.h"

#include "call_log.h"
#include "dispatch_object.h"
#include "objects.h"
#include "standin_world.h"

namespace excel_standin {
namespace {

class ClassFactory final : protected platform::RefCounted, public IClassFactory {
public:
    explicit ClassFactory(FactoryKind kind) noexcept : RefCounted(StandinModule()), kind_(kind) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        try {
            const wchar_t* kind = kind_ == FactoryKind::Application ? L"Excel.Application" : L"Excel.Sheet";
            LoggedCall entry;
            entry.object = L"IClassFactory";
            entry.member = L"CreateInstance";
            entry.kind = CallKind::Ole;
            entry.args.push_back({VT_BSTR, std::wstring(L"\"") + kind + L"\""});
            const std::size_t index = World().log.Record(entry);
            CallLog::Failure failure;
            // A failure is asked for as the call is logged: IClassFactory.CreateInstance.
            if (World().log.TakeFailure(entry.object, L"CreateInstance", &failure)) {
                World().log.SetResult(index, failure.hr);
                return failure.hr;
            }
            platform::ComPtr<IDispatch> object;
            if (kind_ == FactoryKind::Application) {
                auto app = std::make_shared<ApplicationModel>();
                // Excel started for automation loads no add-ins until one is opened.
                app->addin_macros_available = false;
                World().private_instances.push_back(app);
                object = ApplicationObject(app);
            } else {
                const AppPtr& app = World().application;
                BookPtr book = app->AddWorkbook(3);
                book->embedded = true;
                object = WorkbookObject(app, book);
            }
            return object->QueryInterface(iid, out);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    FactoryKind kind_;
};

}  // namespace

platform::ComPtr<IClassFactory> MakeClassFactory(FactoryKind kind) {
    return platform::MakeComObject<ClassFactory, IClassFactory>(kind);
}

}  // namespace excel_standin
