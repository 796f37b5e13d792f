// Number formats: the text composed for each host code from Excel's
// International settings (read from the stand-in Excel's running application),
// the classification of a text back into a code and a digit count, and the
// block the text is handed out in.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/HostMemory.h"
#include "shared/NumberFormats.h"
#include "platform/com_error.h"
#include "standin/excel/excel_standin.h"

using excel_standin::CellValue;

namespace {

// International indexes, by their names in Excel's object model.
constexpr int DEC = 3, THOU = 4, DSEP = 17, TSEP = 18, Y = 19, M = 20, D = 21, H = 22, N = 23, S = 24, CUR = 25,
              GENERAL = 26, ORDER = 32;

using InternationalSettings = std::map<int, CellValue>;

InternationalSettings Settings(const wchar_t* dec, const wchar_t* thou, const wchar_t* dsep, const wchar_t* tsep,
                               const wchar_t* year, const wchar_t* month, const wchar_t* day, const wchar_t* hour,
                               const wchar_t* minute, const wchar_t* second, const wchar_t* currency,
                               const wchar_t* general, int order) {
    return {{DEC, CellValue::Text(dec)},        {THOU, CellValue::Text(thou)},   {DSEP, CellValue::Text(dsep)},
            {TSEP, CellValue::Text(tsep)},      {Y, CellValue::Text(year)},      {M, CellValue::Text(month)},
            {D, CellValue::Text(day)},          {H, CellValue::Text(hour)},      {N, CellValue::Text(minute)},
            {S, CellValue::Text(second)},       {CUR, CellValue::Text(currency)}, {GENERAL, CellValue::Text(general)},
            {ORDER, CellValue::Number(order)}};
}

InternationalSettings EnglishUnitedStates() {
    return Settings(L".", L",", L"/", L":", L"y", L"m", L"d", L"h", L"m", L"s", L"$", L"General", 0);
}
InternationalSettings GermanGermany() {
    return Settings(L",", L".", L".", L":", L"J", L"M", L"T", L"h", L"m", L"s", L"\u20ac", L"Standard", 1);
}
InternationalSettings Japanese() {
    return Settings(L".", L",", L"/", L":", L"y", L"m", L"d", L"h", L"m", L"s", L"\u00a5", L"G/\u6a19\u6e96", 2);
}

// A host allocator that puts a guard after every block, so that a write past
// the end is seen when the block is freed.
struct GuardedHeap {
    static constexpr std::size_t kGuard = 64;
    static constexpr unsigned char kPattern = 0xA5;
    static inline std::map<void*, std::size_t> live;
    static inline std::size_t last_size = 0;
    static inline int overruns = 0;
    static inline bool fail_next = false;

    static void* Alloc(std::size_t size) {
        last_size = size;
        if (fail_next) {
            fail_next = false;
            return nullptr;
        }
        auto* block = static_cast<unsigned char*>(std::malloc(size + kGuard));
        std::memset(block, kPattern, size + kGuard);
        live[block] = size;
        return block;
    }
    static void Free(void* block) {
        const auto found = live.find(block);
        ASSERT_NE(found, live.end()) << "freed a block the heap did not hand out";
        const auto* guard = static_cast<unsigned char*>(block) + found->second;
        for (std::size_t i = 0; i < kGuard; ++i) {
            if (guard[i] != kPattern) {
                ++overruns;
                break;
            }
        }
        live.erase(found);
        std::free(block);
    }
};

// The stand-in Excel's running application with the settings of a locale; the
// International reads it logs stand for what the DLL asked.
class International {
public:
    explicit International(const InternationalSettings& settings) : app_(excel_.Application()) {
        if (!app_) throw std::runtime_error("the stand-in gave no application");
        Use(settings);
        excel_.Log().Clear();
        references_ = References();
    }
    IDispatch* get() const noexcept { return app_.get(); }

    // A locale's settings over the current ones.
    void Use(const InternationalSettings& settings) {
        for (const auto& [index, value] : settings) Set(index, value);
    }
    void Set(int index, CellValue value) { excel_.Excel().SetInternational(index, std::move(value)); }
    void Set(int index, const wchar_t* text) { Set(index, CellValue::Text(text)); }
    void Set(int index, int number) { Set(index, CellValue::Number(number)); }
    // The nth International read from now fails with hr, Excel's way.
    void FailRead(int nth, HRESULT hr) { excel_.Log().FailCall(L"International", nth, hr, L"International failed"); }

