// The worksheet-function object, called by name through IDispatch as the
// add-in's functions call it, against the stand-in host's evaluators.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "callbacks/VariantArray.h"
#include "callbacks/XLQVFunctions.h"
#include "dispatch_by_name.h"
#include "module/module.h"
#include "standin/host/host_state.h"

using platform::Bstr;
using platform::Variant;
using testing_host::ByRef;
using testing_host::CallByName;
using testing_host::Int;
using testing_host::R8;
using testing_host::Str;

namespace {

hoststub::HostState& Host() { return hoststub::State(); }

// The arguments of the last call of a host function.
std::vector<std::string> LastArgs(const std::string& function) {
    for (auto it = Host().calls.rbegin(); it != Host().calls.rend(); ++it)
        if (it->function == function) return it->args;
    ADD_FAILURE() << function << " was not called";
    return {};
}

class WorksheetFunctions : public testing::Test {
protected:
    void SetUp() override {
        Host().Reset();
        functions_ = CXLQVFunctions::Create();
        object_ = functions_.query<IDispatch>();
        ASSERT_TRUE(object_);
    }
    void TearDown() override {
        // Every list node and grid block the host handed out has gone back.
        EXPECT_TRUE(Host().live_blocks.empty()) << Host().live_blocks.size() << " host blocks left";
        object_ = nullptr;
        functions_ = nullptr;
        EXPECT_EQ(_Module.LockCount(), 0);
    }

    testing_host::DispatchResult Call(const wchar_t* name, std::vector<VARIANT> args = {}) {
        return CallByName(object_.get(), name, std::move(args));
    }

    // An array result: VT_ARRAY | VT_VARIANT with the given extents, lower bounds 0.
    static void ExpectShape(const Variant& value, std::vector<long> extents) {
        ASSERT_EQ(value.vt, VT_ARRAY | VT_VARIANT);
        ASSERT_EQ(SafeArrayGetDim(value.parray), extents.size());
        for (UINT d = 1; d <= extents.size(); ++d) {
            LONG lower = -1, upper = -2;
            SafeArrayGetLBound(value.parray, d, &lower);
            SafeArrayGetUBound(value.parray, d, &upper);
            EXPECT_EQ(lower, 0) << "dimension " << d;
            EXPECT_EQ(upper, extents[d - 1] - 1) << "dimension " << d;
        }
    }
    static Variant At(const Variant& value, long r, long c) {
        LONG indices[] = {r, c};
        Variant element;
        EXPECT_EQ(SafeArrayGetElement(value.parray, indices, element.put()), S_OK) << r << "," << c;
        return element;
    }
    static Variant At(const Variant& value, long i) {
        LONG indices[] = {i};
        Variant element;
        EXPECT_EQ(SafeArrayGetElement(value.parray, indices, element.put()), S_OK) << i;
        return element;
    }
    static void ExpectNumber(const Variant& element, double expected) {
        ASSERT_EQ(element.vt, VT_R8);
        EXPECT_DOUBLE_EQ(element.dblVal, expected);
    }
    static void ExpectText(const Variant& element, const wchar_t* expected) {
        ASSERT_EQ(element.vt, VT_BSTR);
        EXPECT_STREQ(element.bstrVal, expected);
    }

    Bstr name_{L"P1"};
    platform::ComPtr<IXLQVFunctions> functions_;
    platform::ComPtr<IDispatch> object_;
};

}  // namespace

