// The stand-in Excel's automation side: members by name and by DISPID,
// Excel's argument conventions and VARIANT types, errors with EXCEPINFO,
// the call log and failure injection.
#include <gtest/gtest.h>

#include <string>

#include "excel_world.h"
#include "platform/dispatch_call.h"
#include "standin/excel/excel_standin.h"

using excel_standin::CellValue;
using excel_standin::Server;
using platform::Call;
using platform::ComError;
using platform::Dispatch;
using platform::Get;
using platform::GetDispatch;
using platform::Put;
using platform::Variant;

namespace {

struct World : testing_excel::ExcelWorld {
    Dispatch Cell(long row, long col) {
        Dispatch sheet = GetDispatch(app.get(), 0x133);
        Dispatch cells = GetDispatch(sheet.get(), 0xee);
        return GetDispatch(cells.get(), 0xaa, row, col);
    }
};

// A 16-bit integer argument (VT_I2), as the DLL passes some flags.
Variant I2(short value) {
    Variant v;
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

HRESULT RawInvoke(IDispatch* object, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result,
                  EXCEPINFO* excep) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    UINT arg_err = 0;
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, excep, &arg_err);
}

}  // namespace

TEST(StandinAutomation, RegisteredProgIdsCreateTheApplicationAndNameTheWorksheetClass) {
    Server excel;
    CLSID application{}, sheet{};
    ASSERT_EQ(CLSIDFromProgID(L"Excel.Application", &application), S_OK);
    ASSERT_EQ(CLSIDFromProgID(L"Excel.Sheet", &sheet), S_OK);
    EXPECT_TRUE(IsEqualCLSID(application, excel_standin::CLSID_ExcelApplication));
    EXPECT_TRUE(IsEqualCLSID(sheet, excel_standin::kClsidWorksheet));

    Dispatch created;
    ASSERT_EQ(CoCreateInstance(application, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, created.put_void()), S_OK);
    ASSERT_EQ(excel.PrivateInstances().size(), 1u);
    Put(created.get(), 0x157, false);  // DisplayAlerts
    EXPECT_FALSE(excel.PrivateInstances()[0]->display_alerts);
    EXPECT_TRUE(excel.Excel().display_alerts) << "a private instance is not the running Excel";
}

