// The type library SHEETLNKLib: its registration, its content, and where the
// DLL's objects take their type information from. The test links the DLL's
// code and resources too, for objects of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callbacks/XLMenuCallback.h"
#include "callbacks/XLMenuEvent.h"
#include "callbacks/XLQVFunctions.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "standin/excel/child_process.h"
#include "support/host_world.h"

using platform::Bstr;
using platform::ComPtr;
using testing_host::LoadedDll;

namespace {

const GUID kLibId = {0x3C5D7E90, 0x41A2, 0x4B07, {0x9E, 0x3D, 0x6A, 0x1F, 0x2B, 0x8C, 0x0D, 0x14}};
GUID Sibling(unsigned long first) {
    GUID g = kLibId;
    g.Data1 = first;
    return g;
}

#if defined(_WIN64)
constexpr SYSKIND kSysKind = SYS_WIN64;
#else
constexpr SYSKIND kSysKind = SYS_WIN32;
#endif

HRESULT CallExport(HMODULE module, const char* name) {
    auto fn = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return fn ? fn() : E_NOTIMPL;
}

std::wstring RegisteredPath() {
    Bstr path;
    if (FAILED(QueryPathOfRegTypeLib(kLibId, 1, 0, 0x409, path.put()))) return {};
    return std::wstring(path.view().data());
}

// The library's key under HKCR\TypeLib, version 1.0.
std::wstring VersionKey() {
    wchar_t id[40] = {};
    StringFromGUID2(kLibId, id, 40);
    return std::wstring(L"TypeLib\\") + id + L"\\1.0";
}

// The default value of a key below the library's version key; empty when absent.
std::wstring RegisteredText(const wchar_t* subkey) {
    wchar_t text[MAX_PATH] = {};
    DWORD size = sizeof text;
    const std::wstring key = VersionKey() + L"\\" + subkey;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return {};
    return text;
}

ComPtr<ITypeLib> RegisteredLibrary() {
    ComPtr<ITypeLib> lib;
    EXPECT_EQ(LoadRegTypeLib(kLibId, 1, 0, 0x409, lib.put()), S_OK);
    return lib;
}

struct Method {
    const wchar_t* name;
    MEMBERID id;
    std::vector<VARTYPE> params;  // VT_BYREF marks an out parameter
    int retval_index;             // -1 when no parameter is the value
};

void ExpectInterface(ITypeLib* lib, const GUID& iid, const wchar_t* name, const wchar_t* help,
                     const std::vector<Method>& methods) {
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(iid, info.put()), S_OK) << name;
    Bstr got_name, got_help;
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, got_name.put(), got_help.put(), nullptr, nullptr), S_OK);
    EXPECT_EQ(got_name.view(), name);
    EXPECT_EQ(got_help.view(), help);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH) << "dual interfaces answer as dispatch";
    EXPECT_EQ(attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE), TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE);
    EXPECT_EQ(attr->wMajorVerNum, 0);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    info->ReleaseTypeAttr(attr);

    // The interface part of the dual interface, where the methods stand in dispid order.
    HREFTYPE ref = 0;
    ASSERT_EQ(info->GetRefTypeOfImplType(-1, &ref), S_OK);
    ComPtr<ITypeInfo> vtable;
    ASSERT_EQ(info->GetRefTypeInfo(ref, vtable.put()), S_OK);
    ASSERT_EQ(vtable->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
    EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
    EXPECT_EQ(attr->cFuncs, methods.size());
    const WORD funcs = attr->cFuncs;
    vtable->ReleaseTypeAttr(attr);
    for (WORD i = 0; i < funcs && i < methods.size(); ++i) {
        const Method& m = methods[i];
        FUNCDESC* f = nullptr;
        ASSERT_EQ(vtable->GetFuncDesc(i, &f), S_OK);
        EXPECT_EQ(f->memid, m.id) << m.name;
        EXPECT_EQ(f->invkind, INVOKE_FUNC) << m.name;
        EXPECT_EQ(f->callconv, CC_STDCALL) << m.name;
        EXPECT_EQ(f->wFuncFlags, 0) << m.name;
        EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_HRESULT) << m.name;
        EXPECT_EQ(f->cParamsOpt, 0) << m.name;
        ASSERT_EQ(f->cParams, static_cast<SHORT>(m.params.size())) << m.name;
        for (SHORT p = 0; p < f->cParams; ++p) {
            const ELEMDESC& e = f->lprgelemdescParam[p];
            const VARTYPE want = m.params[p];
            const USHORT flags = e.paramdesc.wParamFlags;
            if (want & VT_BYREF) {
                ASSERT_EQ(e.tdesc.vt, VT_PTR) << m.name << " param " << p;
                EXPECT_EQ(e.tdesc.lptdesc->vt, want & ~VT_BYREF) << m.name << " param " << p;
                EXPECT_TRUE(flags & PARAMFLAG_FOUT) << m.name << " param " << p;
                EXPECT_EQ(bool(flags & PARAMFLAG_FRETVAL), p == m.retval_index) << m.name << " param " << p;
            } else {
                EXPECT_EQ(e.tdesc.vt, want) << m.name << " param " << p;
                EXPECT_TRUE(flags & PARAMFLAG_FIN) << m.name << " param " << p;
            }
            EXPECT_FALSE(flags & (PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT)) << m.name << " param " << p;
        }
        vtable->ReleaseFuncDesc(f);
        Bstr fname, fhelp;
        ASSERT_EQ(vtable->GetDocumentation(m.id, fname.put(), fhelp.put(), nullptr, nullptr), S_OK);
        EXPECT_EQ(fname.view(), m.name);
        EXPECT_EQ(fhelp.view(), std::wstring(L"method ") + m.name);
    }
}

