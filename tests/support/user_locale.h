// A test run under another user locale (tests/CMakeLists.txt sets
// SHEETLNK_TEST_LOCALE for it) checks that Wine took that locale, so that
// the run cannot pass in English by mistake.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/win.h"

namespace testing_host {

inline void ExpectTheUserLocaleTook() {
    wchar_t locale[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"SHEETLNK_TEST_LOCALE", locale, MAX_PATH) == 0) return;
    const struct {
        const wchar_t* name;
        LANGID language;
    } known[] = {{L"de_DE", 0x407}, {L"ja_JP", 0x411}, {L"fr_FR", 0x40c}};
    for (const auto& k : known) {
        if (std::wstring(locale).find(k.name) != std::wstring::npos) {
            EXPECT_EQ(LANGIDFROMLCID(GetUserDefaultLCID()), k.language) << "the user locale did not take";
        }
    }
}

}  // namespace testing_host