    // The indexes read, in order; each must come as a Long, as Excel takes it.
    std::vector<int> Reads() const {
        std::vector<int> reads;
        for (const auto& call : excel_.Log().Calls()) {
            if (call.kind == excel_standin::CallKind::Lookup) continue;
            if (call.member != L"International") {
                ADD_FAILURE() << "a call besides International: " << testing::PrintToString(call.ToString());
                continue;
            }
            EXPECT_EQ(call.kind, excel_standin::CallKind::Get);
            EXPECT_EQ(call.object, L"Application");
            if (call.args.size() != 1 || call.args[0].type != VT_I4) {
                ADD_FAILURE() << "International read with " << testing::PrintToString(call.ToString());
                continue;
            }
            reads.push_back(std::stoi(call.args[0].text));
        }
        return reads;
    }
    void ClearReads() { excel_.Log().Clear(); }
    // References to the application besides those it had when the test began.
    long ExtraReferences() const { return static_cast<long>(References()) - static_cast<long>(references_); }

private:
    ULONG References() const {
        app_->AddRef();
        return app_->Release();
    }

    excel_standin::Server excel_;
    platform::ComPtr<IDispatch> app_;
    ULONG references_ = 0;
};

class NumberFormats : public testing::Test {
protected:
    void SetUp() override {
        GuardedHeap::live.clear();
        GuardedHeap::overruns = 0;
        GuardedHeap::fail_next = false;
        XL_set_memory_callbacks(GuardedHeap::Alloc, GuardedHeap::Free);
    }
    void TearDown() override {
        EXPECT_TRUE(GuardedHeap::live.empty()) << "a block was not freed";
        EXPECT_EQ(GuardedHeap::overruns, 0) << "a block was written past its end";
    }

    // The text built into a 100-byte host block, which is then freed.
    static std::wstring Build(International& excel, int code, int digits) {
        wchar_t* block = nullptr;
        XL__build_number_format_for(excel.get(), code, digits, &block);
        EXPECT_EQ(GuardedHeap::last_size, 100u);
        if (!block) {
            ADD_FAILURE() << "no block";
            return {};
        }
        EXPECT_LT(wcsnlen(block, 50), 50u) << "the text is not terminated inside the block";
        std::wstring text(block, wcsnlen(block, 50));
        g_hostFree(block);
        return text;
    }