TEST_F(WorksheetFunctions, TheObjectHoldsAModuleLockWhileItLives) {
    EXPECT_EQ(_Module.LockCount(), 1);
    UINT count = 0;
    EXPECT_EQ(object_->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
}

TEST_F(WorksheetFunctions, GetPointFillsItsThreeByReferenceArguments) {
    Host().point = {1.5, -2, 3.25};
    Variant x(L"old"), y, z;
    const auto result = Call(L"GetPoint", {Str(name_), ByRef(&x), ByRef(&y), ByRef(&z)});
    EXPECT_EQ(result.hr, S_OK);
    EXPECT_EQ(result.value.vt, VT_EMPTY);
    ExpectNumber(x, 1.5);
    ExpectNumber(y, -2);
    ExpectNumber(z, 3.25);
    EXPECT_EQ(LastArgs("SPRD_rfn_point"), std::vector<std::string>{"P1"});
}

#ifndef SHEETLNK_LEGACY
TEST_F(WorksheetFunctions, GetExpressionValueGivesANumberOrATextByTheHostsTypeText) {
    Host().expression_number = 2.5;
    Host().expression_value_text = "steel";
    Host().expression_type = "Number";
    auto result = Call(L"GetExpressionValue", {Str(name_)});
    EXPECT_EQ(result.hr, S_OK);
    ExpectNumber(result.value, 2.5);

    Host().expression_type = "String";
    result = Call(L"GetExpressionValue", {Str(name_)});
    EXPECT_EQ(result.hr, S_OK);
    ExpectText(result.value, L"steel");

    // The type text is compared whole and case-sensitively.
    for (const char* type : {"number", "STRING", "Numbers", ""}) {
        Host().expression_type = type;
        EXPECT_EQ(Call(L"GetExpressionValue", {Str(name_)}).method_hr, E_FAIL) << type;
    }
}

TEST_F(WorksheetFunctions, GetExpressionValueReadsAFullValueBufferWithinItsSize) {
    Host().expression_type = "String";
    Host().expression_value_text = std::string(2000, 'x');  // the host keeps it to its 1024-byte buffer
    const auto result = Call(L"GetExpressionValue", {Str(name_)});
    ASSERT_EQ(result.value.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(result.value.bstrVal), 1023u);
}
#else
TEST_F(WorksheetFunctions, GetExpressionValueGivesTheHostsNumber) {
    Host().expression_number = 2.5;
    const auto result = Call(L"GetExpressionValue", {Str(name_)});
    EXPECT_EQ(result.hr, S_OK);
    ExpectNumber(result.value, 2.5);
    EXPECT_EQ(LastArgs("SPRD_rfn_exprval"), std::vector<std::string>{"P1"});
}
#endif

TEST_F(WorksheetFunctions, ScalarFunctionsReturnWhatTheHostGives) {
    Host().expression_text = "p12*2";
    Host().arc_length = 12.5;
    Host().geometric_value = -4;
    Host().part_units = 3;

    auto result = Call(L"GetExpression", {Str(name_)});
    EXPECT_EQ(result.hr, S_OK);
    ExpectText(result.value, L"p12*2");

    result = Call(L"GetArcLength", {Str(name_), R8(0.25), R8(0.75), Int(2)});
    EXPECT_EQ(result.hr, S_OK);
    ExpectNumber(result.value, 12.5);
    EXPECT_EQ(LastArgs("SPRD_rfn_arclen"), (std::vector<std::string>{"P1", "0.25", "0.75", "2"}));

    result = Call(L"EvaluateGeometricExpression", {Str(name_), Int(6)});
    EXPECT_EQ(result.hr, S_OK);
    ExpectNumber(result.value, -4);
    EXPECT_EQ(LastArgs("SPRD_geom_expr_eval"), (std::vector<std::string>{"P1", "6"}));

    result = Call(L"GetPartUnits");
    EXPECT_EQ(result.hr, S_OK);
    EXPECT_TRUE(result.value.vt == VT_INT || result.value.vt == VT_I4);
    EXPECT_EQ(result.value.as_long(), 3);
}

TEST_F(WorksheetFunctions, GetAttributeGivesNumbersForTypesOneAndTwoAndTheTextOtherwise) {
    Host().attribute_number = 2.5;
    Host().attribute_text = "BOLT";
    const Bstr object(L"BODY"), title(L"MATERIAL");
    const struct {
        int type;
        const wchar_t* expected;
    } cases[] = {{1, L"2.5"}, {2, L"2.5"}, {0, L"BOLT"}, {3, L"BOLT"}};
    for (const auto& c : cases) {
        const auto result = Call(L"GetAttribute", {Str(object), Str(title), Int(c.type)});
        EXPECT_EQ(result.hr, S_OK);
        ExpectText(result.value, c.expected);
        EXPECT_EQ(LastArgs("SPRD_rfn_qvattr"), (std::vector<std::string>{"BODY", "MATERIAL", std::to_string(c.type)}));
    }
}

TEST_F(WorksheetFunctions, ANullNameReachesTheHostAsNullAndAnEmptyOneAsEmptyText) {
    const Bstr null_name, empty_name(L"");
    Call(L"GetExpression", {Str(null_name)});
    EXPECT_EQ(LastArgs("SPRD_rfn_qvexpr"), std::vector<std::string>{"NULL"});
    Call(L"GetExpression", {Str(empty_name)});
    EXPECT_EQ(LastArgs("SPRD_rfn_qvexpr"), std::vector<std::string>{""});
}

TEST_F(WorksheetFunctions, AFailingEvaluatorFailsTheCallAndWritesNothing) {
    const Bstr text(L"x");
    Variant x, y, z;
    // Methods whose value is a VARIANT leave it empty. (What Invoke reports as
    // the value of a failed BSTR or double method is its own business.)
    const struct {
        const char* evaluator;
        const wchar_t* method;
        std::vector<VARIANT> args;
        bool variant_value;
    } cases[] = {
        {"SPRD_rfn_point", L"GetPoint", {Str(text), ByRef(&x), ByRef(&y), ByRef(&z)}, true},
#ifndef SHEETLNK_LEGACY
        {"SPRD_rfn_exprval", L"GetExpressionValue", {Str(text)}, true},
#else
        {"SPRD_rfn_exprval", L"GetExpressionValue", {Str(text)}, false},
#endif
        {"SPRD_rfn_qvexpr", L"GetExpression", {Str(text)}, false},
        {"SPRD_rfn_arclen", L"GetArcLength", {Str(text), R8(0), R8(1), Int(1)}, false},
        {"SPRD_rfn_qvattr", L"GetAttribute", {Str(text), Str(text), Int(1)}, false},
        {"SPRD_rfn_components", L"GetComponents", {Int(1), Int(1)}, true},
        {"SPRD_rfn_allattr", L"GetAllAttributes", {Str(text)}, true},
        {"SPRD_rfn_qvnames", L"GetNames", {}, true},
        {"SPRD_rfn_evalcrv", L"EvaluateCurve", {Str(text), Int(0), R8(0), R8(1), Int(3)}, true},
        {"SPRD_rfn_evalsrf", L"EvaluateSurface", {Str(text), Int(0), R8(0), R8(1), Int(2), R8(0), R8(1), Int(2)}, true},
        {"SPRD_rfn_mass3d", L"GetMassProperties", {Str(text), Int(0), Int(1)}, true},
        {"SPRD_geom_expr_eval", L"EvaluateGeometricExpression", {Str(text), Int(1)}, false},
    };
    Host().components = {{"A", 1}};
    Host().curve_points = {{}};
    for (const auto& c : cases) {
        Host().evaluator_results[c.evaluator] = 1;
        const auto result = Call(c.method, c.args);
        EXPECT_EQ(result.method_hr, E_FAIL) << c.evaluator;
        if (c.variant_value) {
            EXPECT_EQ(result.value.vt, VT_EMPTY) << c.evaluator;
        }
        EXPECT_EQ(Host().CountOf(c.evaluator), 1) << c.evaluator;
    }
    EXPECT_EQ(x.vt, VT_EMPTY);
    EXPECT_EQ(z.vt, VT_EMPTY);
}

TEST_F(WorksheetFunctions, GetComponentsPutsOneComponentPerRowOrPerColumn) {
    Host().components = {{"BASE", 1}, {"ARM", 2}, {"PIN", 4}};
    auto rows = Call(L"GetComponents", {Int(1), Int(1)});
    EXPECT_EQ(rows.hr, S_OK);
    ExpectShape(rows.value, {3, 2});
    ExpectText(At(rows.value, 0, 0), L"BASE");
    ExpectText(At(rows.value, 0, 1), L" ");  // the first count cell is a blank text
    ExpectText(At(rows.value, 1, 0), L"ARM");
    ExpectNumber(At(rows.value, 1, 1), 2);
    ExpectText(At(rows.value, 2, 0), L"PIN");
    ExpectNumber(At(rows.value, 2, 1), 4);
    EXPECT_EQ(LastArgs("SPRD_rfn_components"), std::vector<std::string>{"1"});

    auto columns = Call(L"GetComponents", {Int(0), Int(1)});
    ExpectShape(columns.value, {2, 3});
    ExpectText(At(columns.value, 0, 2), L"PIN");
    ExpectText(At(columns.value, 1, 0), L" ");
    ExpectNumber(At(columns.value, 1, 2), 4);

    auto names_only = Call(L"GetComponents", {Int(1), Int(0)});
    ExpectShape(names_only.value, {3, 1});
    ExpectText(At(names_only.value, 1, 0), L"ARM");
}

TEST_F(WorksheetFunctions, GetComponentsOfAnEmptyPart) {
    const struct {
        int orientation, include_count;
        std::vector<long> extents;
    } cases[] = {{0, 1, {2}}, {0, 0, {1}}, {1, 1, {0, 2}}, {1, 0, {0, 1}}};
    for (const auto& c : cases) {
        const auto result = Call(L"GetComponents", {Int(c.orientation), Int(c.include_count)});
        EXPECT_EQ(result.hr, S_OK);
        ExpectShape(result.value, c.extents);
        if (c.extents.size() == 1) {
            EXPECT_EQ(At(result.value, 0).vt, VT_EMPTY);
        }
    }
}

TEST_F(WorksheetFunctions, ARecordTextThatFillsItsFieldIsReadWithinTheField) {
    Host().components = {{std::string(200, 'C'), 1}};
    Host().attributes = {{std::string(51, 'T'), std::string(21, 'V')}};
    auto components = Call(L"GetComponents", {Int(1), Int(0)});
    ASSERT_EQ(At(components.value, 0, 0).vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(At(components.value, 0, 0).bstrVal), 136u);
    auto attributes = Call(L"GetAllAttributes", {Str(name_)});
    ExpectText(At(attributes.value, 0, 0), std::wstring(51, L'T').c_str());
    ExpectText(At(attributes.value, 0, 1), std::wstring(21, L'V').c_str());
}

TEST_F(WorksheetFunctions, GetAllAttributesAndGetNamesGiveOneRowPerEntry) {
    Host().attributes = {{"MATERIAL", "STEEL"}, {"FINISH", "PAINT"}};
    Host().name_entries = {{"a", "b", "c", "d"}, {"e", "f", "g", "h"}, {"i", "j", "k", "l"}};
    auto attributes = Call(L"GetAllAttributes", {Str(name_)});
    EXPECT_EQ(attributes.hr, S_OK);
    ExpectShape(attributes.value, {2, 2});
    ExpectText(At(attributes.value, 1, 0), L"FINISH");
    ExpectText(At(attributes.value, 1, 1), L"PAINT");
    EXPECT_EQ(LastArgs("SPRD_rfn_allattr"), std::vector<std::string>{"P1"});

    auto names = Call(L"GetNames");
    EXPECT_EQ(names.hr, S_OK);
    ExpectShape(names.value, {3, 4});
    const wchar_t* expected[3][4] = {{L"a", L"b", L"c", L"d"}, {L"e", L"f", L"g", L"h"}, {L"i", L"j", L"k", L"l"}};
    for (long r = 0; r < 3; ++r)
        for (long c = 0; c < 4; ++c) ExpectText(At(names.value, r, c), expected[r][c]);
}

TEST_F(WorksheetFunctions, EvaluateCurveReturnsEachTypesValueColumns) {
    // Node i holds d[m] = 100 * i + m, so each cell shows which value it took.
    for (int i = 0; i < 2; ++i) {
        std::array<double, 13> d{};
        for (int m = 0; m < 13; ++m) d[static_cast<std::size_t>(m)] = 100 * i + m;
        Host().curve_points.push_back(d);
    }
    const struct {
        int type, first, count;
    } cases[] = {{0, 1, 12}, {1, 1, 3}, {2, 1, 1}, {3, 12, 1}, {4, 2, 3}, {5, 5, 3}, {6, 8, 3}, {7, 11, 1}, {8, 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto single = Call(L"EvaluateCurve", {Str(name_), Int(c.type), R8(0), R8(1), Int(1)});
        EXPECT_EQ(single.hr, S_OK);
        ExpectShape(single.value, {2, c.count});
        ExpectNumber(At(single.value, 1, 0), 100 + c.first);
        ExpectNumber(At(single.value, 1, c.count - 1), 100 + c.first + c.count - 1);

        auto stepped = Call(L"EvaluateCurve", {Str(name_), Int(c.type), R8(0), R8(1), Int(5)});
        ExpectShape(stepped.value, {2, c.count + 1});
        ExpectNumber(At(stepped.value, 1, 0), 100);  // the parameter d[0]
        ExpectNumber(At(stepped.value, 0, 1), c.first);
    }
    EXPECT_EQ(LastArgs("SPRD_rfn_evalcrv"), (std::vector<std::string>{"P1", "8", "0", "1", "5"}));
}

TEST_F(WorksheetFunctions, EvaluateCurveRejectsAnUnknownTypeWithoutAskingTheHost) {
    Host().curve_points = {{}};
    for (int type : {-1, 9, 1000}) {
        const auto result = Call(L"EvaluateCurve", {Str(name_), Int(type), R8(0), R8(1), Int(1)});
        EXPECT_EQ(result.method_hr, E_INVALIDARG) << type;
        EXPECT_EQ(result.value.vt, VT_EMPTY);
    }
    EXPECT_EQ(Host().CountOf("SPRD_rfn_evalcrv"), 0);
}

TEST_F(WorksheetFunctions, EvaluateSurfaceShapesItsGridByTheParameterCounts) {
    Host().surface_u_start = 10;
    Host().surface_u_step = 1;
    Host().surface_v_start = 20;
    Host().surface_v_step = 2;
    Host().surface_value = [](int j, int k) { return 100.0 * j + k; };

    auto grid = Call(L"EvaluateSurface", {Str(name_), Int(0), R8(0), R8(1), Int(3), R8(0), R8(1), Int(2)});
    EXPECT_EQ(grid.hr, S_OK);
    ExpectShape(grid.value, {3, 4});
    ExpectText(At(grid.value, 0, 0), L" ");
    for (int k = 0; k < 3; ++k) ExpectNumber(At(grid.value, 0, k + 1), 10 + k);
    for (int j = 0; j < 2; ++j) ExpectNumber(At(grid.value, j + 1, 0), 20 + 2 * j);
    ExpectNumber(At(grid.value, 2, 3), 102);
    ExpectNumber(At(grid.value, 1, 2), 1);
    EXPECT_EQ(LastArgs("SPRD_rfn_evalsrf"), (std::vector<std::string>{"P1", "0", "0", "1", "3", "0", "1", "2"}));

    auto point = Call(L"EvaluateSurface", {Str(name_), Int(0), R8(0), R8(1), Int(1), R8(0), R8(1), Int(1)});
    ExpectShape(point.value, {1, 1});
    ExpectNumber(At(point.value, 0, 0), 0);

    auto along_v = Call(L"EvaluateSurface", {Str(name_), Int(0), R8(0), R8(1), Int(1), R8(0), R8(1), Int(3)});
    ExpectShape(along_v.value, {3, 2});
    ExpectNumber(At(along_v.value, 2, 0), 24);
    ExpectNumber(At(along_v.value, 2, 1), 200);

    auto along_u = Call(L"EvaluateSurface", {Str(name_), Int(0), R8(0), R8(1), Int(4), R8(0), R8(1), Int(1)});
    ExpectShape(along_u.value, {4, 2});
    ExpectNumber(At(along_u.value, 3, 0), 13);
    ExpectNumber(At(along_u.value, 3, 1), 3);
    EXPECT_EQ(Host().CountOf("SM_free"), 8);  // records and row pointers of each of the four grids
}

TEST_F(WorksheetFunctions, EvaluateSurfaceWithANegativeCountFailsAndFreesTheGrid) {
    const auto result = Call(L"EvaluateSurface", {Str(name_), Int(0), R8(0), R8(1), Int(1), R8(0), R8(1), Int(-3)});
    EXPECT_EQ(result.method_hr, E_OUTOFMEMORY);
    EXPECT_EQ(result.value.vt, VT_EMPTY);
}

TEST_F(WorksheetFunctions, GetMassPropertiesClampsTheUnitsAndStartsTheStatusAtTwo) {
    const struct {
        int units, passed;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {4, 4}, {9, 4}};
    for (const auto& c : cases) {
        Call(L"GetMassProperties", {Str(name_), Int(1), Int(c.units)});
        EXPECT_EQ(LastArgs("SPRD_rfn_mass3d"), (std::vector<std::string>{"P1", "1", std::to_string(c.passed), "2"}));
    }
}

TEST_F(WorksheetFunctions, GetMassPropertiesSelectsByType) {
    for (std::size_t i = 0; i < Host().mass_properties.size(); ++i) Host().mass_properties[i] = static_cast<double>(i);
    const struct {
        int type, status;
        std::vector<long> extents;
        double first;
    } cases[] = {
        {1, 0, {1, 1}, 0},  {2, 0, {1, 1}, 1},   {3, 0, {1, 1}, 2},   {4, 0, {1, 3}, 3},    {5, 0, {1, 3}, 6},
        {8, 0, {1, 1}, 15}, {10, 0, {1, 3}, 19}, {12, 0, {1, 3}, 31}, {15, 0, {1, 1}, 40},  {16, 0, {1, 1}, 46},
        {99, 0, {1, 1}, 46}, {-3, 0, {1, 1}, 46}, {5, 1, {1, 1}, 1},  {11, 1, {1, 1}, 1},
        {6, 0, {1, 3}, 9},  {7, 0, {1, 3}, 12},  {9, 0, {1, 3}, 16},  {13, 0, {1, 3}, 34}, {14, 0, {1, 3}, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Host().mass_status = c.status;
        auto result = Call(L"GetMassProperties", {Str(name_), Int(c.type), Int(1)});
        EXPECT_EQ(result.hr, S_OK);
        ExpectShape(result.value, c.extents);
        ExpectNumber(At(result.value, 0, 0), c.first);
        if (c.extents[1] == 3) {
            ExpectNumber(At(result.value, 0, 2), c.first + 2);
        }
    }
}

TEST_F(WorksheetFunctions, GetMassPropertiesGivesThePrincipalAxesOnePerColumn) {
    for (std::size_t i = 0; i < Host().mass_properties.size(); ++i) Host().mass_properties[i] = static_cast<double>(i);
    auto result = Call(L"GetMassProperties", {Str(name_), Int(11), Int(1)});
    ExpectShape(result.value, {3, 3});
    for (long i = 0; i < 9; ++i) ExpectNumber(At(result.value, i % 3, i / 3), 22 + i);
}

TEST_F(WorksheetFunctions, GetMassPropertiesTypeZeroIsTheWholeReport) {
    for (std::size_t i = 0; i < Host().mass_properties.size(); ++i) Host().mass_properties[i] = static_cast<double>(i);
    Host().mass_status = 1;  // not used by the report
    auto result = Call(L"GetMassProperties", {Str(name_), Int(0), Int(1)});
    EXPECT_EQ(result.hr, S_OK);
    ExpectShape(result.value, {66, 2});
    const struct {
        long row;
        const wchar_t* label;
        double value;  // -1: a " " cell
    } rows[] = {
        {0, L"Density   =", 46},  {1, L"Area      =", 0},       {2, L"Volume    =", 1},
        {3, L"Mass      =", 2},   {4, L" ", -1},                {5, L"First Moments", -1},
        {6, L"Mxc       =", 6},   {11, L"Xcbar     =", 3},      {26, L"          =", 15},
        {49, L"          =", 40}, {50, L" ", -1},              {51, L"Principal Axes", -1},
        {52, L"Xp(X)     =", 22}, {60, L"Zp(Z)     =", 30},     {62, L"Principal Moments of Inertia", -1},
        {63, L"Ixxp      =", 31}, {65, L"Izzp      =", 33},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        ExpectText(At(result.value, r.row, 0), r.label);
        if (r.value < 0)
            ExpectText(At(result.value, r.row, 1), L" ");
        else
            ExpectNumber(At(result.value, r.row, 1), r.value);
    }
    for (long r = 0; r < 66; ++r) {
        EXPECT_NE(At(result.value, r, 0).vt, VT_EMPTY) << r;
        EXPECT_NE(At(result.value, r, 1).vt, VT_EMPTY) << r;
    }
}

TEST_F(WorksheetFunctions, ListsAreFreedNodeByNode) {
    Host().components = {{"A", 1}, {"B", 2}, {"C", 3}};
    Host().name_entries = {{"a", "b", "c", "d"}, {"e", "f", "g", "h"}};
    Call(L"GetComponents", {Int(1), Int(1)});
    Call(L"GetNames");
    EXPECT_EQ(Host().CountOf("SM_alloc"), 5);
    EXPECT_EQ(Host().CountOf("SM_free"), 5);
}

TEST_F(WorksheetFunctions, EvaluateSurfaceWithAMinusOneCountGivesAnEmptyTableUnwritten) {
    const struct {
        int numu, numv;
        std::vector<long> extents;
    } cases[] = {{3, -1, {0, 4}}, {-1, 3, {4, 0}}, {-1, -1, {0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.numu) + " by " + std::to_string(c.numv));
        auto result = Call(L"EvaluateSurface", {Str(name_), Int(0), R8(0), R8(1), Int(c.numu), R8(0), R8(1), Int(c.numv)});
        EXPECT_EQ(result.hr, S_OK);
        ExpectShape(result.value, c.extents);
    }
}

// Every method refuses a NULL out pointer, the way the direct (vtable) caller sees it.
TEST_F(WorksheetFunctions, EveryMethodRefusesANullOutPointer) {
    IXLQVFunctions* f = functions_.get();
    BSTR name = name_.get();
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(f->GetPoint(name, nullptr, &v, &v), E_POINTER);
    EXPECT_EQ(f->GetPoint(name, &v, nullptr, &v), E_POINTER);
    EXPECT_EQ(f->GetPoint(name, &v, &v, nullptr), E_POINTER);
    EXPECT_EQ(f->GetExpressionValue(name, nullptr), E_POINTER);
    EXPECT_EQ(f->GetExpression(name, nullptr), E_POINTER);
    EXPECT_EQ(f->GetArcLength(name, 0, 1, 1, nullptr), E_POINTER);
    EXPECT_EQ(f->GetAttribute(name, name, 1, nullptr), E_POINTER);
    EXPECT_EQ(f->GetComponents(1, 1, nullptr), E_POINTER);
    EXPECT_EQ(f->GetAllAttributes(name, nullptr), E_POINTER);
    EXPECT_EQ(f->GetNames(nullptr), E_POINTER);
    EXPECT_EQ(f->EvaluateCurve(name, 0, 0, 1, 1, nullptr), E_POINTER);
    EXPECT_EQ(f->EvaluateSurface(name, 0, 0, 1, 1, 0, 1, 1, nullptr), E_POINTER);
    EXPECT_EQ(f->GetMassProperties(name, 1, 1, nullptr), E_POINTER);
    EXPECT_EQ(f->EvaluateGeometricExpression(name, 1, nullptr), E_POINTER);
    EXPECT_EQ(f->GetPartUnits(nullptr), E_POINTER);
    EXPECT_EQ(Host().CountOf("SPRD_rfn_point"), 0) << "the host was asked although nothing could take its answer";
}

TEST_F(WorksheetFunctions, InvokeRefusesAnyInterfaceIdButIidNull) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"GetPartUnits")};
    ASSERT_EQ(object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Variant result;
    for (const IID* riid : {&IID_IDispatch, &IID_IUnknown, &__uuidof(IXLQVFunctions)}) {
        EXPECT_EQ(object_->Invoke(id, *riid, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, result.put(), nullptr, nullptr),
                  DISP_E_UNKNOWNINTERFACE);
    }
    EXPECT_EQ(Host().CountOf("SPRD_get_part_units"), 0);
    EXPECT_EQ(object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, result.put(), nullptr, nullptr),
              S_OK);
}

