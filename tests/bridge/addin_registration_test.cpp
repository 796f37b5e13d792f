// Finding Excel's version and entering the add-in in Excel's OPEN values.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "session/AddinRegistration.h"
#include "support/host_world.h"

namespace {

// Writes and removes registry values and files in the test's Wine prefix.
class Registry {
public:
    static void SetCurVer(const wchar_t* value) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"Excel.Application\\CurVer", 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    static void DeleteCurVer() { RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Excel.Application\\CurVer"); }
    static void DeleteOptions(const wchar_t* key) { RegDeleteTreeW(HKEY_CURRENT_USER, key); }
    static void SetValue(const wchar_t* key_path, const wchar_t* name, const std::wstring& value) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key_path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // Every value of a key, by name.
    static std::map<std::wstring, std::wstring> Values(const wchar_t* key_path) {
        std::map<std::wstring, std::wstring> values;
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
        for (DWORD i = 0;; ++i) {
            wchar_t name[64];
            DWORD name_length = 64;
            wchar_t data[512] = {};
            DWORD bytes = sizeof data - sizeof(wchar_t);
            if (RegEnumValueW(key, i, name, &name_length, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &bytes) !=
                ERROR_SUCCESS)
                break;
            values[name] = data;
        }
        RegCloseKey(key);
        return values;
    }
};

constexpr wchar_t kOptions10[] = L"Software\\Microsoft\\Office\\10.0\\Excel\\Options";
constexpr wchar_t kOptions11[] = L"Software\\Microsoft\\Office\\11.0\\Excel\\Options";

class AddinRegistration : public testing::Test {
protected:
    void SetUp() override {
        hoststub::State().Reset();
        Registry::DeleteOptions(L"Software\\Microsoft\\Office");
        Registry::SetCurVer(L"Excel.Application.10");
        beside_ = testing_host::BesideExecutable(L"qv.xla");
        CreateAddin(beside_);
        command_ = L"/f \"" + beside_ + L"\"";
    }
    void TearDown() override {
        DeleteFileW(beside_.c_str());
        Registry::DeleteOptions(L"Software\\Microsoft\\Office");
    }
    static void CreateAddin(const std::wstring& path) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    std::wstring beside_;
    std::wstring command_;
};

}  // namespace

TEST_F(AddinRegistration, EntersTheAddinInTheFirstFreeOpenValue) {
    Registry::SetValue(kOptions10, L"OPEN", L"/f \"C:\\other\\tools.xla\"");
    Registry::SetValue(kOptions10, L"OPEN1", L"/f \"C:\\other\\more.xla\"");
    EXPECT_EQ(XL__register_addin(), 0);
    const auto values = Registry::Values(kOptions10);
    EXPECT_EQ(values.at(L"OPEN"), L"/f \"C:\\other\\tools.xla\"");
    EXPECT_EQ(values.at(L"OPEN1"), L"/f \"C:\\other\\more.xla\"");
    EXPECT_EQ(values.at(L"OPEN2"), command_);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_TRUE(XL__excel_setup_done());
}

// Another add-in's OPEN value that is no string, or longer than 255
// characters, is taken: it is never overwritten.
TEST_F(AddinRegistration, AnOpenValueThatIsNoStringOrTooLongCountsAsTaken) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kOptions10, 0, nullptr, 0, KEY_WRITE | KEY_READ, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 7;
    RegSetValueExW(key, L"OPEN", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    const std::wstring long_value = L"/f \"C:\\" + std::wstring(300, L'x') + L"\\tools.xla\"";
    RegSetValueExW(key, L"OPEN1", 0, REG_SZ, reinterpret_cast<const BYTE*>(long_value.c_str()),
                   static_cast<DWORD>((long_value.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(XL__register_addin(), 0);

    DWORD type = 0, read_number = 0, bytes = sizeof read_number;
    EXPECT_EQ(RegQueryValueExW(key, L"OPEN", nullptr, &type, reinterpret_cast<BYTE*>(&read_number), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(read_number, 7u);
    std::wstring read_long(400, L'\0');
    bytes = static_cast<DWORD>(read_long.size() * sizeof(wchar_t));
    EXPECT_EQ(RegQueryValueExW(key, L"OPEN1", nullptr, &type, reinterpret_cast<BYTE*>(read_long.data()), &bytes),
              ERROR_SUCCESS);
    read_long.resize(bytes / sizeof(wchar_t) - 1);
    EXPECT_EQ(read_long, long_value);
    RegCloseKey(key);
    EXPECT_EQ(Registry::Values(kOptions10).at(L"OPEN2"), command_);
}

TEST_F(AddinRegistration, LeavesAMatchingValueInAnyLetterCaseAlone) {
    std::wstring upper = command_;
    for (wchar_t& c : upper) c = towupper(c);
    Registry::SetValue(kOptions10, L"OPEN", L"/f \"C:\\other\\tools.xla\"");
    Registry::SetValue(kOptions10, L"OPEN1", upper);
    EXPECT_EQ(XL__register_addin(), 0);
    const auto values = Registry::Values(kOptions10);
    EXPECT_EQ(values.at(L"OPEN1"), upper);
    EXPECT_EQ(values.size(), 2u);
}

TEST_F(AddinRegistration, ReplacesTheSameAddinInAnotherFolder) {
    Registry::SetValue(kOptions10, L"OPEN", L"/f \"C:\\old install\\QV.XLA\"");
    EXPECT_EQ(XL__register_addin(), 0);
    EXPECT_EQ(Registry::Values(kOptions10).at(L"OPEN"), command_);
}

struct VersionCase {
    const wchar_t* curver;
    const wchar_t* key;
    const char* log;
};

// One process per version: a success ends the registration for the process.
class AddinRegistrationVersion : public AddinRegistration, public testing::WithParamInterface<VersionCase> {};

TEST_P(AddinRegistrationVersion, UsesTheOptionsKeyOfTheInstalledVersion) {
    Registry::SetCurVer(GetParam().curver);
    EXPECT_EQ(XL__register_addin(), 0);
    EXPECT_EQ(Registry::Values(GetParam().key).at(L"OPEN"), command_);
    EXPECT_EQ(hoststub::State().log, GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, AddinRegistrationVersion,
    testing::Values(VersionCase{L"Excel.Application.8", L"Software\\Microsoft\\Office\\8.0\\Excel\\Microsoft Excel",
                                "Excel 8.0 is installed on this machine\n"},
                    VersionCase{L"Excel.Application.9", L"Software\\Microsoft\\Office\\9.0\\Excel\\Options",
                                "Excel 9.0 is installed on this machine\n"},
                    VersionCase{L"Excel.Application.10", L"Software\\Microsoft\\Office\\10.0\\Excel\\Options",
                                "Excel 10.0 is installed on this machine\n"}
#ifndef SHEETLNK_LEGACY
                    ,
                    VersionCase{L"Excel.Application.11", kOptions11, "Excel 11.0 is installed on this machine\n"},
                    VersionCase{L"Excel.Application.12", L"Software\\Microsoft\\Office\\12.0\\Excel\\Options",
                                "Excel 12.0 is installed on this machine\n"}
#endif
                    ));

TEST_F(AddinRegistration, FailsWithTheCodeOfEachMissingPiece) {
    Registry::DeleteCurVer();
    EXPECT_EQ(XL__register_addin(), 1430002);
    EXPECT_EQ(hoststub::State().log, "Could not open Excel.Application\n");

    Registry::SetCurVer(L"Excel");
    EXPECT_EQ(XL__register_addin(), 1430009) << "a version without a dot";
    EXPECT_TRUE(Registry::Values(L"Software\\Microsoft\\Office\\.0\\Excel\\Options").empty());

#ifdef SHEETLNK_LEGACY
    Registry::SetCurVer(L"Excel.Application.11");
    EXPECT_EQ(XL__register_addin(), 1430015) << "the legacy build knows versions 8 to 10 only";
    EXPECT_TRUE(Registry::Values(kOptions11).empty());
#endif

    Registry::SetCurVer(L"Excel.Application.10");
    DeleteFileW(beside_.c_str());
    EXPECT_EQ(XL__register_addin(), 1430003);
    EXPECT_FALSE(XL__excel_setup_done());
}

TEST_F(AddinRegistration, SucceedsOnceThenReturnsAtOnce) {
    EXPECT_EQ(XL__register_addin(), 0);
    Registry::DeleteCurVer();
    DeleteFileW(beside_.c_str());
    hoststub::State().Reset();
    EXPECT_EQ(XL__register_addin(), 0);
    EXPECT_TRUE(hoststub::State().calls.empty()) << "nothing looked up again";
}

TEST_F(AddinRegistration, LooksBesideTheDllFirstThenUnderTheRootDirectory) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + L"sheetlnk-root";
    CreateDirectoryW(root.c_str(), nullptr);
    CreateAddin(root + L"\\qv.xla");
    char narrow_root[MAX_PATH];
    WideCharToMultiByte(CP_ACP, 0, root.c_str(), -1, narrow_root, MAX_PATH, nullptr, nullptr);
    hoststub::State().environment["KWIX_ROOT_DIR"] = narrow_root;

    std::wstring found;
    EXPECT_EQ(XL__find_addin_path(found), 0);
    EXPECT_EQ(found, beside_);

    DeleteFileW(beside_.c_str());
    EXPECT_EQ(XL__find_addin_path(found), 0);
    EXPECT_EQ(found, root + L"\\qv.xla");

    DeleteFileW((root + L"\\qv.xla").c_str());
    EXPECT_EQ(XL__find_addin_path(found), 1430003);
    EXPECT_EQ(found, root + L"\\qv.xla") << "the last path tried";
    RemoveDirectoryW(root.c_str());
}
