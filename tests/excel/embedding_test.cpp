// The stand-in Excel as an OLE embedding server: a workbook created and
// loaded through OLE in a real compound file, saved and loaded back the
// same; the client site hears what Excel tells a container; workbook events
// reach a connected sink, with Cancel read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch_call.h"
#include "standin/excel/excel_standin.h"
#include "standin/excel/storage_format.h"
#include "recording_dispatch.h"

using excel_standin::CellValue;
using excel_standin::Server;
using platform::ComPtr;
using platform::Dispatch;
using platform::Get;
using platform::GetDispatch;
using platform::Put;

namespace {

// A container's client site that records what the object tells it and saves
// the object into the storage it was given, as a container does.
class RecordingSite final : public IOleClientSite, public IAdviseSink {
public:
    std::vector<std::wstring> heard;
    ComPtr<IStorage> storage;
    ComPtr<IOleObject> object;  // set by the test once the object exists (not held by the site itself)

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) *out = static_cast<IOleClientSite*>(this);
        else if (IsEqualIID(iid, IID_IAdviseSink)) *out = static_cast<IAdviseSink*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE SaveObject() override {
        heard.push_back(L"SaveObject");
        ComPtr<IPersistStorage> persist = object.query<IPersistStorage>();
        if (!persist) return E_FAIL;
        HRESULT hr = OleSave(persist.get(), storage.get(), TRUE);
        if (SUCCEEDED(hr)) hr = persist->SaveCompleted(nullptr);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** m) override {
        *m = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override {
        *c = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) override {
        heard.push_back(show ? L"OnShowWindow(TRUE)" : L"OnShowWindow(FALSE)");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
    void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override {}
    void STDMETHODCALLTYPE OnRename(IMoniker*) override {}
    void STDMETHODCALLTYPE OnSave() override { heard.push_back(L"OnSave"); }
    void STDMETHODCALLTYPE OnClose() override { heard.push_back(L"OnClose"); }

    ULONG refs = 0;
};

std::wstring TempFile(const wchar_t* prefix) {
    wchar_t folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, prefix, 0, path);
    return path;
}

// A part file as the DLL lays it out: a root with one sub-storage "Sheet".
struct PartFile {
    std::wstring path = TempFile(L"xlt");
    ComPtr<IStorage> root, sheet;
    PartFile() {
        EXPECT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, root.put()), S_OK);
        EXPECT_EQ(root->CreateStorage(L"Sheet", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, sheet.put()),
                  S_OK);
    }
    void Reopen() {
        sheet = nullptr;
        root = nullptr;
        ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0, root.put()), S_OK);
        ASSERT_EQ(root->OpenStorage(L"Sheet", nullptr, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0, sheet.put()), S_OK);
    }
    ~PartFile() {
        sheet = nullptr;
        root = nullptr;
        DeleteFileW(path.c_str());
    }
};

}  // namespace