TEST(StandinAutomation, NamesAreFoundWithoutRegardToCaseAndGiveExcelsDispids) {
    World w;
    const struct {
        const wchar_t* name;
        DISPID id;
    } cases[] = {{L"Run", 0x103}, {L"range", 0xc5}, {L"WORKBOOKS", 0x23c}, {L"hwnd", 0x7c4},
                 {L"International", 0x16a}, {L"ActiveWindow", 0x2f7}, {L"CommandBars", 0x59f}};
    for (const auto& c : cases) EXPECT_EQ(platform::IdOfName(w.app.get(), c.name), c.id) << c.name;

    DISPID id = 0;
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
    EXPECT_EQ(w.app->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST(StandinAutomation, ValuesComeBackWithTheTypesExcelGives) {
    World w;
    w.sheet1.Set(1, 1, CellValue::Number(2.5));
    w.sheet1.Set(1, 2, CellValue::Text(L"abc"));
    w.sheet1.Set(1, 3, CellValue::Bool(true));
    w.sheet1.Set(1, 4, CellValue::Error(excel_standin::ExcelErrorCode::NA));
    w.sheet1.Set(1, 5, CellValue::Number(36526));  // 2000-01-01
    w.sheet1.At(1, 5).format.number_format = L"yyyy-mm-dd";
    w.sheet1.Set(1, 6, CellValue::Number(12.5));
    w.sheet1.At(1, 6).format.number_format = L"$#,##0.00";
    const struct {
        long col;
        VARTYPE type;
        const wchar_t* text;
    } cases[] = {{1, VT_R8, L"2.5"},     {2, VT_BSTR, L"abc"},       {3, VT_BOOL, L"TRUE"}, {4, VT_ERROR, L"#N/A"},
                 {5, VT_DATE, L"2000-01-01"}, {6, VT_CY, L"$12.50"}, {7, VT_EMPTY, L""}};
    for (const auto& c : cases) {
        Dispatch cell = w.Cell(1, c.col);
        const Variant value = Get(cell.get(), 0x6);
        EXPECT_EQ(value.vt, c.type) << "column " << c.col;
        EXPECT_EQ(std::wstring(Get(cell.get(), 0x8a).as_bstr().view()), c.text) << "column " << c.col;
    }
    EXPECT_EQ(Get(w.Cell(1, 4).get(), 0x6).scode, static_cast<SCODE>(0x800A07FA));
    EXPECT_EQ(Get(w.Cell(1, 5).get(), 0x56c).vt, VT_R8) << "Value2 gives the plain number";
}

TEST(StandinAutomation, PutsParseTextsAsExcelDoesAndFormulasAreEvaluated) {
    World w;
    Dispatch sheet = GetDispatch(w.app.get(), 0x133);
    Dispatch cells = GetDispatch(sheet.get(), 0xee);
    // The cell entries' way: Cells.Item(row, col) = value, without fetching the cell.
    Put(cells.get(), 0xaa, 1, 1, L"12");
    Put(cells.get(), 0xaa, 1, 2, 4.0);
    Put(cells.get(), 0xaa, 1, 3, L"=A1*B1+1");
    Put(cells.get(), 0xaa, 1, 4, L"hello");
    EXPECT_EQ(w.sheet1.ValueAt(1, 1), CellValue::Number(12));
    EXPECT_EQ(w.sheet1.ValueAt(1, 4), CellValue::Text(L"hello"));
    EXPECT_EQ(Get(w.Cell(1, 3).get(), 0x6).as_double(), 49.0);
    EXPECT_EQ(std::wstring(Get(w.Cell(1, 3).get(), 0x105).as_bstr().view()), L"=A1*B1+1");

    // A text-formatted cell keeps the text; a formula Excel refuses raises.
    Dispatch b2 = w.Cell(2, 2);
    Put(b2.get(), 0xc1, L"@");
    Put(b2.get(), 0x6, L"12");
    EXPECT_EQ(w.sheet1.ValueAt(2, 2), CellValue::Text(L"12"));
    EXPECT_THROW(Put(w.Cell(2, 3).get(), 0x105, L"=1+"), ComError);
    Put(w.Cell(3, 1).get(), 0x105, L"=1/0");
    EXPECT_EQ(std::wstring(Get(w.Cell(3, 1).get(), 0x8a).as_bstr().view()), L"#DIV/0!");
}

// Excel writes a quoted sheet name with each apostrophe doubled: 'O''Brien'!B2
// names sheet O'Brien, and a single apostrophe inside the quotes is refused.
TEST(StandinAutomation, QuotedSheetNamesInReferencesUndoubleTheirApostrophes) {
    World w;
    w.book->sheets[1]->name = L"O'Brien";
    w.book->sheets[1]->Set(2, 2, CellValue::Number(5));
    const struct {
        const wchar_t* reference;
        bool found;
    } cases[] = {
        {L"'O''Brien'!B2", true},
        {L"'O''Brien'!$B$2", true},
        {L"'O'Brien'!B2", false},
        {L"'O''''Brien'!B2", false},
        {L"''!B2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::WideToAnsi(c.reference));
        // Application.Range, and a formula on Sheet1 that reads the cell.
        w.sheet1.Set(1, 1, CellValue::Number(0));
        const std::wstring formula = std::wstring(L"=") + c.reference + L"*2";
        if (c.found) {
            double value = 0;
            EXPECT_NO_THROW(value = Get(GetDispatch(w.app.get(), 0xc5, c.reference).get(), 0x6).as_double());
            EXPECT_EQ(value, 5.0);
            EXPECT_NO_THROW(Put(w.Cell(1, 1).get(), 0x105, formula.c_str()));
            EXPECT_EQ(w.sheet1.ValueAt(1, 1), CellValue::Number(10));
        } else {
            EXPECT_THROW(GetDispatch(w.app.get(), 0xc5, c.reference), ComError);
            try {
                Put(w.Cell(1, 1).get(), 0x105, formula.c_str());
            } catch (const ComError&) {
            }
            EXPECT_NE(w.sheet1.ValueAt(1, 1), CellValue::Number(10));
        }
    }
}

TEST(StandinAutomation, OmittedTrailingArgumentsAndParamNotFoundAreBothMissing) {
    World w;
    Dispatch b3 = w.Cell(3, 2);
    // Address with no arguments, with explicit missing ones, and with values.
    EXPECT_EQ(std::wstring(Get(b3.get(), 0xec).as_bstr().view()), L"$B$3");
    EXPECT_EQ(std::wstring(Get(b3.get(), 0xec, Variant::Missing(), Variant::Missing(), Variant::Missing()).as_bstr().view()),
              L"$B$3");
    EXPECT_EQ(std::wstring(Get(b3.get(), 0xec, false, false, 1).as_bstr().view()), L"B3");
    Dispatch column = GetDispatch(GetDispatch(GetDispatch(w.app.get(), 0x133).get(), 0xf1).get(), 0xaa, 28);
    EXPECT_EQ(std::wstring(Get(column.get(), 0xec, false, false, 1).as_bstr().view()), L"AB:AB");
    // Range(Cell1) with Cell2 missing, on the active sheet.
    Dispatch block = GetDispatch(w.app.get(), 0xc5, L"B3:D7", Variant::Missing());
    EXPECT_EQ(Get(block.get(), 0x101).as_long(), 3);
    EXPECT_EQ(Get(GetDispatch(block.get(), 0xf1).get(), 0x76).as_long(), 3);
    EXPECT_EQ(Get(GetDispatch(block.get(), 0x102).get(), 0x76).as_long(), 5);
    // A required argument that is missing is refused as Excel refuses it.
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(RawInvoke(w.app.get(), 0xc5, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Variant::Missing()}, &result, nullptr),
              DISP_E_PARAMNOTFOUND);
}

TEST(StandinAutomation, ParameterisedPropertyPutTakesTheValueAsThePropertyPutArgument) {
    World w;
    // International(index) read as a parameterised property, StatusBar put.
    EXPECT_EQ(std::wstring(Get(w.app.get(), 0x16a, 3).as_bstr().view()), L".");
    const Variant order = Get(w.app.get(), 0x16a, 32);
    EXPECT_EQ(order.vt, VT_I4);
    w.excel.Excel().SetInternational(3, CellValue::Text(L","));
    EXPECT_EQ(std::wstring(Get(w.app.get(), 0x16a, 3).as_bstr().view()), L",");

    Put(w.app.get(), 0x182, L"Working");
    EXPECT_EQ(w.excel.Excel().status_bar, CellValue::Text(L"Working"));
    // A put without the DISPID_PROPERTYPUT named argument is refused.
    EXPECT_EQ(RawInvoke(w.app.get(), 0x182, DISPATCH_PROPERTYGET, {Variant(L"x")}, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    // A read-only property refuses a put.
    EXPECT_EQ(RawInvoke(w.app.get(), 0x133, DISPATCH_PROPERTYPUT, {Variant(1)}, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
}

TEST(StandinAutomation, ErrorsComeAsDispExceptionWithExcelsCodeAndDescription) {
    World w;
    EXCEPINFO excep{};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = RawInvoke(w.app.get(), 0x103, DISPATCH_METHOD, {Variant(L"NoSuchMacro")}, &result, &excep);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_EQ(excep.scode, static_cast<SCODE>(0x800A03EC));
    ASSERT_NE(excep.bstrDescription, nullptr);
    EXPECT_EQ(std::wstring(excep.bstrDescription), L"The macro 'NoSuchMacro' cannot be found.");
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);

    // Through the platform's late binding the same error carries code and text.
    try {
        GetDispatch(w.app.get(), 0xc5, L"not a reference!");
        FAIL() << "Range of a bad reference must fail";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Error(), static_cast<HRESULT>(0x800A03EC));
        EXPECT_EQ(error.Description(), L"Method 'Range' of object '_Global' failed");
    }
}

TEST(StandinAutomation, EveryInvokeIsLoggedWithMemberKindAndArguments) {
    World w;
    w.excel.Log().Clear();
    Dispatch sheet = GetDispatch(w.app.get(), 0x133);
    Dispatch cells = GetDispatch(sheet.get(), 0xee);
    Put(cells.get(), 0xaa, 2, 3, 1.5);
    Call(w.app.get(), 0x103, L"QVSetFunctionInterface", static_cast<IDispatch*>(nullptr), Variant::Missing());
    const std::vector<std::wstring> expected = {
        L"Application.ActiveSheet get()",
        L"Worksheet.Cells get()",
        L"Range.Item put(VT_I4 2, VT_I4 3, VT_R8 1.5)",
        L"Application.Run call(VT_BSTR \"QVSetFunctionInterface\", VT_DISPATCH null, missing)",
    };
    EXPECT_EQ(w.excel.Log().Lines(), expected);
    EXPECT_EQ(w.excel.Log().Count(L"item", L"range"), 1u);
}

TEST(StandinAutomation, InjectedFailuresHitTheNthCallOnlyAndCarryTheirDescription) {
    World w;
    w.excel.Log().FailCall(L"Value", 2, static_cast<HRESULT>(0x800A03EC), L"Injected", L"Range");
    Dispatch a1 = w.Cell(1, 1);
    EXPECT_NO_THROW(Put(a1.get(), 0x6, 1.0));
    try {
        Put(a1.get(), 0x6, 2.0);
        FAIL() << "the second Value call must fail";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Error(), static_cast<HRESULT>(0x800A03EC));
        EXPECT_EQ(error.Description(), L"Injected");
    }
    EXPECT_EQ(w.sheet1.ValueAt(1, 1), CellValue::Number(1)) << "the failed put changed nothing";
    EXPECT_NO_THROW(Put(a1.get(), 0x6, 3.0));
    EXPECT_EQ(w.excel.Log().Of(L"Value")[1].result, DISP_E_EXCEPTION);

    // A plain failure comes back as the HRESULT itself.
    w.excel.Log().FailCall(L"Visible", 1, E_ACCESSDENIED, {}, {}, false);
    EXCEPINFO excep{};
    EXPECT_EQ(RawInvoke(w.app.get(), 0x22e, DISPATCH_PROPERTYPUT, {Variant(false)}, nullptr, &excep), E_ACCESSDENIED);
}

// A lookup failure hits the nth lookup of the name only, is logged as a
// lookup with its HRESULT, and leaves the id unknown; calls by DISPID and
// later lookups are not touched.
TEST(StandinAutomation, InjectedLookupFailuresHitTheNthLookupOnly) {
    World w;
    w.excel.Log().FailLookup(L"visible", 2, RPC_E_DISCONNECTED, L"Application");
    EXPECT_EQ(platform::IdOfName(w.app.get(), L"Visible"), 0x22e);
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"Visible")};
    DISPID id = 0;
    EXPECT_EQ(w.app->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), RPC_E_DISCONNECTED);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    EXPECT_NO_THROW(Put(w.app.get(), 0x22e, false)) << "an Invoke is not a lookup";
    EXPECT_EQ(platform::IdOfName(w.app.get(), L"Visible"), 0x22e);
    std::vector<HRESULT> lookups;
    for (const auto& call : w.excel.Log().Calls())
        if (call.kind == excel_standin::CallKind::Lookup) lookups.push_back(call.result);
    EXPECT_EQ(lookups, (std::vector<HRESULT>{S_OK, RPC_E_DISCONNECTED, S_OK}));
}

