// What lets the stand-in's in-process handler reach the running server's
// workbook object. Wine's default handler answers only the OLE interfaces
// it knows and does not pass other requests (IDispatch,
// IConnectionPointContainer) on to a local server, where Windows does; it
// does forward IDataObject::GetData. So the workbook's IDataObject hands
// out its own IUnknown, marshalled into a stream, under a private
// clipboard format that the handler asks for.
#pragma once
#include "platform/win.h"

namespace excel_standin {

// The private clipboard format's name, shared by the server and the handler.
inline constexpr wchar_t kServerObjectFormat[] = L"Sheetlnk Stand-in Server Object";

class ObjectHandover final : public IDataObject {
public:
    explicit ObjectHandover(IUnknown& outer) noexcept : outer_(outer) {}
    virtual ~ObjectHandover() = default;

    void* Query(REFIID iid) noexcept;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return outer_.QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return outer_.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outer_.Release(); }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override;

private:
    IUnknown& outer_;
};

// The registered private format.
CLIPFORMAT ServerObjectFormat() noexcept;

}  // namespace excel_standin
