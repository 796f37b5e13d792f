#include "object_handover.h"

#include "platform/com_ptr.h"

namespace excel_standin {

CLIPFORMAT ServerObjectFormat() noexcept {
    static const CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(kServerObjectFormat));
    return format;
}

void* ObjectHandover::Query(REFIID iid) noexcept {
    if (IsEqualIID(iid, IID_IDataObject)) return static_cast<IDataObject*>(this);
    return nullptr;
}

HRESULT ObjectHandover::QueryGetData(FORMATETC* format) {
    if (!format) return E_INVALIDARG;
    if (format->cfFormat != ServerObjectFormat()) return DV_E_FORMATETC;
    if (!(format->tymed & TYMED_ISTREAM)) return DV_E_TYMED;
    return S_OK;
}

HRESULT ObjectHandover::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (!medium) return E_POINTER;
    *medium = STGMEDIUM{};
    if (const HRESULT hr = QueryGetData(format); hr != S_OK) return hr;
    platform::ComPtr<IStream> stream;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    if (FAILED(hr)) return hr;
    hr = CoMarshalInterface(stream.get(), IID_IUnknown, &outer_, MSHCTX_LOCAL, nullptr, MSHLFLAGS_NORMAL);
    if (FAILED(hr)) return hr;
    const LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    medium->tymed = TYMED_ISTREAM;
    medium->pstm = stream.detach();
    return S_OK;
}

HRESULT ObjectHandover::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT ObjectHandover::EnumFormatEtc(DWORD, IEnumFORMATETC** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

HRESULT ObjectHandover::EnumDAdvise(IEnumSTATDATA** out) {
    if (out) *out = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

}  // namespace excel_standin