TEST(StandinAutomation, CollectionsCountAndIndexByNumberAndByName) {
    World w;
    w.book->sheets[1]->name = L"Data";
    w.book->AddChartSheet(L"Chart1");
    Dispatch book = GetDispatch(w.app.get(), 0x134);
    Dispatch sheets = GetDispatch(book.get(), 0x1e5);
    Dispatch worksheets = GetDispatch(book.get(), 0x1ee);
    EXPECT_EQ(Get(sheets.get(), 0x76).as_long(), 4);
    EXPECT_EQ(Get(worksheets.get(), 0x76).as_long(), 3);
    EXPECT_EQ(std::wstring(Get(GetDispatch(sheets.get(), 0xaa, 2).get(), 0x6e).as_bstr().view()), L"Data");
    EXPECT_EQ(Get(GetDispatch(sheets.get(), 0xaa, L"data").get(), 0x1e6).as_long(), 2);
    EXPECT_EQ(Get(GetDispatch(sheets.get(), 0xaa, 4).get(), 0x1e6).as_long(), 4);
    EXPECT_THROW(GetDispatch(sheets.get(), 0xaa, 5), ComError);
    // Worksheets(n) through the property's own argument.
    EXPECT_EQ(std::wstring(Get(GetDispatch(book.get(), 0x1ee, 1).get(), 0x6e).as_bstr().view()), L"Sheet1");
}