// A host frees its own blocks when an evaluator fails: what it left in the
// out pointer is not the DLL's to free.
TEST_F(WorksheetFunctions, AFailedEvaluatorsOutputIsLeftToTheHost) {
    Host().evaluators_leave_output_on_failure = true;
    Host().evaluator_results["SPRD_rfn_evalcrv"] = 1;
    Host().evaluator_results["SPRD_rfn_evalsrf"] = 1;
    EXPECT_EQ(Call(L"EvaluateCurve", {Str(name_), Int(0), R8(0), R8(1), Int(3)}).method_hr, E_FAIL);
    EXPECT_EQ(Call(L"EvaluateSurface", {Str(name_), Int(0), R8(0), R8(1), Int(2), R8(0), R8(1), Int(2)}).method_hr,
              E_FAIL);
    EXPECT_EQ(Host().CountOf("SM_free"), 0);
}

// Steps of 0 or below are not one step: the parameter leads each row.
TEST_F(WorksheetFunctions, EvaluateCurveWithStepsZeroOrBelowLeadsEachRowWithTheParameter) {
    std::array<double, 13> point{};
    for (int i = 0; i < 13; ++i) point[i] = i;
    Host().curve_points = {point, point};
    for (int steps : {0, -2}) {
        SCOPED_TRACE(steps);
        auto result = Call(L"EvaluateCurve", {Str(name_), Int(2), R8(0), R8(1), Int(steps)});
        EXPECT_EQ(result.hr, S_OK);
        ExpectShape(result.value, {2, 2});
        ExpectNumber(At(result.value, 0, 0), 0);
        ExpectNumber(At(result.value, 0, 1), 1);
    }
}

