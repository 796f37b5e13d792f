// Receivers of Excel's events through a connection point.
#pragma once
#include "platform/com_ptr.h"
#include "platform/win.h"

class XLContext;

// IDispatch for one outgoing interface of an event source. Its owner holds it
// by value: Release never deletes it.
class EventSink : public IDispatch {
public:
    EventSink() = default;
    virtual ~EventSink();
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override { return --count_; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    HRESULT Advise(REFIID event_iid, const platform::ComPtr<IConnectionPointContainer>& source);
    HRESULT Unadvise();
    bool connected() const { return cookie_ != 0; }

private:
    IID eventIid_ = GUID_NULL;
    platform::ComPtr<IConnectionPointContainer> container_;
    DWORD cookie_ = 0;
    ULONG count_ = 0;
};

// Checks the arguments of an event against a format (d: VT_DISPATCH,
// b: VT_BYREF|VT_BOOL, B: VT_BOOL; one character per declared parameter)
// and stores them through the out pointers.
HRESULT UnpackEventArgs(const DISPPARAMS* params, const char* format, ...);

// Excel's workbook events for one session.
class WorkbookEventSink : public EventSink {
public:
    ~WorkbookEventSink() override;
    void SetContext(XLContext* context) { context_ = context; }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

    void OnActivate();
    void OnDeactivate();
    void OnBeforeClose(VARIANT_BOOL* cancel);

private:
    XLContext* context_ = nullptr;
};

// Excel's WorkbookEvents dispinterface.
inline constexpr IID DIID_WorkbookEvents = {
    0x00024412, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
