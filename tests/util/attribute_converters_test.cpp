// The converters between host attribute codes and Excel's constants. Each
// direction is checked against its own table, and against values outside it.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "shared/AttributeConverters.h"
#include "shared/HostMemory.h"
#include "../support/host_world.h"

using testing_host::HostHeap;

namespace {

struct Case {
    int in;
    int out;
};

// Every case of a table through one converter; the failures name the input.
void ExpectTable(const char* what, const std::function<int(int)>& convert, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(convert(c.in), c.out) << what << " of " << c.in;
}

// Adapters from a converter's out pointer to a result.
using ToExcel = void (*)(int, int*);
using WithContext = void (*)(XLContext*, int, int*);
std::function<int(int)> Result(ToExcel convert) {
    return [convert](int in) {
        int out = 0x5a5a5a5a;
        convert(in, &out);
        return out;
    };
}
std::function<int(int)> Result(WithContext convert) {
    return [convert](int in) {
        int out = 0x5a5a5a5a;
        convert(nullptr, in, &out);
        return out;
    };
}

class HostFontNames : public testing::Test {
protected:
    void SetUp() override {
        HostHeap::allocations = HostHeap::frees = 0;
        XL_set_memory_callbacks(HostHeap::Alloc, HostHeap::Free);
    }
};

}  // namespace

TEST_F(HostFontNames, CodesGiveANewHostCopyOfTheirName) {
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {1, "Courier"},  {2, "Times New Roman"}, {3, "Arial"},   {4, "Courier"},  {5, "Courier"},
        {6, "Century Schoolbook"}, {7, "Arial"},  {8, "Symbol"}, {9, "Courier"},  {10, "Courier"},
        {11, "Courier"}, {12, "Courier"},        {13, "Courier"}, {14, "Courier"}, {15, "Courier"},
        // Outside the table.
        {0, "Arial"},    {16, "Arial"},          {-1, "Arial"},  {INT_MAX, "Arial"}, {INT_MIN, "Arial"},
    };
    for (const auto& c : cases) {
        HostHeap::allocations = HostHeap::frees = 0;
        char* name = nullptr;
        EXPECT_EQ(XL__font_index_to_name(nullptr, c.code, &name), 1);
        ASSERT_NE(name, nullptr) << c.code;
        EXPECT_STREQ(name, c.name) << c.code;
        EXPECT_EQ(HostHeap::allocations, 1) << c.code;
        EXPECT_EQ(HostHeap::last_size, std::strlen(c.name) + 1) << c.code;
        g_hostFree(name);
        EXPECT_EQ(HostHeap::frees, 1) << c.code;
    }
}

TEST_F(HostFontNames, NamesMatchExactlyAndCaseSensitively) {
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"Courier", 1}, {"Times New Roman", 2}, {"Arial", 3}, {"Century Schoolbook", 6}, {"Symbol", 8},
        // Not in the table.
        {"arial", 0},   {"Arial Black", 0},     {"Ari", 0},   {"Courier ", 0},   {"COURIER", 0},
        {"", 0},        {"Courier New", 0},     {"Wingdings", 0},
    };
    for (const auto& c : cases) {
        int code = -7;
        EXPECT_EQ(XL__font_name_to_index(nullptr, c.name, &code), 1);
        EXPECT_EQ(code, c.code) << '"' << c.name << '"';
    }
    EXPECT_EQ(HostHeap::allocations, 0);
}

TEST_F(HostFontNames, AMissingNameIsNoKnownFont) {
    int code = -7;
    EXPECT_EQ(XL__font_name_to_index(nullptr, nullptr, &code), 1);
    EXPECT_EQ(code, 0);
}

TEST_F(HostFontNames, NamesOfCodesOneToFifteenComeBackAsTheFirstCodeOfTheirName) {
    const Case round_trips[] = {{1, 1}, {2, 2}, {3, 3}, {4, 1}, {5, 1}, {6, 6}, {7, 3}, {8, 8},
                                {9, 1}, {15, 1}, {0, 3}, {16, 3}};
    for (const Case& c : round_trips) {
        char* name = nullptr;
        XL__font_index_to_name(nullptr, c.in, &name);
        int back = -7;
        XL__font_name_to_index(nullptr, name, &back);
        g_hostFree(name);
        EXPECT_EQ(back, c.out) << c.in;
    }
}

TEST(FontSize, CodesToPoints) {
    ExpectTable("points", Result(XL__font_size_to_points),
                {{1, 8}, {2, 10}, {3, 12}, {4, 14}, {5, 18}, {6, 24},
                 {0, 10}, {7, 10}, {8, 10}, {-1, 10}, {INT_MAX, 10}, {INT_MIN, 10}});
}

