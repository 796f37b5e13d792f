// The add-in as the stand-in plays it: the hand-over macros keep and let go
// of the objects given, IMPORT_XS reads an XS file, unknown macros raise, and a
// click on a control reaches ButtonClicked by name.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/dispatch_call.h"
#include "standin/excel/excel_standin.h"
#include "recording_dispatch.h"

using excel_standin::Server;
using platform::Call;
using platform::ComError;
using platform::Dispatch;
using platform::Variant;

namespace {

// Application.Run with the macro name and 30 further arguments, as the DLL passes them.
void RunMacro(IDispatch* app, const wchar_t* macro, const Variant& first) {
    VARIANT args[31];
    Variant name(macro);
    args[0] = name;
    args[1] = first;
    const Variant missing = Variant::Missing();
    for (int i = 2; i < 31; ++i) args[i] = missing;
    platform::Invoke(app, 0x103, DISPATCH_METHOD, args, 31);
}

}  // namespace

TEST(StandinAddin, HandOverMacrosKeepTheObjectAndLetItGoOnNull) {
    Server excel;
    Dispatch app = excel.Application();
    excel_test::RecordingDispatch functions;
    const struct {
        const wchar_t* macro;
        platform::ComPtr<IDispatch> excel_standin::AddinState::*kept;
    } cases[] = {{L"QVSetFunctionInterface", &excel_standin::AddinState::function_interface},
                 {L"QVSetEventSink", &excel_standin::AddinState::event_sink}};
    for (const auto& c : cases) {
        RunMacro(app.get(), c.macro, Variant(static_cast<IDispatch*>(&functions)));
        EXPECT_EQ((excel.Addin().*c.kept).get(), &functions);
        EXPECT_EQ(functions.refs(), 1u) << "the add-in keeps one reference";
        RunMacro(app.get(), c.macro, Variant(static_cast<IDispatch*>(nullptr)));
        EXPECT_EQ((excel.Addin().*c.kept).get(), nullptr);
        EXPECT_EQ(functions.refs(), 0u);
    }
    EXPECT_EQ(excel.Addin().function_interface_sets, 2);
    EXPECT_EQ(excel.Addin().event_sink_sets, 2);
}

// IMPORT_XS reads the host's XS test file into the active workbook, and
// fails as the add-in would on a file that is missing or of another kind.
TEST(StandinAddin, ImportXsReadsTheXsFileIntoTheActiveWorkbook) {
    Server excel;
    Dispatch app = excel.Application();
    Dispatch book = platform::GetDispatch(platform::GetDispatch(app.get(), 0x23c).get(), 0xb5, Variant::Missing());
    wchar_t folder[MAX_PATH], xs[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"xst", 0, xs);
    const auto write = [&](const char* text) {
        FILE* file = _wfopen(xs, L"wb");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    };
    write("XS\r\n1\t2\t4.5\r\n3\t1\tword\r\n2\t2\t=B1*2\r\n");
    RunMacro(app.get(), L"IMPORT_XS", Variant(xs));
    EXPECT_EQ(excel.Addin().import_xs_paths, std::vector<std::wstring>{xs});
    auto model = excel_standin::BookOf(book.get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->sheets[0]->ValueAt(1, 2), excel_standin::CellValue::Number(4.5));
    EXPECT_EQ(model->sheets[0]->ValueAt(3, 1), excel_standin::CellValue::Text(L"word"));
    EXPECT_EQ(model->sheets[0]->At(2, 2).formula, L"=B1*2");

    write("not an XS file");
    EXPECT_THROW(RunMacro(app.get(), L"IMPORT_XS", Variant(xs)), ComError);
    DeleteFileW(xs);
    try {
        RunMacro(app.get(), L"IMPORT_XS", Variant(xs));
        FAIL() << "a missing file";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Error(), static_cast<HRESULT>(0x800A0035));
    }
}

TEST(StandinAddin, UnknownMacrosAndAnUnloadedAddinRaiseLikeExcel) {
    Server excel;
    Dispatch app = excel.Application();
    EXPECT_THROW(RunMacro(app.get(), L"QVNoSuchMacro", Variant::Missing()), ComError);
    excel.Excel().addin_macros_available = false;
    try {
        RunMacro(app.get(), L"QVSetEventSink", Variant::Missing());
        FAIL() << "an unloaded add-in has no macros";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Error(), static_cast<HRESULT>(0x800A03EC));
        EXPECT_EQ(error.Description(), L"The macro 'QVSetEventSink' cannot be found.");
    }
    // Reinstalling the add-in loads it again.
    excel.Excel().addins.push_back({L"qv.xla", L"C:\\host\\qv.xla", true});
    Dispatch addin = platform::GetDispatch(app.get(), 0x225, 1);
    platform::Put(addin.get(), 0x226, false);
    platform::Put(addin.get(), 0x226, true);
    EXPECT_NO_THROW(RunMacro(app.get(), L"QVSetEventSink", Variant::Missing()));
}

TEST(StandinAddin, AClickRunsTheMenuMacroWhichCallsButtonClickedByName) {
    Server excel;
    Dispatch app = excel.Application();
    excel_test::RecordingDispatch menu_event;
    RunMacro(app.get(), L"QVSetEventSink", Variant(static_cast<IDispatch*>(&menu_event)));

    auto control = std::make_shared<excel_standin::ControlModel>();
    control->on_action = L"QVMenuCallback17";
    excel.Excel().CommandBar(L"Worksheet Menu Bar")->controls.push_back(control);
    EXPECT_EQ(excel_standin::ClickControl(excel.Excel(), *control), S_OK);

    EXPECT_EQ(menu_event.names_asked, std::vector<std::wstring>{L"ButtonClicked"});
    ASSERT_EQ(menu_event.invokes.size(), 1u);
    EXPECT_EQ(menu_event.invokes[0].id, 1);
    EXPECT_EQ(menu_event.invokes[0].flags, DISPATCH_METHOD);
    EXPECT_EQ(menu_event.invokes[0].types, std::vector<VARTYPE>{VT_I4});
    EXPECT_EQ(menu_event.invokes[0].longs, std::vector<long>{17});

    // Application.Run of a menu macro does the same; a failing ButtonClicked fails the run.
    menu_event.answer = E_FAIL;
    EXPECT_THROW(RunMacro(app.get(), L"QVMenuCallback3", Variant::Missing()), ComError);
    EXPECT_EQ(menu_event.invokes.back().longs, std::vector<long>{3});
    excel.Addin().event_sink = nullptr;
}