    struct Parsed {
        int code;
        int digits;
        bool operator==(const Parsed&) const = default;
    };
    static Parsed Parse(International& excel, const std::wstring& text) {
        Parsed result{-7, -7};
        XL__parse_number_format_for(excel.get(), platform::Bstr(text), &result.code, &result.digits);
        return result;
    }
};

struct BuildCase {
    int code;
    int digits;
    const wchar_t* text;
};

void ExpectBuilds(International& excel, const std::vector<BuildCase>& cases,
                  std::wstring (*build)(International&, int, int)) {
    for (const BuildCase& c : cases) {
        EXPECT_EQ(build(excel, c.code, c.digits), c.text) << "code " << c.code << ", digits " << c.digits;
    }
    EXPECT_EQ(excel.ExtraReferences(), 0);
}

// Every code: the texts of English (United States).
const std::vector<BuildCase> kEnglishTexts = {
    {1, 2, L"##0.00E+0"},  {1, 0, L"##0.E+0"},    {2, 3, L"0.000"},       {2, 0, L"0."},
    {3, 2, L"General"},    {4, 0, L"\"$\"#,##0.00"}, {4, 5, L"\"$\"#,##0.00"}, {5, 2, L"#,##0.00"},
    {5, 0, L"#,##0."},     {6, 2, L"General"},    {7, 4, L"0"},           {8, 2, L"dd-mmm-yy"},
    {9, 2, L"dd-mmm"},     {10, 2, L"mmm-yy"},    {11, 2, L"mm/dd/yy"},   {12, 2, L"General"},
    {13, 2, L"hh:mm:ss"},  {14, 1, L"0.0%"},      {14, 0, L"0.%"},        {15, 2, L"General"},
    {16, 2, L"yy-mm-dd"},  {17, 2, L"dd.mm.yy"},  {18, 2, L"hh:mm"},      {19, 2, L"0/0"},
    {20, 1, L"\"$\"#,##0.00"}, {21, 9, L"\"$\"#,##0.00"}, {22, 2, L"yyyy-mm-dd"},
    // Outside the table: General.
    {0, 2, L"General"},    {23, 2, L"General"},   {24, 2, L"General"},    {25, 2, L"General"},
    {-1, 2, L"General"},   {INT_MAX, 2, L"General"}, {INT_MIN, 2, L"General"},
};

// German (Germany): comma and point swapped, the euro, T-M-J letters, day
// before month, and Standard for General.
const std::vector<BuildCase> kGermanTexts = {
    {1, 2, L"##0,00E+0"},        {2, 3, L"0,000"},        {2, 0, L"0,"},         {3, 2, L"Standard"},
    {4, 0, L"\"\u20ac\"#.##0,00"}, {5, 2, L"#.##0,00"},     {6, 2, L"Standard"},   {7, 2, L"0"},
    {8, 2, L"TT-MMM-JJ"},        {9, 2, L"TT-MMM"},       {10, 2, L"MMM-JJ"},    {11, 2, L"TT.MM.JJ"},
    {12, 2, L"Standard"},        {13, 2, L"hh:mm:ss"},    {14, 1, L"0,0%"},      {15, 2, L"Standard"},
    {16, 2, L"JJ-MM-TT"},        {17, 2, L"TT.MM.JJ"},    {18, 2, L"hh:mm"},     {19, 2, L"0/0"},
    {20, 2, L"\"\u20ac\"#.##0,00"}, {21, 2, L"\"\u20ac\"#.##0,00"}, {22, 2, L"JJJJ-MM-TT"},
    {0, 2, L"Standard"},         {23, 2, L"Standard"},    {24, 2, L"Standard"},  {-5, 2, L"Standard"},
};

// Japanese: year first, the yen, and a General name that is not ASCII.
const std::vector<BuildCase> kJapaneseTexts = {
    {3, 2, L"G/\u6a19\u6e96"}, {4, 2, L"\"\u00a5\"#,##0.00"}, {11, 2, L"yy/mm/dd"}, {8, 2, L"dd-mmm-yy"},
    {2, 2, L"0.00"},
};

}  // namespace

TEST_F(NumberFormats, EveryCodeInEnglishUnitedStates) {
    International excel(EnglishUnitedStates());
    ExpectBuilds(excel, kEnglishTexts, Build);
}

TEST_F(NumberFormats, EveryCodeInGerman) {
    International excel(GermanGermany());
    ExpectBuilds(excel, kGermanTexts, Build);
}

TEST_F(NumberFormats, JapaneseYearFirstAndItsOwnNames) {
    International excel(Japanese());
    ExpectBuilds(excel, kJapaneseTexts, Build);
}

// A currency symbol goes between double quotes: letters of it that are
// format codes (d, m, y, h, s, e, b, g...) would otherwise be read as codes.
// Read back, the symbol counts quoted or bare.
TEST_F(NumberFormats, TheCurrencySymbolIsQuotedAndRecognisedEitherWay) {
    const struct {
        const wchar_t* symbol;
        const wchar_t* built;
        const wchar_t* bare;
    } cases[] = {
        {L"Sh", L"\"Sh\"#,##0.00", L"Sh#,##0.00"},
        {L"Dh", L"\"Dh\"#,##0.00", L"Dh#,##0.00"},
        {L"Bs.", L"\"Bs.\"#,##0.00", L"#,##0.00 Bs."},
        {L"\u20ac", L"\"\u20ac\"#,##0.00", L"\u20ac#,##0.00"},
    };
    International excel(EnglishUnitedStates());
    for (const auto& c : cases) {
        excel.Set(CUR, c.symbol);
        EXPECT_EQ(Build(excel, 4, 2), c.built) << c.symbol;
        EXPECT_EQ(Parse(excel, c.built), (Parsed{4, 2})) << c.built;
        EXPECT_EQ(Parse(excel, c.bare), (Parsed{4, 2})) << c.bare;
    }
    // Without a symbol nothing is quoted, and no format counts as currency.
    excel.Set(CUR, L"");
    EXPECT_EQ(Build(excel, 4, 2), L"#,##0.00");
    EXPECT_EQ(Parse(excel, L"#,##0.00"), (Parsed{2, 2}));
}

