#include "WorkbookEventSink.h"

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <exception>

#include "XLContext.h"
#include "callbacks/HostCallGuard.h"
#include "hostapi/hostsheet.h"
#include "hostapi/hostsys.h"

#define XL_WORKBOOK_EVENT_SINK_TAG ".\\WorkbookEventSink"

EventSink::~EventSink() { Unadvise(); }

ULONG EventReceiver::Release() {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
}

HRESULT EventReceiver::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, eventIid_)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT EventReceiver::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT EventSink::Advise(REFIID event_iid, const platform::ComPtr<IConnectionPointContainer>& source) {
    if (!source) return E_POINTER;
    platform::ComPtr<IConnectionPoint> point;
    HRESULT hr = source->FindConnectionPoint(event_iid, point.put());
    if (FAILED(hr)) return hr;
    receiver_->SetEventIid(event_iid);
    hr = point->Advise(receiver_.get(), &cookie_);
    if (FAILED(hr)) return hr;
    container_ = source;
    eventIid_ = event_iid;
    return S_OK;
}

HRESULT EventSink::Unadvise() {
    if (cookie_ == 0) return S_OK;
    if (!container_) return E_POINTER;
    platform::ComPtr<IConnectionPoint> point;
    HRESULT hr = container_->FindConnectionPoint(eventIid_, point.put());
    if (FAILED(hr)) return hr;
    hr = point->Unadvise(cookie_);
    if (FAILED(hr)) return hr;
    cookie_ = 0;
    container_.reset();
    return S_OK;
}

HRESULT UnpackEventArgs(const DISPPARAMS* params, const char* format, ...) {
    const UINT count = params ? params->cArgs : 0;
    if (std::strlen(format) != count) return DISP_E_BADPARAMCOUNT;
    va_list out;
    va_start(out, format);
    HRESULT result = S_OK;
    for (UINT k = 0; k < count && result == S_OK; ++k) {
        const VARIANTARG& arg = params->rgvarg[count - 1 - k];
        switch (format[k]) {
        case 'd':
            if (arg.vt != VT_DISPATCH) {
                result = DISP_E_TYPEMISMATCH;
                break;
            }
            if (arg.pdispVal) arg.pdispVal->AddRef();
            *va_arg(out, IDispatch**) = arg.pdispVal;
            break;
        case 'b':
            if (arg.vt != (VT_BYREF | VT_BOOL)) {
                result = DISP_E_TYPEMISMATCH;
                break;
            }
            *va_arg(out, VARIANT_BOOL**) = arg.pboolVal;
            break;
        case 'B':
            if (arg.vt != VT_BOOL) {
                result = DISP_E_TYPEMISMATCH;
                break;
            }
            *va_arg(out, VARIANT_BOOL*) = arg.boolVal;
            break;
        default:
            result = E_FAIL;
        }
    }
    va_end(out);
    return result;
}

WorkbookEventSink::WorkbookEventSink() : EventSink(platform::ComPtr<EventReceiver>(new WorkbookEvents)) {}

WorkbookEventSink::~WorkbookEventSink() { Disconnect(); }

void WorkbookEventSink::SetContext(XLContext* context) { events()->SetContext(context); }

void WorkbookEventSink::Disconnect() noexcept {
    try {
        Unadvise();
    } catch (...) {
    }
    events()->SetContext(nullptr);
    if (connected()) CoDisconnectObject(receiver_.get(), 0);
}

namespace {

struct TraceOnly {
    DISPID id;
    const char* format;
    const wchar_t* trace;
};

// Events the session only traces.
constexpr TraceOnly kTraced[] = {
    {0x2AA, "", L"Wb::Open\n"},
    {0x60B, "Bb", L"Wb::BeforeSave\n"},
    {0x60D, "b", L"Wb::BeforePrint\n"},
    {0x60E, "d", L"Wb::NewSheet\n"},
    {0x610, "", L"Wb::AddinInstall\n"},
    {0x611, "", L"Wb::AddinUninstall\n"},
    {0x612, "d", L"Wb::WindowResize\n"},
    {0x614, "d", L"Wb::WindowActivate\n"},
    {0x615, "d", L"Wb::WindowDeactivate\n"},
    {0x616, "dd", L"Wb::SheetSelectionChange\n"},
    {0x617, "ddb", L"Wb::SheetBeforeDoubleClick\n"},
    {0x618, "ddb", L"Wb::SheetBeforeRightClick\n"},
    {0x619, "d", L"Wb::SheetActivate\n"},
    {0x61A, "d", L"Wb::SheetDeactivate\n"},
    {0x61B, "d", L"Wb::SheetCalculate\n"},
    {0x61C, "dd", L"Wb::SheetChange\n"},
};

// Unpacks a traced event's arguments by its format; what it unpacked is released.
HRESULT UnpackTraced(const DISPPARAMS* params, const char* format) {
    IDispatch* objects[2] = {};
    VARIANT_BOOL* flag = nullptr;
    VARIANT_BOOL value = VARIANT_FALSE;
    HRESULT hr;
    if (std::strcmp(format, "") == 0)
        hr = UnpackEventArgs(params, format);
    else if (std::strcmp(format, "b") == 0)
        hr = UnpackEventArgs(params, format, &flag);
    else if (std::strcmp(format, "Bb") == 0)
        hr = UnpackEventArgs(params, format, &value, &flag);
    else if (std::strcmp(format, "d") == 0)
        hr = UnpackEventArgs(params, format, &objects[0]);
    else if (std::strcmp(format, "dd") == 0)
        hr = UnpackEventArgs(params, format, &objects[0], &objects[1]);
    else
        hr = UnpackEventArgs(params, format, &objects[0], &objects[1], &flag);
    for (IDispatch* object : objects)
        if (object) object->Release();
    return hr;
}

}  // namespace

