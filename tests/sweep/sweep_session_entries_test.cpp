// The fault sweep over the entries that work on an open session: one test
// per interface, one row per entry (see fault_sweep.h).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <memory>
#include <string>

#include "callbacks/dispatch_by_name.h"
#include "files/file_helpers.h"
#include "fault_sweep.h"
#include "sweep_outs.h"
#include "hostapi/host_records.h"
#include "hostapi/host_types.h"
#include "platform/dispatch_call.h"
#include "shared/ExcelDispids.h"
#include "standin/excel/workbook_events.h"
#include "standin/host/host_state.h"
#include "support/open_session.h"

using sweep::AtMostOnce;
using sweep::Fails;
using sweep::Handed;
using sweep::Ints;
using sweep::kUntouchedInt;
using sweep::kUntouchedNumber;
using sweep::kUntouchedText;
using sweep::Number;
using sweep::Text;
using sweep::Result;
using sweep::Row;
using sweep::Silent;
using Otherwise = std::map<std::wstring, sweep::Expect>;

namespace {


// A method's value or by-reference out as text: 1.5, "abc", empty.
std::string ValueText(const VARIANT& value) {
    const VARIANT& v = value.vt == (VT_BYREF | VT_VARIANT) ? *value.pvarVal : value;
    if (v.vt == VT_R8) return Number(v.dblVal);
    if (v.vt == VT_BSTR) return "\"" + platform::Bstr(v.bstrVal).ToAnsi() + "\"";
    if (v.vt == VT_EMPTY) return "empty";
    return "vt " + std::to_string(v.vt);
}

// The host's command behind a menu item: it writes a cell through the cells
// table, as a host command run from Excel's menu does, and keeps the entry's result.
struct MenuCommand {
    XLContext* ctx = nullptr;
    int (*set_number)(XLContext*, int, int, double) = nullptr;
    int result = kUntouchedInt;
};
MenuCommand g_menu_command;
void WriteACell(std::int32_t data, std::int32_t) {
    g_menu_command.result = g_menu_command.set_number(g_menu_command.ctx, data, 1, 9.5);
}


class Sweep : public testing_host::OpenSession {
protected:
    void SetUp() override {
        OpenSession::SetUp();
        kept_ = testing_host::Held::Now();
        // The fixture: a number, a text and an empty cell on the first sheet,
        // B2 active.
        Sheet(1).Set(2, 2, excel_standin::CellValue::Number(2.5));
        Sheet(1).Set(3, 2, excel_standin::CellValue::Text(L"abc"));
    }
    void Run(const std::vector<Row>& rows) {
        sweep::FaultSweep::RunTable(Log(), kept_, rows);
    }
    XLContext* ctx() const { return ctx_; }
    template <class F>
    F At(int itf, int slot) const {
        return Entry<F>(itf, slot);
    }
    // Sheet 1 active again, as a run may leave another one active.
    void ActivateFirstSheet() { Book().active_sheet = Book().sheets.front(); }

