// Loading the DLL into a host process: the tables it registers and the four
// exports of an in-process COM server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/host_world.h"

using testing_host::kSlotCounts;
using testing_host::LoadedDll;

namespace {

std::vector<std::string> ExportedNames(HMODULE module) {
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::string> result;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) result.emplace_back(reinterpret_cast<const char*>(base + names[i]));
    EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames) << "exports by ordinal only";
    return result;
}

template <class F>
F Export(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

TEST(ModuleLoad, RegistersNineTablesInTheHostsOrderUnderApplicationOne) {
    LoadedDll dll;
    const auto& registrations = hoststub::State().registrations;
    const std::vector<int> expected_order = {7, 8, 0, 1, 3, 2, 6, 4, 5};
    ASSERT_EQ(registrations.size(), expected_order.size());
    for (std::size_t i = 0; i < registrations.size(); ++i) {
        EXPECT_EQ(registrations[i].app, 1);
        EXPECT_EQ(registrations[i].itf, expected_order[i]) << "registration " << i;
    }
    // Only registrations happen while the DLL loads.
    EXPECT_EQ(hoststub::State().calls.size(), registrations.size());
}

// The host may read a table while it is being registered: every slot holds
// its entry then already, and the table never changes afterwards.
TEST(ModuleLoad, EverySlotOfEveryTableIsAnEntryOfTheDllWhenItIsRegistered) {
    LoadedDll dll;
    EXPECT_EQ(hoststub::State().registration_faults, std::vector<std::string>{});
    for (int itf = 0; itf < 9; ++itf) {
        const SPRD_entry_t* table = dll.Table(itf);
        EXPECT_TRUE(dll.Contains(table)) << "table " << itf;
        const hoststub::Registration* registration = nullptr;
        for (const auto& r : hoststub::State().registrations)
            if (r.itf == itf) registration = &r;
        ASSERT_NE(registration, nullptr);
        ASSERT_EQ(registration->slots.size(), static_cast<std::size_t>(kSlotCounts[itf]));
        for (int slot = 0; slot < kSlotCounts[itf]; ++slot) {
            EXPECT_TRUE(dll.Contains(reinterpret_cast<const void*>(table[slot]))) << itf << "." << slot;
            EXPECT_EQ(registration->slots[slot], table[slot]) << itf << "." << slot;
        }
    }
}

// The tables are constant data: they lie in a read-only section of the image.
TEST(ModuleLoad, TablesLieInReadOnlyMemory) {
    LoadedDll dll;
    for (int itf = 0; itf < 9; ++itf) {
        MEMORY_BASIC_INFORMATION info{};
        ASSERT_NE(VirtualQuery(dll.Table(itf), &info, sizeof info), 0u);
        EXPECT_TRUE(info.Protect == PAGE_READONLY || info.Protect == PAGE_EXECUTE_READ)
            << "table " << itf << " protection " << info.Protect;
    }
}

TEST(ModuleLoad, UnloadingUnregistersNothing) {
    LoadedDll dll;
    const std::size_t calls_after_load = hoststub::State().calls.size();
    dll.Unload();
    EXPECT_EQ(hoststub::State().calls.size(), calls_after_load);
    EXPECT_EQ(GetModuleHandleW(L"sheetlnk.dll"), nullptr) << "the DLL stayed loaded";
}

TEST(ModuleLoad, ReloadingRegistersTheTablesAgain) {
    { LoadedDll first; }
    LoadedDll second;
    EXPECT_EQ(hoststub::State().registrations.size(), 9u);
}

TEST(ModuleExports, AreExactlyTheFourOfAnInProcessServer) {
    LoadedDll dll;
    EXPECT_EQ(ExportedNames(dll.handle()),
              (std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                        "DllUnregisterServer"}));
}

TEST(ModuleExports, NoClassCanBeCreatedFromOutside) {
    LoadedDll dll;
    auto get_class_object = Export<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(dll.handle(), "DllGetClassObject");
    ASSERT_NE(get_class_object, nullptr);
    const GUID coclasses[] = {
        {0x3C5D7E91, 0x41A2, 0x4B07, {0x9E, 0x3D, 0x6A, 0x1F, 0x2B, 0x8C, 0x0D, 0x14}},  // XLMenuEvent
        {0x3C5D7E93, 0x41A2, 0x4B07, {0x9E, 0x3D, 0x6A, 0x1F, 0x2B, 0x8C, 0x0D, 0x14}},  // ExcelContainer
        {0x3C5D7E94, 0x41A2, 0x4B07, {0x9E, 0x3D, 0x6A, 0x1F, 0x2B, 0x8C, 0x0D, 0x14}},  // its registry-script id
        {0x3C5D7E96, 0x41A2, 0x4B07, {0x9E, 0x3D, 0x6A, 0x1F, 0x2B, 0x8C, 0x0D, 0x14}},  // XLQVFunctions
        CLSID_NULL,
        {0x00020820, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
    };
    for (const GUID& clsid : coclasses) {
        void* factory = reinterpret_cast<void*>(1);
        EXPECT_EQ(get_class_object(clsid, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(factory, nullptr);
    }
}

TEST(ModuleExports, CanUnloadWhenNoObjectLives) {
    LoadedDll dll;
    auto can_unload = Export<HRESULT(STDAPICALLTYPE*)()>(dll.handle(), "DllCanUnloadNow");
    ASSERT_NE(can_unload, nullptr);
    EXPECT_EQ(can_unload(), S_OK);
}

TEST(ModuleResources, CarryTheTypeLibraryTheRegistryScriptsAndTheProjectName) {
    LoadedDll dll;
    const WORD english_us = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    EXPECT_NE(FindResourceExW(dll.handle(), L"TYPELIB", MAKEINTRESOURCEW(1), english_us), nullptr);
    for (int id : {101, 102, 103})
        EXPECT_NE(FindResourceW(dll.handle(), MAKEINTRESOURCEW(id), L"REGISTRY"), nullptr) << id;
    wchar_t name[32] = {};
    EXPECT_GT(LoadStringW(dll.handle(), 100, name, 32), 0);
    EXPECT_STREQ(name, L"SheetLNK");
}

TEST(ModuleResources, RegistryScriptsNameTheProgramIds) {
    LoadedDll dll;
    const struct {
        int id;
        const char* progid;
        const char* clsid;
    } scripts[] = {
        {101, "XLMenuEvent.XLMenuEvent.1", "3C5D7E91-41A2-4B07-9E3D-6A1F2B8C0D14"},
        {102, "Sheetlnk.ExcelContainer.1", "3C5D7E94-41A2-4B07-9E3D-6A1F2B8C0D14"},
        {103, "Sheetlnk.XLQVFunctions.1", "3C5D7E96-41A2-4B07-9E3D-6A1F2B8C0D14"},
    };
    for (const auto& s : scripts) {
        HRSRC res = FindResourceW(dll.handle(), MAKEINTRESOURCEW(s.id), L"REGISTRY");
        ASSERT_NE(res, nullptr);
        const auto* data = static_cast<const char*>(LockResource(LoadResource(dll.handle(), res)));
        const std::string text(data, SizeofResource(dll.handle(), res));
        EXPECT_NE(text.find(s.progid), std::string::npos) << s.id;
        EXPECT_NE(text.find(s.clsid), std::string::npos) << s.id;
    }
}