HRESULT WorkbookEvents::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    // The session outlives the event, also when a handler's host call closes it.
    const XLSessionHold hold(context_);
    try {
        switch (member) {
        case 0x130: {
            const HRESULT hr = UnpackEventArgs(params, "");
            if (SUCCEEDED(hr)) OnActivate();
            return hr;
        }
        case 0x5FA: {
            const HRESULT hr = UnpackEventArgs(params, "");
            if (SUCCEEDED(hr)) OnDeactivate();
            return hr;
        }
        case 0x60A: {
            VARIANT_BOOL* cancel = nullptr;
            const HRESULT hr = UnpackEventArgs(params, "b", &cancel);
            if (SUCCEEDED(hr)) OnBeforeClose(cancel);
            return hr;
        }
        default:
            break;
        }
        for (const TraceOnly& event : kTraced) {
            if (event.id != member) continue;
            const HRESULT hr = UnpackTraced(params, event.format);
            if (SUCCEEDED(hr)) OutputDebugStringW(event.trace);
            return hr;
        }
        wchar_t trace[64];
        std::swprintf(trace, std::size(trace), L"Unknown Event %d\n", static_cast<int>(member));
        OutputDebugStringW(trace);
        return S_OK;
    } catch (const platform::ComError& error) {
        return error.Error();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void WorkbookEvents::OnActivate() {
    OutputDebugStringW(L"Wb::Activate\n");
    if (context_) context_->OnWorkbookActivate();
}

void WorkbookEvents::OnDeactivate() {
    OutputDebugStringW(L"Wb::Deactivate\n");
    if (context_) context_->OnWorkbookDeactivate();
}

void WorkbookEvents::OnBeforeClose(VARIANT_BOOL* cancel) {
    OutputDebugStringW(L"Wb::BeforeClose\n");
    // The host's confirmation may close the session: the sink's way back is
    // then cleared, and what follows goes to the session held here.
    XLContext* const ctx = context_;
    if (!ctx) return;
    const XLSessionHold hold(ctx);
    const int port = ctx->port;
#ifdef SHEETLNK_LEGACY
    // Each confirmation installs the host's handler with its own jump context
    // and removes it with its own installation value, also when a nested
    // confirmation (another workbook closing) ran meanwhile.
    XL__call_host_guarded(
        XL_WORKBOOK_EVENT_SINK_TAG, __LINE__,
        [port, cancel] {
            SPRD_confirm_callback_t confirm = nullptr;
            SPRD_get_exit_callbacks(port, &confirm, nullptr);
            if (!confirm) return;
            const int response = confirm(port);
            if (response == 2)
                *cancel = VARIANT_TRUE;
            else
                SPRD_set_confirmation_response(port, response);
        },
        [port] {
            SPRD_set_confirmation_response(port, 3);
            ERROR_lprintf("Error getting confirmation response\n");
        });
#else
    try {
        SPRD_confirm_callback_t confirm = nullptr;
        SPRD_get_exit_callbacks(port, &confirm, nullptr);
        ctx->workbookOpen = false;
        if (confirm) {
            const int response = confirm(port);
            if (response == 2) {
                *cancel = VARIANT_TRUE;
                ctx->workbookOpen = true;
            } else {
                SPRD_set_confirmation_response(port, response);
            }
        }
    } catch (const std::exception& caught) {
        TMZ::Error::Severe severe;
        const auto* own = dynamic_cast<const TMZ::Error::Exception*>(&caught);
        const TMZ::Error::Exception& error = own ? *own : TMZ::Error::Severe::Convert(caught);
        error.Locate(XL_WORKBOOK_EVENT_SINK_TAG, __LINE__, 0);
        SPRD_set_confirmation_response(port, 3);
        ERROR_lprintf("Error getting confirmation response\n");
        error.Report(0);
    }
#endif
}