TEST(FontSize, PointsToCodes) {
    ExpectTable("size code", Result(XL__font_size_from_points),
                {{INT_MIN, 1}, {-5, 1}, {0, 1}, {8, 1}, {9, 1},
                 {10, 2}, {11, 2}, {12, 3}, {13, 3}, {14, 4}, {17, 4},
                 {18, 5}, {23, 5}, {24, 6}, {72, 6}, {INT_MAX, 6}});
}

TEST(FontStyle, CodesToBoldAndItalic) {
    const struct {
        int style;
        VARIANT_BOOL bold;
        VARIANT_BOOL italic;
    } cases[] = {
        {1, 0, 0}, {2, -1, 0}, {3, 0, -1}, {4, -1, -1},
        {0, 0, 0}, {5, 0, 0},  {-1, 0, 0}, {INT_MAX, 0, 0},
    };
    for (const auto& c : cases) {
        VARIANT_BOOL bold = 7, italic = 7;
        XL__font_style_to_flags(c.style, &bold, &italic);
        EXPECT_EQ(bold, c.bold) << c.style;
        EXPECT_EQ(italic, c.italic) << c.style;
    }
}

TEST(FontStyle, AnyNonZeroFlagCountsAsSet) {
    const struct {
        VARIANT_BOOL bold;
        VARIANT_BOOL italic;
        int style;
    } cases[] = {
        {0, 0, 1}, {-1, 0, 2}, {0, -1, 3}, {-1, -1, 4},
        {1, 0, 2}, {0, 1, 3},  {1, 5, 4},  {-32768, 0, 2}, {0, 32767, 3},
    };
    for (const auto& c : cases) {
        int style = -7;
        XL__font_style_from_flags(c.bold, c.italic, &style);
        EXPECT_EQ(style, c.style) << c.bold << ", " << c.italic;
    }
}

TEST(LineStyle, HostToExcel) {
    ExpectTable("XlLineStyle", Result(XL__line_style_to_excel),
                {{0, 1}, {1, -4118}, {2, -4115}, {3, 5}, {4, 4},
                 {5, 1}, {-1, 1}, {INT_MAX, 1}, {INT_MIN, 1}});
}

TEST(LineStyle, ExcelToHost) {
    ExpectTable("host line style", Result(XL__line_style_from_excel),
                {{1, 0}, {-4118, 1}, {-4115, 2}, {5, 3}, {4, 4},
                 // xlDouble, xlLineStyleNone, and values that are no style
                 {-4119, 0}, {-4142, 0}, {0, 0}, {2, 0}, {INT_MIN, 0}});
}

TEST(BorderWeight, HostToExcel) {
    ExpectTable("XlBorderWeight", Result(XL__border_weight_to_excel),
                {{2, -4138}, {4, 4}, {0, 2}, {1, 2}, {3, 2}, {5, 2}, {-1, 2}, {INT_MAX, 2}});
}

TEST(BorderWeight, ExcelToHost) {
    ExpectTable("host weight", Result(XL__border_weight_from_excel),
                {{4, 4}, {-4138, 2}, {2, 1},
                 // xlHairline and values that are no weight
                 {1, 1}, {0, 1}, {3, 1}, {-1, 1}, {INT_MIN, 1}});
}

TEST(Marker, HostToExcel) {
    ExpectTable("XlMarkerStyle", Result(XL__marker_to_excel),
                {{0, -4142}, {1, 1}, {2, 8}, {3, 3}, {4, 2}, {5, 9},
                 {6, 1}, {-1, 1}, {INT_MAX, 1}, {INT_MIN, 1}});
}

TEST(Marker, ExcelToHost) {
    ExpectTable("host marker", Result(XL__marker_from_excel),
                {{-4142, 0}, {1, 1}, {2, 4}, {3, 3}, {8, 2}, {9, 5},
                 // 4 to 7 (xlMarkerStyleX among them), xlMarkerStyleAutomatic and the rest
                 {4, 1}, {5, 1}, {6, 1}, {7, 1}, {-4105, 1}, {-4118, 1}, {0, 1}, {10, 1}, {INT_MIN, 1}});
}

TEST(Color, HostToExcel) {
    ExpectTable("colour index", Result(XL__color_to_excel),
                {{0, -4105}, {1, 2}, {2, 1}, {3, 3}, {4, 4}, {5, 5}, {6, 8}, {7, 7}, {8, 6},
                 {9, 13}, {10, 12}, {11, 14}, {12, 9}, {13, 3}, {14, 15}, {15, 7},
                 {16, 15}, {100, 15}, {INT_MAX, 15},
                 // No entry for negative colours: automatic, as colour 0.
                 {-1, -4105}, {INT_MIN, -4105}});
}