TEST(StandinEmbedding, AWorkbookSavedIntoACompoundFileLoadsBackTheSame) {
    Server excel;
    PartFile part;
    RecordingSite site;
    {
        ComPtr<IOleObject> object;
        ASSERT_EQ(OleCreate(excel_standin::kClsidWorksheet, IID_IOleObject, OLERENDER_NONE, nullptr, &site,
                            part.sheet.get(), object.put_void()),
                  S_OK);
        ASSERT_EQ(OleRun(object.get()), S_OK);
        Dispatch book = object.query<IDispatch>();
        ASSERT_TRUE(book);
        auto model = excel_standin::BookOf(book.get());
        ASSERT_NE(model, nullptr);
        auto& sheet1 = *model->sheets[0];
        sheet1.Set(1, 1, CellValue::Number(3.25));
        sheet1.Set(2, 1, CellValue::Text(L"text"));
        sheet1.SetFormula(3, 1, L"=A1*2");
        sheet1.At(2, 1).format.bold = true;
        sheet1.At(2, 1).comment = L"note";
        sheet1.protect_contents = true;
        model->sheets[1]->name = L"Data";
        model->names.push_back({L"Total", L"=Sheet1!$A$1", true});
        model->link_sources.push_back(L"C:\\old\\qv.xla");

        ComPtr<IPersistStorage> persist = object.query<IPersistStorage>();
        ASSERT_EQ(OleSave(persist.get(), part.sheet.get(), TRUE), S_OK);
        ASSERT_EQ(persist->SaveCompleted(nullptr), S_OK);
        ASSERT_EQ(part.sheet->Commit(STGC_ONLYIFCURRENT), S_OK);
        EXPECT_EQ(object->Close(OLECLOSE_NOSAVE), S_OK);
        EXPECT_EQ(object->SetClientSite(nullptr), S_OK);
    }
    part.Reopen();
    STATSTG stat{};
    ASSERT_EQ(part.sheet->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_TRUE(IsEqualCLSID(stat.clsid, excel_standin::kClsidWorksheet)) << "OleSave wrote the object's class id";

    ComPtr<IOleObject> loaded;
    ASSERT_EQ(OleLoad(part.sheet.get(), IID_IOleObject, &site, loaded.put_void()), S_OK);
    Dispatch book = loaded.query<IDispatch>();
    auto model = excel_standin::BookOf(book.get());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->sheets.size(), 3u);
    const auto& sheet1 = *model->sheets[0];
    EXPECT_EQ(sheet1.ValueAt(1, 1), CellValue::Number(3.25));
    EXPECT_EQ(sheet1.ValueAt(2, 1), CellValue::Text(L"text"));
    EXPECT_EQ(sheet1.Find(3, 1)->formula, L"=A1*2");
    EXPECT_TRUE(sheet1.Find(2, 1)->format.bold);
    EXPECT_EQ(sheet1.Find(2, 1)->comment, L"note");
    EXPECT_TRUE(sheet1.protect_contents);
    EXPECT_EQ(model->sheets[1]->name, L"Data");
    ASSERT_EQ(model->names.size(), 1u);
    EXPECT_EQ(model->names[0].refers_to, L"=Sheet1!$A$1");
    EXPECT_EQ(model->link_sources, std::vector<std::wstring>{L"C:\\old\\qv.xla"});
    // And through automation: the formula is evaluated on the loaded data.
    Dispatch sheet = GetDispatch(book.get(), 0x1e5, 1);
    EXPECT_EQ(Get(GetDispatch(sheet.get(), 0xc5, L"A3").get(), 0x6).as_double(), 6.5);
    // LinkSources: the link names in a one-dimensional array from 1, held as
    // VARIANTs or as BSTRs.
    for (const VARTYPE element : {VARTYPE{VT_VARIANT}, VARTYPE{VT_BSTR}}) {
        excel.Excel().link_sources_element = element;
        const platform::Variant links = Get(book.get(), platform::IdOfName(book.get(), L"LinkSources"));
        ASSERT_EQ(links.vt, VT_ARRAY | element);
        VARTYPE stored = VT_EMPTY;
        EXPECT_EQ(SafeArrayGetVartype(links.parray, &stored), S_OK);
        EXPECT_EQ(stored, element);
        LONG lower = 0, upper = 0;
        SafeArrayGetLBound(links.parray, 1, &lower);
        SafeArrayGetUBound(links.parray, 1, &upper);
        EXPECT_EQ(lower, 1);
        EXPECT_EQ(upper, 1);
        LONG first = 1;
        platform::Variant name;
        if (element == VT_BSTR) {
            BSTR text = nullptr;
            ASSERT_EQ(SafeArrayGetElement(links.parray, &first, &text), S_OK);
            name = platform::Variant(platform::Bstr::Adopt(text));
        } else {
            ASSERT_EQ(SafeArrayGetElement(links.parray, &first, name.put()), S_OK);
        }
        EXPECT_EQ(name.as_bstr().ToAnsi(), "C:\\old\\qv.xla");
    }
    excel.Excel().link_sources_element = VT_VARIANT;
    loaded->Close(OLECLOSE_NOSAVE);
    loaded->SetClientSite(nullptr);
}

TEST(StandinEmbedding, VerbsShowTheWindowAndClosingTellsTheClientSite) {
    Server excel;
    PartFile part;
    RecordingSite site;
    site.storage = part.sheet;
    ComPtr<IOleObject> object;
    ASSERT_EQ(OleCreate(excel_standin::kClsidWorksheet, IID_IOleObject, OLERENDER_NONE, nullptr, &site,
                        part.sheet.get(), object.put_void()),
              S_OK);
    site.object = object;
    DWORD cookie = 0;
    ASSERT_EQ(object->Advise(&site, &cookie), S_OK);
    ASSERT_EQ(OleRun(object.get()), S_OK);
    auto model = excel_standin::BookOf(object.query<IDispatch>().get());
    ASSERT_NE(model, nullptr);

    EXPECT_EQ(object->DoVerb(OLEIVERB_OPEN, nullptr, &site, 0, nullptr, nullptr), S_OK);
    EXPECT_TRUE(model->shown);
    EXPECT_TRUE(excel.Excel().visible);
    EXPECT_EQ(object->SetHostNames(L" ", L"Part 7"), S_OK);
    EXPECT_EQ(model->container_object, L"Part 7");

    site.heard.clear();
    EXPECT_TRUE(excel_standin::UserHidesWindow(*model));
    EXPECT_EQ(site.heard, std::vector<std::wstring>{L"OnShowWindow(FALSE)"});

    site.heard.clear();
    object->DoVerb(OLEIVERB_SHOW, nullptr, &site, 0, nullptr, nullptr);
    model->sheets[0]->Set(1, 1, CellValue::Number(42));
    EXPECT_EQ(object->Close(OLECLOSE_SAVEIFDIRTY), S_OK);
    const std::vector<std::wstring> expected = {L"OnShowWindow(TRUE)", L"SaveObject", L"OnSave",
                                                L"OnShowWindow(FALSE)", L"OnClose"};
    EXPECT_EQ(site.heard, expected);
    EXPECT_EQ(object->Unadvise(cookie), S_OK);

    // What SaveObject wrote is the workbook.
    excel_standin::WorkbookModel reread;
    ASSERT_EQ(excel_standin::ReadWorkbook(part.sheet.get(), &reread), S_OK);
    EXPECT_EQ(reread.sheets[0]->ValueAt(1, 1), CellValue::Number(42));
    site.object = nullptr;
    object->SetClientSite(nullptr);
}