    testing_host::Held kept_;
};

TEST_F(Sweep, CellValueEntries) {
    using SetNumber = int (*)(XLContext*, int, int, double);
    using PutNumber = void (*)(XLContext*, int, int, double);
    using SetText = int (*)(XLContext*, int, int, const char*);
    using PutString = void (*)(XLContext*, int, int, const char*);
    using AskValue = XL_cell_type (*)(XLContext*, int, int, double*, char**);
    using AskText = XL_cell_type (*)(XLContext*, int, int, char**);
    using AskNumber = XL_cell_type (*)(XLContext*, int, int, double*);
    using AskSheetValue = XL_cell_type (*)(XLContext*, int, int, int, double*, char**);
    using AskActive = int (*)(XLContext*, int*, int*, int*);
    using AskCurrent = void (*)(XLContext*, int*, int*);
    using SetActive = void (*)(XLContext*, int, int, int);
    using TextExtent = int (*)(XLContext*, int, int, int, int*, int*);

    const auto ask_value = [this](int row, int col) {
        double number = kUntouchedNumber;
        char* text = kUntouchedText;
        const auto code = At<AskValue>(7, 8)(ctx(), row, col, &number, &text);
        return Result(code, Number(number) + " " + Text(text), Handed(text));
    };
    const auto ask_sheet_value = [this](int row, int col) {
        double number = kUntouchedNumber;
        char* text = kUntouchedText;
        const auto code = At<AskSheetValue>(7, 14)(ctx(), row, col, 1, &number, &text);
        return Result(code, Number(number) + " " + Text(text), Handed(text));
    };
    const auto ask_text = [this](int row, int col) {
        char* text = kUntouchedText;
        const auto code = At<AskText>(7, 10)(ctx(), row, col, &text);
        return Result(code, Text(text), Handed(text));
    };
    const auto ask_number = [this](int row, int col) {
        double number = kUntouchedNumber;
        const auto code = At<AskNumber>(7, 11)(ctx(), row, col, &number);
        return Result(code, Number(number));
    };

    Run({
        {"XL_set_cell_text"_row, [&] { return Result(At<SetText>(7, 4)(ctx(), 4, 1, "007")); }, sweep::Gives(1), Fails(0)},
        {"XL_set_cell_number"_row, [&] { return Result(At<SetNumber>(7, 5)(ctx(), 4, 1, 1.5)); }, sweep::Gives(1), Fails(0)},
        {"XL_put_cell_string"_row, [&] { At<PutString>(7, 6)(ctx(), 4, 1, "x"); return Result(0); }, sweep::Gives(0), Fails(0)},
        {"XL_put_cell_number"_row, [&] { At<PutNumber>(7, 7)(ctx(), 4, 1, 3.0); return Result(0); }, sweep::Gives(0), Fails(0)},
        {"XL_ask_cell_value (number)"_row, [&] { return ask_value(2, 1); }, sweep::Gives(1, "2.5 null"), Fails(3), "-777 untouched"},
        {"XL_ask_cell_value (text)"_row, [&] { return ask_value(3, 1); }, sweep::Gives(2, "-777 \"abc\""), Fails(3), "-777 untouched"},
        {"XL_ask_cell_text"_row, [&] { return ask_text(2, 1); }, sweep::Gives(2, "\"2.5\""), Fails(3), "untouched"},
        {"XL_ask_cell_number"_row, [&] { return ask_number(2, 1); }, sweep::Gives(1, "2.5"), Fails(3), "-777"},
        {"XL_ask_sheet_cell_value"_row, [&] { return ask_sheet_value(2, 1); }, sweep::Gives(1, "2.5 \"2.5\""), Fails(3), "-777 untouched"},
        {"XL_ask_active_cell"_row,
         [&] {
             int sheet = kUntouchedInt, row = kUntouchedInt, col = kUntouchedInt;
             const int code = At<AskActive>(7, 2)(ctx(), &sheet, &row, &col);
             return Result(code, Ints({sheet, row, col}));
         }, sweep::Gives(1, "1 1 0"),
         Fails(0), "-7 -7 -7",
         // Sheet, row and column are written as they are read; a failure keeps what was written.
         {{L"Workbook.Windows#1", Fails(0, "1 -7 -7")},
          {L"Window.ActiveCell#1", Fails(0, "1 -7 -7")},
          {L"Range.Row", Fails(0, "1 -7 -7")},
          {L"Window.ActiveCell#2", Fails(0, "1 1 -7")},
          {L"Workbook.Windows#2", Fails(0, "1 1 -7")},
          {L"Range.Column", Fails(0, "1 1 -7")}}},
        {"XL_ask_current_cell"_row,
         [&] {
             int row = kUntouchedInt, col = kUntouchedInt;
             At<AskCurrent>(7, 13)(ctx(), &row, &col);
             return Result(0, Ints({row, col}));
         }, sweep::Gives(0, "1 0"),
         Fails(0), "-7 -7",
         {{L"Window.ActiveCell#2", Fails(0, "1 -7")},
          {L"Workbook.Windows#2", Fails(0, "1 -7")},
          {L"Range.Column", Fails(0, "1 -7")}}},
        {"XL_set_active_cell"_row, [&] { At<SetActive>(7, 12)(ctx(), 3, 2, 1); return Result(0); }, sweep::Gives(0), Fails(0)},
        {"XL_ask_cell_text_extent"_row,
         [&] {
             int width = kUntouchedInt, height = kUntouchedInt;
             const int code = At<TextExtent>(7, 19)(ctx(), 3, 1, 1, &width, &height);
             return Result(code, code == 1 ? "measured" : Ints({width, height}));
         }, sweep::Gives(1, "measured"),
         Fails(0), "-7 -7"},
    });
}

TEST_F(Sweep, DisplayAndAddressEntries) {
    using SetText = void (*)(XLContext*, const char*);
    using Iconify = void (*)(XLContext*, char);
    using UserLock = void (*)(XLContext*, char);
    using Show = void (*)(XLContext*);
    using Evaluate = int (*)(XLContext*, const char*, int, double*, char*);
    using AreaAddress = char* (*)(XLContext*, const SPRD_area_t*);
    using SheetAreaAddress = char* (*)(XLContext*, const SPRD_area_t*, int);
    using RangeExtent = int (*)(XLContext*, const char*, SPRD_area_t*);
    using CellPosition = int (*)(XLContext*, const char*, int*, int*);
    using ColumnLetters = char* (*)(XLContext*, int);
    using ColumnIndex = int (*)(XLContext*, const char*);

    const SPRD_area_t area{2, 3, 1, 2, 0};
    const auto address = [](char* text) { return Result(text != nullptr, text ? text : "null", Handed(text)); };

    Run({
        // The OLE verbs' and host names' results are not looked at.
        {"XL_set_title"_row, [&] { At<SetText>(1, 0)(ctx(), "Part 1"); return Result(0); }, sweep::Gives(0), Fails(0), "",
         Otherwise{{L"IOleObject.SetHostNames", Silent(0)}}},
        {"XL_set_status"_row, [&] { At<SetText>(1, 1)(ctx(), "Working"); return Result(0); }, sweep::Gives(0), Fails(0)},
        {"XL_iconify"_row, [&] { At<Iconify>(1, 5)(ctx(), 1); return Result(0); }, sweep::Gives(0), Fails(0)},
        {"XL_show_spreadsheet"_row, [&] { At<Show>(1, 8)(ctx()); return Result(0); }, sweep::Gives(0), Fails(0), "",
         Otherwise{{L"IOleObject.DoVerb", Silent(0)}}},
        {"XL_set_user_lock"_row, [&] { At<UserLock>(1, 10)(ctx(), 1); return Result(0); }, sweep::Gives(0), Fails(0)},
        {"XL_evaluate"_row,
         [&] {
             double value = kUntouchedNumber;
             char text[64] = "untouched";
             const int code = At<Evaluate>(1, 12)(ctx(), "1+2", 0, &value, text);
             return Result(code, Number(value) + " " + text);
         }, sweep::Gives(1, "3 "),
         // Silent: the host gets the kind of result reached so far.
         Silent(3), "-777 untouched"},
        // The stubs, the bell, and the end of a loop that does not run: no Excel call.
        {"XL_disp_stub2"_row, [&] { At<void (*)()>(1, 2)(); return Result(0); }, sweep::Gives(0), Silent(0), "", {}, {},
         {}, false},
        {"XL_disp_stub3"_row, [&] { At<void (*)()>(1, 3)(); return Result(0); }, sweep::Gives(0), Silent(0), "", {}, {},
         {}, false},
        {"XL_disp_stub4"_row, [&] { return Result(At<int (*)()>(1, 4)()); }, sweep::Gives(0), Silent(0), "", {}, {}, {},
         false},
        {"XLExitLoop"_row, [&] { At<void (*)()>(1, 9)(); return Result(0); }, sweep::Gives(0), Silent(0), "", {}, {}, {},
         false},
        {"XL_ring_bell"_row, [&] { At<void (*)()>(1, 11)(); return Result(0); }, sweep::Gives(0), Silent(0), "", {}, {},
         {}, false},
        {"XL_disp_stub19"_row, [&] { return Result(At<int (*)()>(1, 19)()); }, sweep::Gives(1), Silent(1), "", {}, {}, {},
         false},
        {"XL_disp_stub20"_row, [&] { return Result(At<int (*)()>(1, 20)()); }, sweep::Gives(1), Silent(1), "", {}, {}, {},
         false},
        {"XL_disp_stub21"_row, [&] { At<void (*)()>(1, 21)(); return Result(0); }, sweep::Gives(0), Silent(0), "", {}, {},
         {}, false},
        {"XL_disp_stub22"_row, [&] { return Result(At<int (*)()>(1, 22)()); }, sweep::Gives(1), Silent(1), "", {}, {}, {},
         false},
        {"XL_ask_column_letters"_row, [&] { return address(At<ColumnLetters>(1, 13)(ctx(), 27)); }, sweep::Gives(1, "AB"), Fails(0, "null")},
        {"XL_ask_column_index"_row, [&] { return Result(At<ColumnIndex>(1, 14)(ctx(), "AB")); }, sweep::Gives(27), Fails(0)},
        {"XL_ask_area_address"_row, [&] { return address(At<AreaAddress>(1, 15)(ctx(), &area)); }, sweep::Gives(1, "B2:C3"), Fails(0, "null")},
        {"XL_ask_sheet_area_address"_row, [&] { return address(At<SheetAreaAddress>(1, 16)(ctx(), &area, 2)); }, sweep::Gives(1, "'Sheet2'!B2:C3"),
         Fails(0, "null"), "",
         // Going back to the sheet that was active: the address is the host's already.
         Otherwise{{L"Worksheet.Activate#4", Fails(1, "'Sheet2'!B2:C3")}},
         [&] { ActivateFirstSheet(); }},
        {"XL_ask_range_extent"_row,
         [&] {
             SPRD_area_t out{7, 7, 7, 7, 7};
             const int code = At<RangeExtent>(1, 17)(ctx(), "B2:C3", &out);
             return Result(code, std::to_string(out.row1) + " " + std::to_string(out.row2) + " " +
                                     std::to_string(out.col1) + " " + std::to_string(out.col2));
         }, sweep::Gives(1, "2 3 1 2"),
         Fails(0), "7 7 7 7"},
        {"XL_ask_cell_position"_row,
         [&] {
             int row = kUntouchedInt, col = kUntouchedInt;
             const int code = At<CellPosition>(1, 18)(ctx(), "C4", &row, &col);
             return Result(code, std::to_string(row) + " " + std::to_string(col));
         }, sweep::Gives(1, "4 2"),
         Fails(0), "-7 -7", Otherwise{{L"Range.Column", Fails(0, "4 -7")}}},
    });
}

// The methods of the DLL's COM objects that Excel calls: the workbook event
// sink (fired as Excel fires it), the client site (the user saving the
// workbook), the menu-event object (a click on a host menu item) and the
// worksheet-function object (called by the add-in). What such a method
// returns after a failure is the implementer's; it must report at most once
// and leave the process alive.
TEST_F(Sweep, ComObjectMethods) {
    using excel_standin::FireActivate;
    using excel_standin::FireBeforeClose;
    using excel_standin::FireDeactivate;
    auto& host = hoststub::State();
    host.components = {{"bolt", 2}, {"nut", 3}};
    host.attributes = {{"MATERIAL", "steel"}};
    host.name_entries = {{"p1", "point", "", ""}};
    host.curve_points = {std::array<double, 13>{0.5}};
    host.mass_properties[0] = 4.0;

    // A method of the worksheet-function object that the add-in holds.
    const auto function = [this](const wchar_t* name, auto... args) {
        IDispatch* functions = World().excel.Addin().function_interface.get();
        if (!functions) return Result(-1);
        try {
            platform::Call(functions, platform::IdOfName(functions, name), args...);
            return Result(1);
        } catch (const platform::ComError& error) {
            return Result(error.Error());
        }
    };
    const auto hr = [](HRESULT result) { return Result(SUCCEEDED(result) ? 0 : 1); };
    // A method called by name as the add-in's VBA calls it: 1 or its failure,
    // and its value and by-reference outs as text.
    const auto by_name = [this](const wchar_t* name, std::vector<VARIANT> args, std::vector<const VARIANT*> outs = {}) {
        IDispatch* functions = World().excel.Addin().function_interface.get();
        if (!functions) return Result(-1);
        const auto called = testing_host::CallByName(functions, name, std::move(args));
        EXPECT_EQ(called.method_hr, S_OK) << platform::WideToAnsi(name);
        std::string text = ValueText(called.value);
        for (const VARIANT* out : outs) text += " " + ValueText(*out);
        return Result(called.method_hr == S_OK ? 1 : called.method_hr, text);
    };
    using testing_host::ByRef;
    using testing_host::Int;
    using testing_host::R8;
    using testing_host::Str;
    const platform::Bstr p1(L"p1");
    host.point = {1.0, 2.0, 3.0};
    host.expression_type = "Number";
    host.expression_number = 2.5;
    host.arc_length = 7.5;
    host.attribute_text = "steel";
    host.geometric_value = 4.25;
    platform::Variant x, y, z;

    // A host menu item whose command writes a cell; the click reaches the
    // menu-event object the add-in holds, as the item's macro calls it.
    using AddMenu = int (*)(XLContext*, const char*);
    using AddMenuItem = int (*)(XLContext*, int, const char*, XL_menu_callback_t, int, int, int);
    g_menu_command = {ctx(), At<int (*)(XLContext*, int, int, double)>(7, 5), kUntouchedInt};
    const int menu = At<AddMenu>(2, 3)(ctx(), "Part");
    ASSERT_GT(menu, 0);
    ASSERT_EQ(At<AddMenuItem>(2, 12)(ctx(), menu, "Write", WriteACell, 4, 6, 0), 1);
    std::wstring macro;
    for (const auto& popup : World().excel.Excel().CommandBar(L"Worksheet Menu Bar")->controls)
        for (const auto& item : popup->controls)
            if (item->caption == L"Write") macro = item->on_action;
    ASSERT_EQ(macro.rfind(L"QVMenuCallback", 0), 0u) << platform::WideToAnsi(macro);
    const long slot = std::stol(macro.substr(std::wcslen(L"QVMenuCallback")));
    const auto click = [&] {
        IDispatch* menu_event = World().excel.Addin().event_sink.get();
        if (!menu_event) return Result(-1);
        g_menu_command.result = kUntouchedInt;
        const auto called = testing_host::CallByName(menu_event, L"ButtonClicked", {testing_host::I4(slot)});
        return Result(called.method_hr == S_OK ? 1 : called.method_hr, std::to_string(g_menu_command.result));
    };

    // The worksheet-function object is the add-in's while the workbook is
    // active: each run of its methods starts after an activation.
    const auto activate = [&] { FireActivate(Book()); };
    // A save whose SaveCompleted failed leaves the object waiting for one.
    const auto save_completed = [&] {
        platform::ComPtr<IPersistStorage> storage;
        if (SUCCEEDED(ctx()->workbook->QueryInterface(IID_IPersistStorage, storage.put_void())))
            storage->SaveCompleted(nullptr);
    };
    Run({
        {"WorkbookEvents.Activate"_row, [&] { return hr(FireActivate(Book())); }, sweep::Gives(0), AtMostOnce(sweep::kAnyResult)},
        {"WorkbookEvents.Deactivate"_row, [&] { return hr(FireDeactivate(Book())); }, sweep::Gives(0), AtMostOnce(sweep::kAnyResult)},
        {"WorkbookEvents.BeforeClose"_row,
         [&] {
             const auto outcome = FireBeforeClose(Book());
             return Result(SUCCEEDED(outcome.hr) ? 0 : 1, outcome.cancel ? "cancel" : "");
         }, sweep::Gives(0),
         AtMostOnce(sweep::kAnyResult), "", {}, {}, {}, false},
        {"IOleClientSite.SaveObject"_row, [&] { return hr(excel_standin::UserSavesObject(Book())); }, sweep::Gives(0),
         AtMostOnce(sweep::kAnyResult), "", {}, save_completed},
        // The click's failure is the command's: its entry reports it, the
        // click itself succeeds.
        {"IXLMenuEvent.ButtonClicked"_row, click, sweep::Gives(1, "1"), Fails(1, "0")},
        {"IXLQVFunctions.GetPoint"_row,
         [&] { return by_name(L"GetPoint", {Str(p1), ByRef(&x), ByRef(&y), ByRef(&z)}, {&x, &y, &z}); }, sweep::Gives(1, "empty 1 2 3"), Silent(1), "",
         {}, activate, {}, false},
        {"IXLQVFunctions.GetExpressionValue"_row, [&] { return by_name(L"GetExpressionValue", {Str(p1)}); }, sweep::Gives(1, "2.5"), Silent(1), "",
         {}, activate, {}, false},
        {"IXLQVFunctions.GetArcLength"_row, [&] { return by_name(L"GetArcLength", {Str(p1), R8(0), R8(1), Int(1)}); }, sweep::Gives(1, "7.5"),
         Silent(1), "", {}, activate, {}, false},
        {"IXLQVFunctions.GetAttribute"_row, [&] { return by_name(L"GetAttribute", {Str(p1), Str(p1), Int(3)}); }, sweep::Gives(1, "\"steel\""), Silent(1),
         "", {}, activate, {}, false},
        {"IXLQVFunctions.EvaluateGeometricExpression"_row,
         [&] { return by_name(L"EvaluateGeometricExpression", {Str(p1), Int(1)}); }, sweep::Gives(1, "4.25"), Silent(1), "", {}, activate, {}, false},
        {"IXLQVFunctions.GetPartUnits"_row, [&] { return function(L"GetPartUnits"); }, sweep::Gives(1), Silent(1), "", {}, activate, {}, false},
        {"IXLQVFunctions.GetExpression"_row, [&] { return function(L"GetExpression", L"p1"); }, sweep::Gives(1), Silent(1), "", {}, activate, {},
         false},
        {"IXLQVFunctions.GetComponents"_row, [&] { return function(L"GetComponents", 0L, 1L); }, sweep::Gives(1), Silent(1), "", {}, activate, {},
         false},
        {"IXLQVFunctions.GetAllAttributes"_row, [&] { return function(L"GetAllAttributes", L"p1"); }, sweep::Gives(1), Silent(1), "", {}, activate,
         {}, false},
        {"IXLQVFunctions.GetNames"_row, [&] { return function(L"GetNames"); }, sweep::Gives(1), Silent(1), "", {}, activate, {}, false},
        {"IXLQVFunctions.EvaluateCurve"_row, [&] { return function(L"EvaluateCurve", L"c1", 0L, 0.0, 1.0, 1L); }, sweep::Gives(1), Silent(1),
         "", {}, activate, {}, false},
        {"IXLQVFunctions.EvaluateSurface"_row,
         [&] { return function(L"EvaluateSurface", L"s1", 0L, 0.0, 1.0, 2L, 0.0, 1.0, 2L); }, sweep::Gives(1), Silent(1), "", {}, activate, {},
         false},
        {"IXLQVFunctions.GetMassProperties"_row, [&] { return function(L"GetMassProperties", L"b1", 0L, 1L); }, sweep::Gives(1), Silent(1),
         "", {}, activate, {}, false},
    });
}


// The workbook events the sink only traces, fired as Excel fires them, with
// objects, by-reference flags and flags as their arguments; and an event the
// sink does not know. Each is answered S_OK, makes no Excel call, leaves the
// flags it is handed as they were and keeps no reference on its arguments.
// Fired with one argument too many, a known event is refused with
// DISP_E_BADPARAMCOUNT; with a number where its first argument goes, with
// DISP_E_TYPEMISMATCH (the objects unpacked before are let go).
TEST_F(Sweep, TracedWorkbookEvents) {
    namespace event = excel_standin::workbook_event;
    // format: one character per argument as the sink reads them (d object,
    // b by-reference flag, B flag), and n for a number in their place.
    const auto fire = [this](DISPID id, const char* format) {
        platform::Dispatch sheet;
        {
            excel_standin::CallLog::QuietScope quiet(Log());
            sheet = platform::GetDispatch(ctx()->workbook.get(), xl::kActiveSheet);
        }
        VARIANT_BOOL cancel = VARIANT_FALSE;
        std::vector<VARIANT> args;
        for (const char* c = format; *c; ++c) {
            VARIANT arg;
            VariantInit(&arg);
            if (*c == 'd') {
                arg.vt = VT_DISPATCH;
                arg.pdispVal = sheet.get();
            } else if (*c == 'b') {
                arg.vt = VT_BYREF | VT_BOOL;
                arg.pboolVal = &cancel;
            } else if (*c == 'n') {
                arg.vt = VT_I4;
                arg.lVal = 1;
            } else {
                arg.vt = VT_BOOL;
                arg.boolVal = VARIANT_TRUE;
            }
            args.push_back(arg);
        }
        const HRESULT hr = excel_standin::FireWorkbookEvent(Book(), id, args);
        return Result(hr, cancel ? "cancel" : "");
    };
    struct Traced {
        const char* event;
        DISPID id;
        const char* format;
    };
    const Traced traced[] = {
        {"WorkbookEvents.Open", event::kOpen, ""},
        {"WorkbookEvents.BeforeSave", event::kBeforeSave, "Bb"},
        {"WorkbookEvents.BeforePrint", event::kBeforePrint, "b"},
        {"WorkbookEvents.NewSheet", event::kNewSheet, "d"},
        {"WorkbookEvents.AddinInstall", event::kAddinInstall, ""},
        {"WorkbookEvents.AddinUninstall", event::kAddinUninstall, ""},
        {"WorkbookEvents.WindowResize", event::kWindowResize, "d"},
        {"WorkbookEvents.WindowActivate", event::kWindowActivate, "d"},
        {"WorkbookEvents.WindowDeactivate", event::kWindowDeactivate, "d"},
        {"WorkbookEvents.SheetSelectionChange", event::kSheetSelectionChange, "dd"},
        {"WorkbookEvents.SheetBeforeDoubleClick", event::kSheetBeforeDoubleClick, "ddb"},
        {"WorkbookEvents.SheetBeforeRightClick", event::kSheetBeforeRightClick, "ddb"},
        {"WorkbookEvents.SheetActivate", event::kSheetActivate, "d"},
        {"WorkbookEvents.SheetDeactivate", event::kSheetDeactivate, "d"},
        {"WorkbookEvents.SheetCalculate", event::kSheetCalculate, "d"},
        {"WorkbookEvents.SheetChange", event::kSheetChange, "dd"},
        {"WorkbookEvents (unknown event)", 0x7777, "dd"},
    };
    std::vector<Row> rows;
    std::deque<std::string> names;
    std::deque<std::string> formats;
    for (const Traced& t : traced) {
        rows.push_back({sweep::RowName::Unlisted(t.event), [fire, t] { return fire(t.id, t.format); }, sweep::Gives(S_OK), Silent(S_OK), "", {},
                        {}, {}, false});
        if (t.id == 0x7777) continue;  // an unknown event is not unpacked
        const char* more = formats.emplace_back(std::string(t.format) + "n").c_str();
        rows.push_back({sweep::RowName::Unlisted(names.emplace_back(std::string(t.event) + " (one argument too many)").c_str()),
                        [fire, t, more] { return fire(t.id, more); }, sweep::Gives(DISP_E_BADPARAMCOUNT),
                        Silent(DISP_E_BADPARAMCOUNT), "", {}, {}, {}, false});
        if (!*t.format) continue;
        const char* wrong = formats.emplace_back("n" + std::string(t.format + 1)).c_str();
        rows.push_back({sweep::RowName::Unlisted(names.emplace_back(std::string(t.event) + " (a number for its first argument)").c_str()),
                        [fire, t, wrong] { return fire(t.id, wrong); }, sweep::Gives(DISP_E_TYPEMISMATCH),
                        Silent(DISP_E_TYPEMISMATCH), "", {}, {}, {}, false});
    }
    Run(rows);
}

// Interface 0's workbook files: importing a file in place of the worksheets,
// merging one into them (one more worksheet than the session has, so that
// one is added) and exporting the workbook. Every run starts from the same
// three worksheets, the second one active, no other workbook open, alerts on.
// Whatever fails, the alerts are put back, except when putting them back is
// what fails.
TEST_F(Sweep, WorkbookFileEntries) {
    using ImportWorkbook = int (*)(XLContext*, const char*);
    using MergeWorkbook = int (*)(XLContext*, int, const char*, int, int);
    using Export = int (*)(XLContext*, int, const char*);
    auto& excel = World().excel.Excel();
    while (Book().sheets.size() < 3) Book().AddWorksheet(L"Sheet" + std::to_wstring(Book().sheets.size() + 1));
    std::vector<excel_standin::SheetModel> sheets;
    for (const auto& sheet : Book().sheets) sheets.push_back(*sheet);
    const std::wstring book_name = Book().name, book_path = Book().path;

    auto source = files_test::Workbook({L"Alpha", L"Beta", L"Gamma", L"Delta"});
    for (int i = 0; i < 4; ++i) source->sheets[i]->Set(1, 1, excel_standin::CellValue::Number(7 + i));
    const std::string source_path = World().PartPath("source.xls");
    ASSERT_TRUE(files_test::WriteWorkbookFile(source_path, *source));
    const std::string export_path = World().PartPath("export.csv");

    const auto prepare = [&] {
        Book().sheets.clear();
        for (const auto& sheet : sheets) Book().sheets.push_back(std::make_shared<excel_standin::SheetModel>(sheet));
        Book().active_sheet = Book().sheets[1];
        Book().name = book_name;
        Book().path = book_path;
        std::erase_if(excel.workbooks, [&](const auto& book) { return book.get() != &Book(); });
        excel.display_alerts = true;
        DeleteFileA(export_path.c_str());
    };
    const auto alerts = [&] { return std::string(excel.display_alerts ? "alerts on" : "alerts off"); };
    const auto names = [&] {
        std::string text;
        for (const auto& sheet : Book().sheets) text += platform::WideToAnsi(sheet->name) + " ";
        return text;
    };
    const auto cell = [&](int sheet, int row, int col) {
        const auto value = Book().sheets.at(sheet - 1)->ValueAt(row, col);
        return value.kind == excel_standin::CellValue::Kind::Number ? Number(value.number) : std::string("?");
    };
    // A refused restore of the alerts (the third DisplayAlerts call) is tried
    // once more as the entry ends, so the alerts come back on every path.
    // An Add that gives Nothing added no worksheet: the worksheet then
    // missing is what fails (not the Nothing, which the merge does not use).
    const Otherwise merge = {{L"Worksheets.Add=Nothing", sweep::AtMostOnce(0, "alerts on")}};
    // An import checks what could stop it and brings the file's worksheets
    // in before the first of the session's goes: whatever fails up to that
    // first delete leaves the session's worksheets as they were (what came
    // in goes again). After it, the session's own go one by one, each taken
    // as the worksheet behind the incoming four. The file closed by itself
    // once its worksheets had moved out; looking for it among the open
    // workbooks is all that is left, and a failure there changes nothing.
    std::string own;
    for (const auto& sheet : sheets) own += platform::WideToAnsi(sheet.name) + " ";
    const std::string incoming = "Alpha Beta Gamma Delta ";
    std::deque<std::string> texts;
    const auto alerts_on = [&](const std::string& listed) { return texts.emplace_back(listed + "alerts on").c_str(); };
    Otherwise import;
    // Worksheets.Item: the four incoming, the session's own names, the four
    // incoming again for their names, then one per delete.
    const std::size_t before_deletes = 4 + sheets.size() + 4;
    for (std::size_t k = 2; k <= sheets.size(); ++k) {
        std::string left = incoming;
        for (std::size_t i = k - 1; i < sheets.size(); ++i) left += platform::WideToAnsi(sheets[i].name) + " ";
        import[L"Worksheets.Item#" + std::to_wstring(before_deletes + k)] = Fails(0, alerts_on(left));
        import[L"Worksheet.Delete#" + std::to_wstring(k)] = Fails(0, alerts_on(left));
    }
    for (const wchar_t* looking : {L"Application.Workbooks#2", L"Workbooks.Count#2", L"Workbooks.Item#2"})
        import[looking] = Silent(1, alerts_on(incoming));
    import[L"Application.DisplayAlerts#3"] = Fails(0, alerts_on(incoming));

    Run({
        {"XL_import_workbook"_row,
         [&] {
             const int code = At<ImportWorkbook>(0, 8)(ctx(), source_path.c_str());
             return Result(code, names() + alerts());
         },
         sweep::Gives(1, "Alpha Beta Gamma Delta alerts on"), Fails(0, alerts_on(own)), "", import, prepare},
        {"XL_merge_workbook"_row,
         [&] {
             const int code = At<MergeWorkbook>(0, 10)(ctx(), 4, source_path.c_str(), 2, 1);
             return Result(code, (code == 1 ? cell(1, 2, 2) + " " + cell(4, 2, 2) + " " +
                                                  platform::WideToAnsi(Book().active_sheet->name) + " "
                                            : std::string()) +
                                     alerts());
         },
         sweep::Gives(1, "7 10 Sheet2 alerts on"), Fails(0, "alerts on"), "", merge, prepare},
#ifdef SHEETLNK_LEGACY
        // The legacy build's export is a stub.
        {"XL_export"_row, [&] { return Result(At<Export>(0, 11)(ctx(), 5, export_path.c_str()), alerts()); },
         sweep::Gives(0, "alerts on"), Silent(0), "", {}, prepare, {}, false},
#else
        {"XL_export"_row,
         [&] {
             const int code = At<Export>(0, 11)(ctx(), 5, export_path.c_str());
             return Result(code, (code == 1 ? platform::WideToAnsi(Book().name) + " " : std::string()) + alerts());
         },
         sweep::Gives(1, "export.csv alerts on"), Fails(0, "alerts on"), "", {}, prepare},
#endif
    });
}

// Interface 1, slot 7: the modal loop, its window set-up, the loop callback
// the host calls while it runs, and the end of the loop with an answer that
// keeps the part as it was. A failing set-up is reported and runs no loop;
// failures while sizing the window and the callback's verb are ignored.
TEST_F(Sweep, SpreadsheetLoop) {
    using Loop = void (*)(XLContext*);
    using NoArguments = void (*)();
    static std::vector<int> exits;
    exits.clear();
    auto& host = hoststub::State();
    host.exit_callback = [](int, int response) { exits.push_back(response); };
    host.confirmation_responses[port_] = 2;
    host.loop_body = [this](EVT_loop_attributes_s& attributes) {
        attributes.callback(attributes.callback_arg);
        Entry<NoArguments>(1, 9)();
    };
    const auto loop = [&] {
        exits.clear();
        At<Loop>(1, 7)(ctx());
        std::string outs = std::to_string(host.CountOf("EVT_loop_enter")) + " loop";
        for (int response : exits) outs += ", exit " + std::to_string(response);
        host.calls.clear();
        return Result(0, outs);
    };
#ifdef SHEETLNK_LEGACY
    // One catch frame for the whole entry: a sizing failure ends it too.
    const Otherwise sizing = {};
#else
    const sweep::Expect ignored = Silent(0, "1 loop, exit 2");
    const Otherwise sizing = {{L"Application.Height", ignored}, {L"Application.Width", ignored},
                              {L"Application.ActiveWindow", ignored}, {L"Window.Width", ignored},
                              {L"Window.Height", ignored}};
#endif
    Otherwise otherwise = sizing;
    // The verbs' results are not looked at.
    otherwise[L"IOleObject.DoVerb"] = Silent(0, "1 loop, exit 2");
    Run({
        {"RunSpreadSheetLoop"_row, loop, sweep::Gives(0, "1 loop, exit 2"), Fails(0, "0 loop"), "", otherwise},
    });
}

}  // namespace