// The array goes into the caller's VARIANT after what it held is cleared.
TEST_F(WorksheetFunctions, AnArrayResultReplacesWhatTheOutValueHeld) {
    Host().name_entries = {{"a", "b", "c", "d"}};
    VARIANT out;
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocString(L"previous");
    ASSERT_EQ(functions_->GetNames(&out), S_OK);
    EXPECT_EQ(out.vt, VT_ARRAY | VT_VARIANT);
    VariantClear(&out);
}

// Counts of -1 from a worksheet formula give a table with an extent of zero:
// it comes back with that shape and nothing is written outside it.
TEST_F(WorksheetFunctions, EvaluateSurfaceWithACountOfMinusOneGivesAnEmptyTable) {
    Host().surface_value = [](int j, int k) { return 100.0 * j + k; };
    const struct {
        int numu, numv;
        std::vector<long> extents;
    } cases[] = {{-1, -1, {0, 0}}, {2, -1, {0, 3}}, {-1, 2, {3, 0}}, {-1, 4, {5, 0}}, {3, -1, {0, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.numu) + " x " + std::to_string(c.numv));
        auto result = Call(L"EvaluateSurface", {Str(name_), Int(0), R8(0), R8(1), Int(c.numu), R8(0), R8(1), Int(c.numv)});
        EXPECT_EQ(result.hr, S_OK);
        ExpectShape(result.value, c.extents);
    }
}

