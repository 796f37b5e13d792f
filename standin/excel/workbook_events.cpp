#include "workbook_events.h"

#include "call_log.h"
#include "standin_world.h"

namespace excel_standin {

void* WorkbookEventSource::Query(REFIID iid) noexcept {
    if (IsEqualIID(iid, IID_IConnectionPointContainer)) return static_cast<IConnectionPointContainer*>(this);
    // The connection point shares the workbook's identity; COM asks for it by
    // its IID when it hands the point to another process.
    if (IsEqualIID(iid, IID_IConnectionPoint)) return static_cast<IConnectionPoint*>(this);
    return nullptr;
}

HRESULT WorkbookEventSource::EnumConnectionPoints(IEnumConnectionPoints** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

HRESULT WorkbookEventSource::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    CallLog::Failure failure;
    if (World().log.TakeFailure(L"IConnectionPointContainer", L"FindConnectionPoint", &failure)) return failure.hr;
    if (!IsEqualIID(iid, DIID_WorkbookEvents)) return CONNECT_E_NOCONNECTION;
    *out = this;
    AddRef();
    return S_OK;
}

HRESULT WorkbookEventSource::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = DIID_WorkbookEvents;
    return S_OK;
}

HRESULT WorkbookEventSource::GetConnectionPointContainer(IConnectionPointContainer** out) {
    if (!out) return E_POINTER;
    *out = this;
    AddRef();
    return S_OK;
}

HRESULT WorkbookEventSource::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    try {
        LoggedCall entry;
        entry.object = L"IConnectionPoint";
        entry.member = L"Advise";
        entry.kind = CallKind::Ole;
        const std::size_t index = World().log.Record(entry);
        CallLog::Failure failure;
        if (World().log.TakeFailure(L"IConnectionPoint", L"Advise", &failure)) {
            World().log.SetResult(index, failure.hr);
            return failure.hr;
        }
        platform::ComPtr<IDispatch> dispatch;
        if (FAILED(sink->QueryInterface(IID_IDispatch, dispatch.put_void())) || !dispatch) {
            World().log.SetResult(index, CONNECT_E_CANNOTCONNECT);
            return CONNECT_E_CANNOTCONNECT;
        }
        const DWORD assigned = book_->next_cookie++;
        book_->event_sinks[assigned] = dispatch;
        *cookie = assigned;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT WorkbookEventSource::Unadvise(DWORD cookie) {
    try {
        LoggedCall entry;
        entry.object = L"IConnectionPoint";
        entry.member = L"Unadvise";
        entry.kind = CallKind::Ole;
        entry.args.push_back({VT_I4, std::to_wstring(cookie)});
        const std::size_t index = World().log.Record(entry);
        // A failure injected here is the connection that cannot be undone
        // (Excel's process gone): the sink stays connected.
        CallLog::Failure failure;
        if (World().log.TakeFailure(L"IConnectionPoint", L"Unadvise", &failure)) {
            World().log.SetResult(index, failure.hr);
            return failure.hr;
        }
        const auto it = book_->event_sinks.find(cookie);
        if (it == book_->event_sinks.end()) return CONNECT_E_NOCONNECTION;
        platform::ComPtr<IDispatch> released = std::move(it->second);
        book_->event_sinks.erase(it);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT WorkbookEventSource::EnumConnections(IEnumConnections** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

HRESULT FireWorkbookEvent(WorkbookModel& book, DISPID id, const std::vector<VARIANT>& args) {
    if (book.event_sinks.empty()) return S_FALSE;
    // A sink may disconnect while it handles the event: fire at a copy.
    std::vector<platform::ComPtr<IDispatch>> sinks;
    for (const auto& entry : book.event_sinks) sinks.push_back(entry.second);
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    HRESULT result = S_OK;
    for (const auto& sink : sinks) {
        DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        EXCEPINFO excep{};
        UINT arg_err = 0;
        const HRESULT hr = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, &excep,
                                        &arg_err);
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
        if (FAILED(hr)) result = hr;
    }
    return result;
}

}  // namespace excel_standin
