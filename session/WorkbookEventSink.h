// Receivers of Excel's events through a connection point.
#pragma once
#include <utility>

#include "platform/com_ptr.h"
#include "platform/win.h"

class XLContext;

// IDispatch for one outgoing interface of an event source. Reference
// counted on the heap: Excel may hold it longer than the session lives (a
// connection that could not be undone), so it must never point into freed
// memory; its owner clears its way back to the session instead.
class EventReceiver : public IDispatch {
public:
    EventReceiver() = default;
    virtual ~EventReceiver() = default;
    EventReceiver(const EventReceiver&) = delete;
    EventReceiver& operator=(const EventReceiver&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    void SetEventIid(REFIID iid) { eventIid_ = iid; }

private:
    IID eventIid_ = GUID_NULL;
    ULONG count_ = 0;
};

// The connection of one receiver to an event source, held by value by its owner.
class EventSink {
public:
    explicit EventSink(platform::ComPtr<EventReceiver> receiver) : receiver_(std::move(receiver)) {}
    virtual ~EventSink();
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;

    HRESULT Advise(REFIID event_iid, const platform::ComPtr<IConnectionPointContainer>& source);
    HRESULT Unadvise();
    bool connected() const { return cookie_ != 0; }
    // The object Excel calls.
    IDispatch* receiver() const { return receiver_.get(); }

protected:
    platform::ComPtr<EventReceiver> receiver_;

private:
    IID eventIid_ = GUID_NULL;
    platform::ComPtr<IConnectionPointContainer> container_;
    DWORD cookie_ = 0;
};

// Checks the arguments of an event against a format (d: VT_DISPATCH,
// b: VT_BYREF|VT_BOOL, B: VT_BOOL; one character per declared parameter)
// and stores them through the out pointers.
HRESULT UnpackEventArgs(const DISPPARAMS* params, const char* format, ...);

// Excel's workbook events for one session: what Excel calls.
class WorkbookEvents : public EventReceiver {
public:
    void SetContext(XLContext* context) { context_ = context; }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

    void OnActivate();
    void OnDeactivate();
    void OnBeforeClose(VARIANT_BOOL* cancel);

private:
    XLContext* context_ = nullptr;
};

// A session's workbook event sink.
class WorkbookEventSink : public EventSink {
public:
    WorkbookEventSink();
    ~WorkbookEventSink() override;
    void SetContext(XLContext* context);
    // Ends the connection as far as it can be ended and clears the way back to
    // the session: a late event from Excel then finds no session.
    void Disconnect() noexcept;

private:
    WorkbookEvents* events() const { return static_cast<WorkbookEvents*>(receiver_.get()); }
};

// Excel's WorkbookEvents dispinterface.
inline constexpr IID DIID_WorkbookEvents = {
    0x00024412, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