// A bracketed part is no currency symbol: [$-409] is a locale tag, and only
// the symbol of a [$symbol-locale] part counts. The decimal separator is
// looked for among the codes: not inside a bracketed part, and not among the
// characters of a bare currency symbol.
TEST_F(NumberFormats, ParseLooksForTheSymbolOutsideBracketsAndTheSeparatorPastTheSymbol) {
    const struct {
        const wchar_t* text;
        Parsed parsed;
    } english[] = {
        {L"[$-409]0.00", {2, 2}},
        {L"[$-409]#,##0.000", {2, 3}},
        {L"[$$-409]#,##0.00", {4, 2}},
        {L"[$-409]$#,##0.0", {4, 1}},
        {L"[Red]0.00", {2, 2}},
        {L"[>=1.5]0.00;0.0", {2, 2}},
        {L"\"x.y\" 0.000", {2, 3}},
    };
    International excel(EnglishUnitedStates());
    for (const auto& c : english) EXPECT_EQ(Parse(excel, c.text), c.parsed) << '"' << c.text << '"';

    // A symbol that holds the decimal point, as a Swiss one may.
    excel.Set(CUR, L"Fr.");
    excel.Set(THOU, L"'");
    const struct {
        const wchar_t* text;
        Parsed parsed;
    } swiss[] = {
        {L"Fr. #,##0.00", {4, 2}},
        {L"Fr.#'##0.000", {4, 3}},
        {L"\"Fr.\"#,##0.00", {4, 2}},
        {L"#,##0.00 Fr.", {4, 2}},
        {L"[$Fr.-807] #,##0.00", {4, 2}},
        {L"[$-807]0.00", {2, 2}},
        {L"0.0", {2, 1}},
    };
    for (const auto& c : swiss) EXPECT_EQ(Parse(excel, c.text), c.parsed) << '"' << c.text << '"';
}

TEST_F(NumberFormats, ShortDateFollowsTheDateOrderAndSeparator) {
    const struct {
        int order;
        const wchar_t* separator;
        const wchar_t* text;
    } cases[] = {
        {0, L"/", L"mm/dd/yy"}, {1, L"/", L"dd/mm/yy"}, {2, L"/", L"yy/mm/dd"},
        {0, L"-", L"mm-dd-yy"}, {1, L".", L"dd.mm.yy"}, {2, L".", L"yy.mm.dd"},
    };
    International excel(EnglishUnitedStates());
    for (const auto& c : cases) {
        excel.Set(ORDER, c.order);
        excel.Set(DSEP, c.separator);
        EXPECT_EQ(Build(excel, 11, 2), c.text) << c.order << " " << c.separator;
    }
}

TEST_F(NumberFormats, OnlyTheShortDateUsesTheDateSeparatorAndOnlyTimesTheTimeSeparator) {
    International excel(EnglishUnitedStates());
    excel.Set(DSEP, L"#");
    excel.Set(TSEP, L"_");
    const std::vector<BuildCase> cases = {
        {8, 0, L"dd-mmm-yy"}, {9, 0, L"dd-mmm"},   {10, 0, L"mmm-yy"},    {11, 0, L"mm#dd#yy"},
        {16, 0, L"yy-mm-dd"}, {17, 0, L"dd.mm.yy"}, {22, 0, L"yyyy-mm-dd"}, {13, 0, L"hh_mm_ss"},
        {18, 0, L"hh_mm"},
    };
    ExpectBuilds(excel, cases, Build);
}