TEST(Color, ExcelToHost) {
    ExpectTable("host colour", Result(XL__color_from_excel),
                {{0, 1}, {1, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 8}, {6, 7}, {7, 6},
                 {8, 12}, {9, 2}, {10, 5}, {11, 10}, {12, 9}, {13, 11}, {14, 15}, {15, 15},
                 {-4105, 0}, {-4142, 0}, {-1, 0}, {INT_MIN, 0},
                 {16, 15}, {17, 15}, {56, 15}, {INT_MAX, 15}});
}

TEST(HAlign, HostToExcel) {
    ExpectTable("XlHAlign", Result(XL__halign_to_excel),
                {{1, -4131}, {2, -4152}, {3, -4108}, {4, 1}, {5, 7},
                 {0, -4131}, {6, -4131}, {-1, -4131}, {INT_MAX, -4131}});
}

TEST(HAlign, ExcelToHost) {
    ExpectTable("host alignment", Result(XL__halign_from_excel),
                {{-4131, 1}, {-4130, 1}, {5, 1}, {-4152, 2}, {-4108, 3}, {1, 4}, {7, 5},
                 // xlDistributed and values that are no alignment
                 {-4117, 1}, {0, 1}, {2, 1}, {INT_MIN, 1}});
}

TEST(VAlign, HostToExcel) {
    ExpectTable("XlVAlign", Result(XL__valign_to_excel),
                {{1, -4160}, {2, -4107}, {0, -4108}, {3, -4108}, {4, -4108}, {-1, -4108}, {INT_MAX, -4108}});
}

TEST(VAlign, ExcelToHost) {
    ExpectTable("host alignment", Result(XL__valign_from_excel),
                {{-4160, 1}, {-4107, 2}, {-4108, 3}, {-4130, 3},
                 // xlDistributed and values that are no alignment
                 {-4117, 3}, {0, 3}, {1, 3}, {2, 3}, {INT_MIN, 3}});
}

TEST(OnOffAttributes, AllThreePairsMapTheSame) {
    using ToVariantBool = void (*)(XLContext*, int, VARIANT_BOOL*);
    using FromVariantBool = void (*)(XLContext*, VARIANT_BOOL, int*);
    const struct {
        const char* name;
        ToVariantBool to_excel;
        FromVariantBool from_excel;
    } pairs[] = {
        {"locked", XL__locked_to_excel, XL__locked_from_excel},
        {"wrap", XL__wrap_to_excel, XL__wrap_from_excel},
        {"strikethrough", XL__strikethrough_to_excel, XL__strikethrough_from_excel},
    };
    const struct {
        int host;
        VARIANT_BOOL excel;
    } to_excel[] = {{2, -1}, {1, 0}, {0, 0}, {3, 0}, {-1, 0}, {INT_MAX, 0}};
    const struct {
        VARIANT_BOOL excel;
        int host;
    } from_excel[] = {{-1, 2}, {0, 1}, {1, 1}, {2, 1}, {-2, 1}, {32767, 1}, {-32768, 1}};
    for (const auto& pair : pairs) {
        for (const auto& c : to_excel) {
            VARIANT_BOOL out = 7;
            pair.to_excel(nullptr, c.host, &out);
            EXPECT_EQ(out, c.excel) << pair.name << " of " << c.host;
        }
        for (const auto& c : from_excel) {
            int out = -7;
            pair.from_excel(nullptr, c.excel, &out);
            EXPECT_EQ(out, c.host) << pair.name << " of " << c.excel;
        }
    }
}

TEST(Underline, HostToExcel) {
    ExpectTable("XlUnderlineStyle", Result(XL__underline_to_excel),
                {{2, 2}, {1, -4142}, {0, -4142}, {3, -4142}, {-1, -4142}, {INT_MAX, -4142}});
}

TEST(Underline, ExcelToHost) {
    ExpectTable("host underline", Result(XL__underline_from_excel),
                {{2, 2}, {-4119, 2}, {4, 2}, {5, 2}, {-4142, 1},
                 {0, 1}, {1, 1}, {3, 1}, {6, 1}, {INT_MIN, 1}});
}

TEST(Orientation, HostToExcel) {
    ExpectTable("XlOrientation", Result(XL__orientation_to_excel),
                {{2, -4166}, {3, -4171}, {4, -4170}, {0, -4128}, {1, -4128}, {5, -4128}, {-1, -4128}});
}