// The array helper writes through a checked index: an index one past an
// extent writes nothing, where it would otherwise land on another element.
TEST(VariantArrayIndex, AnIndexOnePastAnExtentWritesNothing) {
    const struct {
        long rows, columns;  // the table
        long r, c;           // the index written
    } cases[] = {{2, 3, 2, 0}, {2, 3, 2, 1}, {3, 2, 3, 0}, {2, 3, -1, 1}, {2, 3, 1, -1}, {0, 3, 0, 0}, {3, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) + " at " + std::to_string(c.r) + "," +
                     std::to_string(c.c));
        VariantArray array;
        ASSERT_EQ(array.CreateVariantTable(c.rows, c.columns), S_OK);
        array.SetNumber(c.r, c.c, 1.0);
        array.SetText(c.r, c.c, "text");
        Variant table;
        ASSERT_EQ(array.FinishVariantArray(table.put()), S_OK);
        for (LONG r = 0; r < c.rows; ++r) {
            for (LONG col = 0; col < c.columns; ++col) {
                LONG indices[] = {r, col};
                Variant element;
                ASSERT_EQ(SafeArrayGetElement(table.parray, indices, element.put()), S_OK);
                EXPECT_EQ(element.vt, VT_EMPTY) << "element " << r << "," << col << " was written";
            }
        }
    }
}