TEST_F(NumberFormats, DigitsAppendUpToFifteenZerosAndANegativeCountAppendsAll) {
    const std::wstring fifteen(15, L'0');
    const struct {
        int digits;
        std::size_t zeros;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 7}, {14, 14}, {15, 15}, {16, 15}, {40, 15},
                 {INT_MAX, 15}, {-1, 15}, {-40, 15}, {INT_MIN, 15}};
    International excel(EnglishUnitedStates());
    for (const auto& c : cases) {
        const std::wstring z = fifteen.substr(0, c.zeros);
        EXPECT_EQ(Build(excel, 2, c.digits), L"0." + z) << c.digits;
        EXPECT_EQ(Build(excel, 1, c.digits), L"##0." + z + L"E+0") << c.digits;
        EXPECT_EQ(Build(excel, 5, c.digits), L"#,##0." + z) << c.digits;
        EXPECT_EQ(Build(excel, 14, c.digits), L"0." + z + L"%") << c.digits;
        EXPECT_EQ(Build(excel, 4, c.digits), L"\"$\"#,##0.00") << c.digits;
    }
}

TEST_F(NumberFormats, BuildReadsTheSettingsItsCodeNeeds) {
    const std::vector<int> date_time = {DEC, THOU, D, M, Y, H, N, S};
    auto with = [](std::vector<int> reads, std::initializer_list<int> more) {
        reads.insert(reads.end(), more);
        return reads;
    };
    const struct {
        int code;
        std::vector<int> reads;
    } cases[] = {
        {1, {DEC, THOU}},          {2, {DEC, THOU}},          {3, {DEC, THOU, GENERAL}},
        {4, {DEC, THOU, CUR}},     {5, {DEC, THOU}},          {6, {DEC, THOU, GENERAL}},
        {7, {DEC, THOU}},          {8, date_time},            {9, date_time},
        {10, date_time},           {11, with(date_time, {DSEP, ORDER})},
        {12, {DEC, THOU, GENERAL}}, {13, with(date_time, {TSEP})},
        {14, {DEC, THOU}},         {15, {DEC, THOU, GENERAL}}, {16, date_time},
        {17, date_time},           {18, with(date_time, {TSEP})},
        {19, {DEC, THOU}},         {20, {DEC, THOU, CUR}},    {21, {DEC, THOU, CUR}},
        {22, date_time},           {0, {DEC, THOU, GENERAL}}, {23, {DEC, THOU, GENERAL}},
        {24, {DEC, THOU, GENERAL}}, {-1, {DEC, THOU, GENERAL}},
    };
    International excel(EnglishUnitedStates());
    for (const auto& c : cases) {
        excel.ClearReads();
        Build(excel, c.code, 2);
        EXPECT_EQ(excel.Reads(), c.reads) << "code " << c.code;
    }
}

TEST_F(NumberFormats, ParseClassifiesByTheEnglishSettings) {
    const struct {
        const wchar_t* text;
        Parsed parsed;
        std::vector<int> reads;
    } cases[] = {
        {L"General", {3, 0}, {GENERAL}},
        {L"dd-mmm-yy", {24, 0}, {GENERAL}},
        {L"", {24, 0}, {GENERAL}},
        {L"general", {24, 0}, {GENERAL}},
        {L"@", {24, 0}, {GENERAL}},
        {L"0.000", {2, 3}, {GENERAL, CUR, DEC}},
        {L"$#,##0.00", {4, 2}, {GENERAL, CUR, DEC}},
        {L"\"$\"#,##0.00", {4, 2}, {GENERAL, CUR, DEC}},
        {L"##0.00E+0", {1, 2}, {GENERAL, CUR, DEC}},
        {L"0.0%", {2, 1}, {GENERAL, CUR, DEC}},
        {L"#,##0.00", {2, 2}, {GENERAL, CUR, DEC}},
        {L"0", {2, 0}, {GENERAL, CUR, DEC}},
        {L"0/0", {2, 0}, {GENERAL, CUR, DEC}},
        {L"0.", {2, 0}, {GENERAL, CUR, DEC}},
        {L"$0.00E+0", {1, 2}, {GENERAL, CUR, DEC}},
        {L"0.00E-0", {2, 2}, {GENERAL, CUR, DEC}},
        {L"0.0#0", {2, 1}, {GENERAL, CUR, DEC}},
        {L"0.00;(0.000)", {2, 2}, {GENERAL, CUR, DEC}},
        {L"0.000000000000000000", {2, 18}, {GENERAL, CUR, DEC}},
        {L"yyyy-mm-dd hh:mm:00", {2, 0}, {GENERAL, CUR, DEC}},
    };
    International excel(EnglishUnitedStates());
    for (const auto& c : cases) {
        excel.ClearReads();
        EXPECT_EQ(Parse(excel, c.text), c.parsed) << '"' << c.text << '"';
        EXPECT_EQ(excel.Reads(), c.reads) << '"' << c.text << '"';
    }
    EXPECT_EQ(excel.ExtraReferences(), 0);
}

