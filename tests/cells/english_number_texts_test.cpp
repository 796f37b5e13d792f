// The English number texts of interface 7 (XL_ask_sheet_cell_value and the
// number constants of XL_ask_cell_formula) hold a decimal point whatever the
// user has set for English (United States) in the regional settings. These
// cases change the user's own settings in the Wine prefix (and put them back),
// so they run alone.
#include <gtest/gtest.h>

#include <string>

#include "hostapi/host_records.h"
#include "platform/bstr.h"
#include "support/open_session.h"

using excel_standin::CellValue;
using testing_host::OpenSession;

namespace {

using AskSheetValue = XL_cell_type (*)(XLContext*, int, int, int, double*, char**);
using AskFormula = XL_cell_type (*)(XLContext*, int, int, char**);

// The user's own decimal separator for the user locale, put back when it goes.
class UserDecimalSeparator {
public:
    explicit UserDecimalSeparator(const wchar_t* separator) {
        saved_ok_ = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_, static_cast<int>(std::size(saved_))) > 0;
        set_ok_ = saved_ok_ && SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator) != FALSE;
    }
    ~UserDecimalSeparator() {
        if (saved_ok_) SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_);
    }
    UserDecimalSeparator(const UserDecimalSeparator&) = delete;
    UserDecimalSeparator& operator=(const UserDecimalSeparator&) = delete;
    bool taken() const { return set_ok_; }

private:
    wchar_t saved_[16] = {};
    bool saved_ok_ = false;
    bool set_ok_ = false;
};

class EnglishNumberTexts : public OpenSession {};

}  // namespace

// Also run under a German and a Japanese user locale, where the user's own
// settings belong to that locale and not to English (United States).
TEST_F(EnglishNumberTexts, HoldADecimalPointWhateverTheUserSetForEnglish) {
    const UserDecimalSeparator comma(L",");
    ASSERT_TRUE(comma.taken());
    if (LANGIDFROMLCID(GetUserDefaultLCID()) == 0x409) {
        // The user's English (United States) now writes a decimal comma.
        platform::Bstr users;
        ASSERT_EQ(VarBstrFromR8(1234.5, 0x409, 0, users.put()), S_OK);
        ASSERT_EQ(users.view(), L"1234,5") << "the user's own decimal separator did not take";
    }
    const struct {
        double number;
        const char* text;
    } cases[] = {{1234.5, "1234.5"}, {-0.125, "-0.125"}, {1234567.25, "1234567.25"}, {42, "42"}};
    long row = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Sheet(2).Set(row, 1, CellValue::Number(c.number));
        ActiveSheet().Set(row, 2, CellValue::Number(c.number));
        double number = 0;
        char* text = nullptr;
        EXPECT_EQ(Entry<AskSheetValue>(7, 14)(ctx_, row, 0, 2, &number, &text), 1);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(TakeHostText(text), c.text);
        text = nullptr;
        EXPECT_EQ(Entry<AskFormula>(7, 9)(ctx_, row, 1, &text), 4);
        EXPECT_EQ(TakeHostText(text), std::string("=") + c.text);
        ++row;
    }
    EXPECT_TRUE(Boxes().empty());
}