class TypeLibrary : public testing::Test {
protected:
    void SetUp() override {
        UnRegisterTypeLib(kLibId, 1, 0, 0x409, kSysKind);
        ASSERT_EQ(CallExport(dll_.handle(), "DllRegisterServer"), S_OK);
    }
    LoadedDll dll_;
};

}  // namespace

TEST_F(TypeLibrary, RegisterServerRegistersTheEmbeddedLibraryUnderItsIdAndVersion) {
    EXPECT_EQ(lstrcmpiW(RegisteredPath().c_str(), testing_host::BesideExecutable(L"sheetlnk.dll").c_str()), 0);
    // The help directory: the DLL's own folder.
    EXPECT_EQ(lstrcmpiW(RegisteredText(L"HELPDIR").c_str(), testing_host::BesideExecutable(L"").c_str()), 0)
        << RegisteredText(L"HELPDIR");
    ComPtr<ITypeLib> lib = RegisteredLibrary();
    ASSERT_TRUE(lib);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, kLibId));
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->lcid, 0x409u);
    EXPECT_EQ(attr->syskind, kSysKind);
    // Only the loader's own mark that the library came from a file.
    EXPECT_EQ(attr->wLibFlags & ~LIBFLAG_FHASDISKIMAGE, 0);
    lib->ReleaseTLibAttr(attr);
    Bstr name, help;
    ASSERT_EQ(lib->GetDocumentation(-1, name.put(), help.put(), nullptr, nullptr), S_OK);
    EXPECT_EQ(name.view(), L"SHEETLNKLib");
    EXPECT_EQ(help.view(), L"sheetlnk 1.0 Type Library");
}