TEST_F(NumberFormats, ParseUsesTheLocalSymbolsNotTheTextsOwn) {
    const struct {
        const wchar_t* text;
        Parsed parsed;
    } cases[] = {
        {L"Standard", {3, 0}},
        {L"General", {24, 0}},           // English name of General: no 0 in it
        {L"0,000", {2, 3}},
        {L"0.000", {2, 0}},              // the English point is no separator here
        {L"\u20ac#.##0,00", {4, 2}},
        {L"\"\u20ac\"#.##0,00", {4, 2}},
        {L"#.##0,00 \"\u20ac\"", {4, 2}},
        {L"$#,##0.00", {2, 0}},          // the dollar is no currency here; the comma is the separator
        {L"##0,00E+0", {1, 2}},
        {L"\u20ac0,0E+0", {1, 1}},
        {L"TT.MM.JJ", {24, 0}},
    };
    International excel(GermanGermany());
    for (const auto& c : cases) {
        EXPECT_EQ(Parse(excel, c.text), c.parsed) << '"' << c.text << '"';
    }
}

TEST_F(NumberFormats, BuiltTextsParseBackAsTheirCodeClassifies) {
    // code -> what its text parses as; -1 as digits: the digits built with.
    const struct {
        int code;
        int parsed_code;
        int parsed_digits;
    } classes[] = {
        {1, 1, -1},  {2, 2, -1},  {3, 3, 0},   {4, 4, 2},   {5, 2, -1},   {6, 3, 0},   {7, 2, 0},
        {8, 24, 0},  {9, 24, 0},  {10, 24, 0}, {11, 24, 0}, {12, 3, 0},   {13, 24, 0}, {14, 2, -1},
        {15, 3, 0},  {16, 24, 0}, {17, 24, 0}, {18, 24, 0}, {19, 2, 0},   {20, 4, 2},  {21, 4, 2},
        {22, 24, 0}, {0, 3, 0},   {23, 3, 0},  {24, 3, 0},  {-1, 3, 0},
    };
    const InternationalSettings locales[] = {
        EnglishUnitedStates(), GermanGermany(), Japanese()};
    for (const auto& locale : locales) {
        International excel(locale);
        for (const auto& c : classes) {
            for (const int digits : {0, 2, 15}) {
                const std::wstring text = Build(excel, c.code, digits);
                const Parsed expected{c.parsed_code, c.parsed_digits < 0 ? digits : c.parsed_digits};
                EXPECT_EQ(Parse(excel, text), expected)
                    << "code " << c.code << ", digits " << digits << ", text " << text;
            }
        }
    }
}

TEST_F(NumberFormats, SettingsTooLongForTheBlockAreCutToFit) {
    auto xs = [](std::size_t n) { return std::wstring(n, L'X'); };
    const struct {
        int index;
        std::wstring setting;
        int code;
        int digits;
        std::wstring full;  // the text the code composes when nothing limits it
    } cases[] = {
        {CUR, xs(120), 4, 2, L"\"" + xs(120) + L"\"#,##0.00"},
        {GENERAL, xs(120), 3, 2, xs(120)},
        {DEC, xs(30), 1, 15, L"##0" + xs(30) + L"000000000000000E+0"},
        {THOU, xs(40), 5, 15, L"#" + xs(40) + L"##0.000000000000000"},
        {DSEP, xs(30), 11, 0, L"mm" + xs(30) + L"dd" + xs(30) + L"yy"},
        {TSEP, xs(25), 13, 0, L"hh" + xs(25) + L"mm" + xs(25) + L"ss"},
        {D, xs(25), 22, 0, L"yyyy-mm-" + xs(50)},
    };
    for (const auto& c : cases) {
        International excel(EnglishUnitedStates());
        excel.Set(c.index, c.setting.c_str());
        ASSERT_GT(c.full.size(), 49u);
        EXPECT_EQ(Build(excel, c.code, c.digits), c.full.substr(0, 49)) << "code " << c.code;
    }
}