TEST(StandinAutomation, UsedRangeFindAndActiveCellFollowTheModel) {
    World w;
    w.sheet1.Set(2, 2, CellValue::Text(L"Alpha"));
    w.sheet1.Set(5, 4, CellValue::Text(L"beta"));
    Dispatch sheet = GetDispatch(w.app.get(), 0x133);
    Dispatch used = GetDispatch(sheet.get(), 0x19c);
    EXPECT_EQ(std::wstring(Get(used.get(), 0xec).as_bstr().view()), L"$B$2:$D$5");

    auto find = [&](const wchar_t* what, long match_case) {
        return Get(used.get(), 0x18e, what, Variant::Missing(), Variant::Missing(), Variant::Missing(),
                   Variant::Missing(), 1, match_case);
    };
    Variant hit = find(L"BETA", 0);
    ASSERT_EQ(hit.vt, VT_DISPATCH);
    ASSERT_NE(hit.pdispVal, nullptr);
    EXPECT_EQ(Get(hit.pdispVal, 0x101).as_long(), 5);
    Variant miss = find(L"BETA", 1);
    EXPECT_EQ(miss.vt, VT_DISPATCH);
    EXPECT_EQ(miss.pdispVal, nullptr) << "Nothing";

    Call(w.Cell(7, 3).get(), 0x130);  // Activate
    Dispatch active = GetDispatch(w.app.get(), 0x131);
    EXPECT_EQ(Get(active.get(), 0x101).as_long(), 7);
    EXPECT_EQ(Get(active.get(), 0xf0).as_long(), 3);
}