TEST_F(TypeLibrary, HoldsItsSixTypesInOrder) {
    ComPtr<ITypeLib> lib = RegisteredLibrary();
    ASSERT_TRUE(lib);
    const struct {
        const wchar_t* name;
        TYPEKIND kind;
        unsigned long guid;
        const wchar_t* help;
    } types[] = {
        {L"XLMenuEvent", TKIND_COCLASS, 0x3C5D7E91, L"XLMenuEvent Class"},
        {L"IXLMenuEvent", TKIND_DISPATCH, 0x3C5D7E92, L"IXLMenuEvent Interface"},
        {L"ExcelContainer", TKIND_COCLASS, 0x3C5D7E93, L"ExcelContainer Class"},
        {L"IExcelContainer", TKIND_DISPATCH, 0x3C5D7E95, L"IExcelContainer Interface"},
        {L"XLQVFunctions", TKIND_COCLASS, 0x3C5D7E96, L"XLQVFunctions Class"},
        {L"IXLQVFunctions", TKIND_DISPATCH, 0x3C5D7E97, L"IXLQVFunctions Interface"},
    };
    ASSERT_EQ(lib->GetTypeInfoCount(), std::size(types));
    for (UINT i = 0; i < std::size(types); ++i) {
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(lib->GetTypeInfo(i, info.put()), S_OK);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->typekind, types[i].kind) << i;
        EXPECT_TRUE(IsEqualGUID(attr->guid, Sibling(types[i].guid))) << i;
        if (types[i].kind == TKIND_COCLASS) {
            EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FCANCREATE) << i;
            EXPECT_EQ(attr->cImplTypes, 1) << i;
            INT impl_flags = 0;
            EXPECT_EQ(info->GetImplTypeFlags(0, &impl_flags), S_OK);
            EXPECT_EQ(impl_flags, IMPLTYPEFLAG_FDEFAULT) << i;
        }
        info->ReleaseTypeAttr(attr);
        Bstr name, help;
        ASSERT_EQ(lib->GetDocumentation(static_cast<INT>(i), name.put(), help.put(), nullptr, nullptr), S_OK);
        EXPECT_EQ(name.view(), types[i].name);
        EXPECT_EQ(help.view(), types[i].help);
    }
}

TEST_F(TypeLibrary, DescribesTheMenuEventAndWorksheetFunctionInterfaces) {
    ComPtr<ITypeLib> lib = RegisteredLibrary();
    ASSERT_TRUE(lib);
    ExpectInterface(lib.get(), Sibling(0x3C5D7E92), L"IXLMenuEvent", L"IXLMenuEvent Interface",
                    {{L"ButtonClicked", 1, {VT_I4}, -1}});
    ExpectInterface(lib.get(), Sibling(0x3C5D7E95), L"IExcelContainer", L"IExcelContainer Interface", {});
#ifdef SHEETLNK_LEGACY
    const VARTYPE expression_value = VT_R8 | VT_BYREF;
#else
    const VARTYPE expression_value = VT_VARIANT | VT_BYREF;
#endif
    const VARTYPE out_variant = VT_VARIANT | VT_BYREF;
    ExpectInterface(
        lib.get(), Sibling(0x3C5D7E97), L"IXLQVFunctions", L"IXLQVFunctions Interface",
        {
            {L"GetPoint", 1, {VT_BSTR, out_variant, out_variant, out_variant}, -1},
            {L"GetExpressionValue", 2, {VT_BSTR, expression_value}, 1},
            {L"GetExpression", 3, {VT_BSTR, VT_BSTR | VT_BYREF}, 1},
            {L"GetArcLength", 4, {VT_BSTR, VT_R8, VT_R8, VT_INT, VT_R8 | VT_BYREF}, 4},
            {L"GetAttribute", 5, {VT_BSTR, VT_BSTR, VT_INT, VT_BSTR | VT_BYREF}, 3},
            {L"GetComponents", 6, {VT_INT, VT_INT, out_variant}, 2},
            {L"GetAllAttributes", 7, {VT_BSTR, out_variant}, 1},
            {L"GetNames", 8, {out_variant}, 0},
            {L"EvaluateCurve", 9, {VT_BSTR, VT_INT, VT_R8, VT_R8, VT_INT, out_variant}, 5},
            {L"EvaluateSurface", 10, {VT_BSTR, VT_INT, VT_R8, VT_R8, VT_INT, VT_R8, VT_R8, VT_INT, out_variant}, 8},
            {L"GetMassProperties", 11, {VT_BSTR, VT_INT, VT_INT, out_variant}, 3},
            {L"EvaluateGeometricExpression", 12, {VT_BSTR, VT_INT, VT_R8 | VT_BYREF}, 2},
            {L"GetPartUnits", 13, {VT_INT | VT_BYREF}, 0},
        });
}