TEST_F(NumberFormats, AnUnknownDateOrderLeavesAnEmptyTerminatedText) {
    International excel(EnglishUnitedStates());
    for (const int order : {3, -1, 100, INT_MIN}) {
        excel.Set(ORDER, order);
        EXPECT_EQ(Build(excel, 11, 2), L"") << order;
    }
}

TEST_F(NumberFormats, AFailedReadRaisesTheComErrorAndLeavesATerminatedBlock) {
    const struct {
        int code;
        int failing_index;
        std::vector<int> reads;
    } cases[] = {
        {2, DEC, {DEC}},
        {4, CUR, {DEC, THOU, CUR}},
        {8, Y, {DEC, THOU, D, M, Y}},
        {11, ORDER, {DEC, THOU, D, M, Y, H, N, S, DSEP, ORDER}},
        {3, GENERAL, {DEC, THOU, GENERAL}},
    };
    for (const auto& c : cases) {
        International excel(EnglishUnitedStates());
        ASSERT_EQ(c.reads.back(), c.failing_index);
        excel.FailRead(static_cast<int>(c.reads.size()), static_cast<HRESULT>(0x800A03EC));
        wchar_t* block = nullptr;
        try {
            XL__build_number_format_for(excel.get(), c.code, 2, &block);
            ADD_FAILURE() << "no error for code " << c.code;
        } catch (const platform::ComError& error) {
            EXPECT_EQ(error.Error(), static_cast<HRESULT>(0x800A03EC));
            EXPECT_EQ(error.Description(), L"International failed");
        }
        ASSERT_NE(block, nullptr) << "the block is the caller's before any read";
        EXPECT_LT(wcsnlen(block, 50), 50u);
        g_hostFree(block);
        EXPECT_EQ(excel.Reads(), c.reads) << "code " << c.code;
        EXPECT_EQ(excel.ExtraReferences(), 0);
    }
}

TEST_F(NumberFormats, ParseRaisesAFailedRead) {
    International excel(EnglishUnitedStates());
    excel.FailRead(2, E_FAIL);  // General, then the currency symbol
    int code = -7, digits = -7;
    EXPECT_THROW(XL__parse_number_format_for(excel.get(), platform::Bstr(L"0.00"), &code, &digits), platform::ComError);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(digits, 0);
    EXPECT_EQ(excel.Reads(), (std::vector<int>{GENERAL, CUR}));
}

TEST_F(NumberFormats, NoBlockFromTheHostIsAnAllocationFailureBeforeAnyRead) {
    International excel(EnglishUnitedStates());
    GuardedHeap::fail_next = true;
    wchar_t* block = reinterpret_cast<wchar_t*>(&excel);
    EXPECT_THROW(XL__build_number_format_for(excel.get(), 2, 2, &block), std::bad_alloc);
    EXPECT_EQ(block, nullptr);
    EXPECT_TRUE(excel.Reads().empty());
}

TEST_F(NumberFormats, WithoutAnApplicationEveryReadFails) {
    wchar_t* block = nullptr;
    try {
        XL__build_number_format_for(nullptr, 2, 2, &block);
        ADD_FAILURE() << "no error";
    } catch (const platform::ComError& error) {
        EXPECT_EQ(error.Error(), E_POINTER);
    }
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, L"");
    g_hostFree(block);
}

// The block is the first thing made: a session whose Application cannot be
// read still hands the host a block to free.
TEST_F(NumberFormats, TheSessionsBlockIsMadeBeforeTheApplicationIsRead) {
    XLContext ctx;  // no workbook: reading its Application fails
    wchar_t* block = nullptr;
    EXPECT_THROW(XL__build_number_format(&ctx, 2, 2, &block), platform::ComError);
    ASSERT_NE(block, nullptr);
    g_hostFree(block);
}