TEST(StandinAutomation, AWorkbooksWindowGivesItsOwnActiveCellAndSelectionWhileAnotherIsActive) {
    World w;
    w.sheet1.active_cell = excel_standin::Rect{7, 3, 7, 3};
    w.sheet1.selection = {excel_standin::Rect{2, 2, 4, 3}, excel_standin::Rect{9, 1, 9, 1}};
    Dispatch book = GetDispatch(w.app.get(), 0x134);  // ActiveWorkbook
    w.excel.Excel().AddWorkbook(2);                   // now the active one, A1 active
    Dispatch window = GetDispatch(book.get(), 0x1ae, 1);  // Workbook.Windows(1)

    Dispatch own = GetDispatch(window.get(), 0x131);
    EXPECT_EQ(Get(own.get(), 0x101).as_long(), 7);
    EXPECT_EQ(Get(own.get(), 0xf0).as_long(), 3);
    Dispatch selected = GetDispatch(window.get(), 0x93);
    EXPECT_EQ(std::wstring(Get(selected.get(), 0xec).as_bstr().view()), L"$B$2:$C$4,$A$9");
    // The application's follow the active workbook.
    Dispatch application_cell = GetDispatch(w.app.get(), 0x131);
    EXPECT_EQ(Get(application_cell.get(), 0x101).as_long(), 1);
    Dispatch application_selection = GetDispatch(w.app.get(), 0x93);
    EXPECT_EQ(std::wstring(Get(application_selection.get(), 0xec).as_bstr().view()), L"$A$1");

    // A chart sheet in the window: no active cell, the chart sheet is the selection.
    w.book->active_sheet = w.book->AddChartSheet(L"Chart1");
    const Variant no_cell = Get(window.get(), 0x131);
    EXPECT_EQ(no_cell.vt, VT_DISPATCH);
    EXPECT_EQ(no_cell.pdispVal, nullptr) << "Nothing";
    Dispatch chart = GetDispatch(window.get(), 0x93);
    EXPECT_EQ(std::wstring(Get(chart.get(), 0x6e).as_bstr().view()), L"Chart1");
}

TEST(StandinAutomation, ProtectedSheetsRefuseChangesToLockedCells) {
    World w;
    Dispatch sheet = GetDispatch(w.app.get(), 0x133);
    Call(sheet.get(), 0x11a, Variant::Missing(), Variant::Missing(), Variant::Missing(), Variant::Missing(),
         I2(-1));
    EXPECT_TRUE(w.sheet1.protect_contents);
    EXPECT_TRUE(w.sheet1.protection_mode);
    EXPECT_TRUE(Get(sheet.get(), 0x124).as_bool());
    EXPECT_THROW(Put(w.Cell(1, 1).get(), 0x6, 1.0), ComError);
    Call(sheet.get(), 0x11d);
    EXPECT_NO_THROW(Put(w.Cell(1, 1).get(), 0x6, 1.0));
}