TEST(StandinEmbedding, OleCallsAreLoggedAndCanBeMadeToFail) {
    Server excel;
    PartFile part;
    RecordingSite site;
    excel.Log().FailCall(L"Run", 1, E_OUTOFMEMORY, {}, L"IRunnableObject", false);
    ComPtr<IOleObject> object;
    ASSERT_EQ(OleCreate(excel_standin::kClsidWorksheet, IID_IOleObject, OLERENDER_NONE, nullptr, &site,
                        part.sheet.get(), object.put_void()),
              S_OK);
    EXPECT_EQ(OleRun(object.get()), E_OUTOFMEMORY);
    EXPECT_EQ(OleRun(object.get()), S_OK) << "only the first Run fails";
    object->DoVerb(OLEIVERB_OPEN, nullptr, &site, 0, nullptr, nullptr);
    const auto verbs = excel.Log().Of(L"DoVerb", L"IOleObject");
    ASSERT_EQ(verbs.size(), 1u);
    EXPECT_EQ(verbs[0].ToString(),
              L"IOleObject.DoVerb ole(VT_I4 -2, VT_UNKNOWN object, VT_I4 0, VT_UNKNOWN null, VT_UNKNOWN null)");
    // The persistence protocol is kept: SaveCompleted without a Save is refused.
    ComPtr<IPersistStorage> persist = object.query<IPersistStorage>();
    EXPECT_EQ(persist->SaveCompleted(nullptr), E_UNEXPECTED);
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
}

TEST(StandinEmbedding, WorkbookEventsReachTheSinkInReverseOrderAndCancelIsReadBack) {
    Server excel;
    auto model = excel.Excel().AddWorkbook();
    Dispatch book = platform::GetDispatch(excel.Application().get(), 0x134);
    ComPtr<IConnectionPointContainer> container = book.query<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(excel_standin::DIID_WorkbookEvents, point.put()), S_OK);
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.put()), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(excel_standin::DIID_WorkbookEvents, point.put()), S_OK);

    excel_test::RecordingDispatch sink;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);

    EXPECT_EQ(excel_standin::FireActivate(*model), S_OK);
    EXPECT_FALSE(excel_standin::FireBeforeClose(*model).cancel);
    sink.set_cancel = true;
    EXPECT_TRUE(excel_standin::FireBeforeSave(*model, true).cancel);
    excel_standin::FireSheetBeforeDoubleClick(*model, model->sheets[0], {2, 2, 2, 2});

    ASSERT_EQ(sink.invokes.size(), 4u);
    EXPECT_EQ(sink.invokes[0].id, 0x130);
    EXPECT_TRUE(sink.invokes[0].types.empty());
    EXPECT_EQ(sink.invokes[1].id, 0x60A);
    EXPECT_EQ(sink.invokes[1].types, std::vector<VARTYPE>{VT_BYREF | VT_BOOL});
    EXPECT_EQ(sink.invokes[2].id, 0x60B);
    EXPECT_EQ(sink.invokes[2].types, (std::vector<VARTYPE>{VT_BYREF | VT_BOOL, VT_BOOL})) << "Cancel comes first: reversed";
    EXPECT_EQ(sink.invokes[3].id, 0x617);
    EXPECT_EQ(sink.invokes[3].types, (std::vector<VARTYPE>{VT_BYREF | VT_BOOL, VT_DISPATCH, VT_DISPATCH}));

    // Workbook.Close asks the sinks first; a Cancel keeps the workbook open.
    platform::Call(book.get(), 0x115, false);
    EXPECT_FALSE(model->closed);
    sink.set_cancel = false;
    platform::Call(book.get(), 0x115, false);
    EXPECT_TRUE(model->closed);

    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(sink.refs(), 0u) << "the stand-in let go of the sink";
    EXPECT_EQ(excel_standin::FireActivate(*model), S_FALSE);
}