TEST(Orientation, ExcelToHost) {
    ExpectTable("host orientation", Result(XL__orientation_from_excel),
                {{-4171, 3}, {-4170, 4}, {-4166, 2}, {-4128, 1},
                 // angles in degrees and other values
                 {0, 1}, {45, 1}, {-90, 1}, {90, 1}, {INT_MIN, 1}});
}

TEST(Pattern, HostToExcel) {
    // host: XlPattern, as the three-column table lists them
    ExpectTable("XlPattern", Result(XL__pattern_to_excel),
                {{1, 1},     {2, -4126},  {3, -4125},  {4, -4124},  {5, 17},     {6, 18},     {7, -4128},
                 {8, -4166}, {9, -4121},  {10, -4162}, {11, 16},    {12, 16},    {13, 11},    {14, 12},
                 {15, 13},   {16, 14},    {17, 15},    {18, 15},    {19, 10},    {20, 10},    {21, 13},
                 {22, 14},   {23, 11},    {24, 12},    {25, 16},    {26, 15},    {27, -4121}, {28, -4162},
                 {29, -4128}, {30, -4166}, {31, 16},   {32, 15},    {33, -4121}, {34, -4162}, {35, -4128},
                 {36, -4166}, {37, 16},   {38, 15},    {39, -4121}, {40, -4162}, {41, -4128}, {42, -4166},
                 {43, 16},   {44, 15},    {45, 16},    {46, 16},    {47, 15},    {48, 16},    {49, 15},
                 {50, 16},   {51, 10},    {52, 10},    {53, 15},    {54, 10},    {55, 15},    {56, 15},
                 {57, 15},   {58, 15},    {59, 15},    {60, 15},    {61, 16},    {62, 10},    {63, 10},
                 {64, 10},   {65, 10},    {66, 15},    {67, 16},
                 // Outside the table.
                 {0, -4142}, {68, -4142}, {-1, -4142}, {INT_MAX, -4142}, {INT_MIN, -4142}});
}

TEST(Pattern, ExcelToHost) {
    ExpectTable("host pattern", Result(XL__pattern_from_excel),
                {{-4142, 0}, {-4105, 1}, {1, 1},   {-4126, 2}, {-4125, 3}, {-4124, 4}, {17, 5},
                 {18, 6},    {-4128, 7}, {-4166, 8}, {9, 56},  {10, 2},    {11, 13},   {12, 14},
                 {13, 15},   {14, 16},   {15, 17}, {16, 30},   {-4121, 9}, {-4162, 10},
                 // Other values.
                 {0, 1}, {2, 1}, {8, 1}, {19, 1}, {-4143, 1}, {INT_MAX, 1}, {INT_MIN, 1}});
}

TEST(RoundTrips, ValuesThatGoOutAndComeBackAsTheTablesSay) {
    const struct {
        const char* what;
        std::function<int(int)> out;
        std::function<int(int)> back;
        int host;
        int excel;
        int host_again;
    } cases[] = {
        {"size", Result(XL__font_size_to_points), Result(XL__font_size_from_points), 3, 12, 3},
        {"size", Result(XL__font_size_to_points), Result(XL__font_size_from_points), 0, 10, 2},
        {"colour", Result(XL__color_to_excel), Result(XL__color_from_excel), 0, -4105, 0},
        {"colour", Result(XL__color_to_excel), Result(XL__color_from_excel), 1, 2, 3},
        {"colour", Result(XL__color_to_excel), Result(XL__color_from_excel), 15, 7, 6},
        {"pattern", Result(XL__pattern_to_excel), Result(XL__pattern_from_excel), 1, 1, 1},
        {"pattern", Result(XL__pattern_to_excel), Result(XL__pattern_from_excel), 19, 10, 2},
        {"marker", Result(XL__marker_to_excel), Result(XL__marker_from_excel), 4, 2, 4},
        {"line style", Result(XL__line_style_to_excel), Result(XL__line_style_from_excel), 3, 5, 3},
        {"border weight", Result(XL__border_weight_to_excel), Result(XL__border_weight_from_excel), 0, 2, 1},
        {"alignment", Result(XL__halign_to_excel), Result(XL__halign_from_excel), 0, -4131, 1},
        {"alignment", Result(XL__valign_to_excel), Result(XL__valign_from_excel), 0, -4108, 3},
        {"underline", Result(XL__underline_to_excel), Result(XL__underline_from_excel), 0, -4142, 1},
        {"orientation", Result(XL__orientation_to_excel), Result(XL__orientation_from_excel), 0, -4128, 1},
    };
    for (const auto& c : cases) {
        const int excel = c.out(c.host);
        EXPECT_EQ(excel, c.excel) << c.what << " of " << c.host;
        EXPECT_EQ(c.back(excel), c.host_again) << c.what << " of " << c.host;
    }
}
