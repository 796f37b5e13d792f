// The two reporters and the catch frame every host entry wraps around its body.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "shared/ErrorReporting.h"
#include "support/host_world.h"
#include "support/message_boxes.h"

using testing_host::MessageBoxesSeen;

namespace {

class ErrorReporting : public testing::Test {
protected:
    void SetUp() override {
        hoststub::State().Reset();
        MessageBoxesSeen().clear();
    }
};

}  // namespace

TEST_F(ErrorReporting, ComErrorsShowTheirTextOrCodeAndAreLogged) {
    const struct {
        HRESULT hr;
        const wchar_t* description;
        const wchar_t* box;  // nullptr: only logged
        const char* log;
    } cases[] = {
        {DISP_E_EXCEPTION, L"Unable to set the Value property", L"Unable to set the Value property",
         "SHEETLNK: caught com error 80020009 at .\\SPRDCell:42\n"},
        {E_FAIL, L"", L"COM error code 80004005", "SHEETLNK: caught com error 80004005 at .\\SPRDCell:42\n"},
        {E_POINTER, nullptr, L"COM error code 80004003", "SHEETLNK: caught com error 80004003 at .\\SPRDCell:42\n"},
        {static_cast<HRESULT>(0x800A03EC), L"Method failed", nullptr,
         "SHEETLNK: caught com error 800a03ec at .\\SPRDCell:42\n"},
        {static_cast<HRESULT>(0x800405EC), nullptr, nullptr, "SHEETLNK: caught com error 800405ec at .\\SPRDCell:42\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        const platform::ComError error(c.hr, c.description ? c.description : L"");
        EXPECT_EQ(XL__report_com_error(".\\SPRDCell", 42, error), 0);
        if (c.box) {
            ASSERT_EQ(MessageBoxesSeen().size(), 1u) << std::hex << c.hr;
            EXPECT_EQ(MessageBoxesSeen()[0].caption, L"Excel automation error");
            EXPECT_EQ(MessageBoxesSeen()[0].text, c.box);
        } else {
            EXPECT_TRUE(MessageBoxesSeen().empty()) << std::hex << c.hr;
        }
        EXPECT_EQ(hoststub::State().log, c.log);
        EXPECT_EQ(hoststub::State().CountOf("ERROR_lprintf"), 1);
    }
}

TEST_F(ErrorReporting, UnexpectedExceptionsShowTheirOwnText) {
    EXPECT_EQ(XL__report_unexpected_exception(".\\SPRDDisp", 7), 0);
    ASSERT_EQ(MessageBoxesSeen().size(), 1u);
    EXPECT_EQ(MessageBoxesSeen()[0].caption, L"Excel automation error");
    EXPECT_EQ(MessageBoxesSeen()[0].text, L"Unexpected exception");
    EXPECT_EQ(hoststub::State().log, "SHEETLNK: unexpected C++ exception caught at .\\SPRDDisp:7\n");
}

TEST_F(ErrorReporting, TheCatchFrameTurnsEveryExceptionIntoTheFailureValue) {
    // Each frame reports the line where it stands.
    const int com_line = __LINE__ + 1;
    const int com_failure = XL_ENTRY(XL_FILE_TAG(SPRDCell), 3) { throw platform::ComError(E_FAIL); return 1; } XL_END_ENTRY;
    const int other_line = __LINE__ + 1;
    const int other_failure = XL_ENTRY(XL_FILE_TAG(SPRDCell), 0) { throw std::bad_alloc(); return 1; } XL_END_ENTRY;
    const int success = XL_ENTRY(XL_FILE_TAG(SPRDCell), 0) { return 1; } XL_END_ENTRY;
    bool ran = false;
    const int void_line = __LINE__ + 1;
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDCell)) { ran = true; throw 5; } XL_END_ENTRY;

    EXPECT_EQ(com_failure, 3);
    EXPECT_EQ(other_failure, 0);
    EXPECT_EQ(success, 1);
    EXPECT_TRUE(ran);
    ASSERT_EQ(MessageBoxesSeen().size(), 3u);
    EXPECT_EQ(MessageBoxesSeen()[0].text, L"COM error code 80004005");
    EXPECT_EQ(MessageBoxesSeen()[1].text, L"Unexpected exception");
#ifdef SHEETLNK_LEGACY
    const std::string tag = "SPRDCell:";
#else
    const std::string tag = ".\\SPRDCell:";
#endif
    EXPECT_EQ(hoststub::State().log,
              "SHEETLNK: caught com error 80004005 at " + tag + std::to_string(com_line) + "\n" +
                  "SHEETLNK: unexpected C++ exception caught at " + tag + std::to_string(other_line) + "\n" +
                  "SHEETLNK: unexpected C++ exception caught at " + tag + std::to_string(void_line) + "\n");
}