TEST(StandinAutomation, CellTextFollowsTheNumberFormat) {
    const struct {
        double value;
        const wchar_t* format;
        const wchar_t* text;
    } cases[] = {
        {1234.5, L"General", L"1234.5"},  {0.1 + 0.2, L"General", L"0.3"},    {1234.5678, L"0.00", L"1234.57"},
        {1234.5, L"#,##0.00", L"1,234.50"}, {0.25, L"0.0%", L"25.0%"},        {1500, L"##0.00E+0", L"1.50E+3"},
        {12.5, L"$#,##0.00", L"$12.50"},   {3, L"0.", L"3."},                {36526.5, L"dd-mmm-yy", L"01-Jan-00"},
        {0.5, L"hh:mm:ss", L"12:00:00"},   {1e12, L"General", L"1E+12"},     {-2, L"0.00", L"-2.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(excel_standin::DisplayText(CellValue::Number(c.value), c.format), c.text)
            << c.value << " in " << std::string(c.format, c.format + wcslen(c.format));
    }
}

TEST(StandinAutomation, CommandBarControlsAreFoundAddedTaggedAndDeleted) {
    World w;
    Dispatch bars = GetDispatch(w.app.get(), 0x59f);
    Dispatch bar = GetDispatch(bars.get(), platform::IdOfName(bars.get(), L"Item"), L"Worksheet Menu Bar");
    const DISPID find_control = platform::IdOfName(bar.get(), L"FindControl");
    Dispatch file = GetDispatch(bar.get(), find_control, Variant::Missing(), 30002);
    EXPECT_EQ(std::wstring(Get(file.get(), platform::IdOfName(file.get(), L"Caption")).as_bstr().view()), L"&File");
    Variant none = Get(bar.get(), find_control, Variant::Missing(), Variant::Missing(), L"TMZOptions");
    EXPECT_EQ(none.pdispVal, nullptr);

    Dispatch controls = GetDispatch(bar.get(), platform::IdOfName(bar.get(), L"Controls"));
    const long before = Get(controls.get(), 0x76).as_long();
    Dispatch popup = GetDispatch(controls.get(), platform::IdOfName(controls.get(), L"Add"), 10);
    Put(popup.get(), platform::IdOfName(popup.get(), L"Tag"), L"TMZData");
    EXPECT_EQ(Get(popup.get(), platform::IdOfName(popup.get(), L"Index")).as_long(), before + 1);
    Dispatch items = GetDispatch(popup.get(), platform::IdOfName(popup.get(), L"Controls"));
    Dispatch item = GetDispatch(items.get(), platform::IdOfName(items.get(), L"Add"), 1, Variant::Missing(),
                                Variant::Missing(), Variant::Missing(), I2(-1));
    Put(item.get(), platform::IdOfName(item.get(), L"OnAction"), L"QVMenuCallback4");
    auto model = excel_standin::FindControlByTag(*w.excel.Excel().CommandBar(L"Worksheet Menu Bar"), L"TMZData");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->controls.size(), 1u);
    EXPECT_EQ(model->controls[0]->on_action, L"QVMenuCallback4");

    Call(popup.get(), platform::IdOfName(popup.get(), L"Delete"));
    EXPECT_EQ(Get(controls.get(), 0x76).as_long(), before);
    EXPECT_THROW(Get(popup.get(), platform::IdOfName(popup.get(), L"Index")), ComError) << "a deleted control";
}

TEST(StandinAutomation, EveryObjectHandedOutIsReleasedAgain) {
    long live_before = 0;
    {
        World w;
        live_before = excel_standin::LiveObjects();
        {
            Dispatch range = GetDispatch(w.app.get(), 0xc5, L"A1:B2");
            Dispatch font = GetDispatch(range.get(), 0x92);
            Put(font.get(), 0x60, true);
            EXPECT_GT(excel_standin::LiveObjects(), live_before);
        }
        EXPECT_EQ(excel_standin::LiveObjects(), live_before);
        EXPECT_TRUE(w.sheet1.At(2, 2).format.bold);
    }
}