// Another installation registered the same library id from a file that is not
// here: the objects still answer from the library in their own module's file.
TEST_F(TypeLibrary, ObjectsTakeTheirTypeInformationFromTheirOwnFileWhateverTheRegistryNames) {
    const std::wstring elsewhere = L"C:\\no-such-folder-for-sheetlnk\\sheetlnk.dll";
    {
        ComPtr<ITypeLib> lib = RegisteredLibrary();
        ASSERT_TRUE(lib);
        ASSERT_EQ(RegisterTypeLib(lib.get(), const_cast<LPOLESTR>(elsewhere.c_str()), nullptr), S_OK);
    }
    ASSERT_EQ(lstrcmpiW(RegisteredPath().c_str(), elsewhere.c_str()), 0);
    {
        ComPtr<ITypeLib> unloadable;
        ASSERT_TRUE(FAILED(LoadRegTypeLib(kLibId, 1, 0, 0x409, unloadable.put()))) << "the registered file is not there";
    }

    const struct {
        ComPtr<IDispatch> object;
        unsigned long iid;
        const wchar_t* method;
        DISPID id;
    } objects[] = {
        {CXLQVFunctions::Create().query<IDispatch>(), 0x3C5D7E97, L"GetPartUnits", 13},
        {CXLMenuEvent::Create(g_menuCallbackPool).query<IDispatch>(), 0x3C5D7E92, L"ButtonClicked", 1},
    };
    for (const auto& o : objects) {
        SCOPED_TRACE(testing::Message() << std::hex << o.iid);
        ASSERT_TRUE(o.object);
        LPOLESTR names[] = {const_cast<LPOLESTR>(o.method)};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(o.object->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), S_OK);
        EXPECT_EQ(id, o.id);
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(o.object->GetTypeInfo(0, 0x409, info.put()), S_OK);
        TYPEATTR* attr = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
        EXPECT_TRUE(IsEqualGUID(attr->guid, Sibling(o.iid)));
        info->ReleaseTypeAttr(attr);
    }
    // The library registered from the DLL again, for whoever comes next.
    UnRegisterTypeLib(kLibId, 1, 0, 0x409, kSysKind);
    EXPECT_EQ(CallExport(dll_.handle(), "DllRegisterServer"), S_OK);
}

TEST_F(TypeLibrary, UnregisterServerRemovesNothingAndSucceeds) {
    EXPECT_EQ(CallExport(dll_.handle(), "DllUnregisterServer"), S_OK);
    EXPECT_FALSE(RegisteredPath().empty());
    EXPECT_TRUE(RegisteredLibrary());
}

TEST(TypeLibraryRegsvr32, RegistersTheLibraryThroughTheSystemTool) {
    UnRegisterTypeLib(kLibId, 1, 0, 0x409, kSysKind);
    ASSERT_TRUE(RegisteredPath().empty());
    const std::wstring command = L"regsvr32.exe /s \"" + testing_host::BesideExecutable(L"sheetlnk.dll") + L"\"";
    DWORD exit_code = 1, error = 0;
    ASSERT_TRUE(excel_standin::RunChildProcess(L"regsvr32.exe", command, 30000, &exit_code, &error)) << "error " << error;
    EXPECT_EQ(exit_code, 0u);
    EXPECT_EQ(lstrcmpiW(RegisteredPath().c_str(), testing_host::BesideExecutable(L"sheetlnk.dll").c_str()), 0);
}
