// Starting a session through interface 0, slot 1, against the stand-in Excel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/XLContext.h"
#include "support/leak_accounting.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

using testing_host::SessionWorld;

namespace {

using SaveToPart = int (*)(XLContext*);

// Working copies ("qvx*.tmp") now in the temporary folder.
int WorkingCopies() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((std::wstring(temp) + L"qvx*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (FindNextFileW(search, &found));
    FindClose(search);
    return n;
}

std::wstring RunOf(const wchar_t* macro) {
    std::wstring line = std::wstring(L"Application.Run call(VT_BSTR \"") + macro + L"\", VT_DISPATCH object";
    for (int i = 0; i < 29; ++i) line += L", missing";
    return line + L")";
}

// Makes a part file holding one workbook with A1 = 42, through a session.
void MakePart(SessionWorld& world, const std::string& path) {
    const int port = world.Start(path, true);
    ASSERT_GT(port, 0);
    auto book = excel_standin::BookOf(world.Context(port)->workbook.get());
    book->sheets[0]->Set(1, 1, excel_standin::CellValue::Number(42));
    ASSERT_EQ(world.dll.Entry<SaveToPart>(0, 9)(world.Context(port)), 0);
    world.Close(port);
}

}  // namespace

TEST(SessionStart, ANewPartIsCreatedEmbeddedRunAndHandedToTheAddin) {
    SessionWorld world;
    const int working_copies = WorkingCopies();
    const std::string part = world.PartPath("new.prt");
    const int port = world.Start(part, true);
    ASSERT_GT(port, 0) << hoststub::State().log;
    const std::vector<std::wstring> expected = {
        L"IClassFactory.CreateInstance ole(VT_BSTR \"Excel.Sheet\")",
        L"IPersistStorage.InitNew ole(VT_UNKNOWN object)",
        L"IOleObject.SetClientSite ole(VT_UNKNOWN object)",
        L"IOleObject.Advise ole(VT_UNKNOWN object)",
        L"IRunnableObject.Run ole()",
        L"IConnectionPoint.Advise ole()",
        L"Workbook.Application get()",
        RunOf(L"QVSetEventSink"),
        L"Workbook.Application get()",
        RunOf(L"QVSetFunctionInterface"),
#ifndef SHEETLNK_LEGACY
        L"IOleObject.DoVerb ole(VT_I4 -2, VT_UNKNOWN object, VT_I4 0, VT_UNKNOWN null, VT_UNKNOWN null)",
#endif
        L"Workbook.Application get()",
        L"Workbook.Worksheets get()",
        L"Worksheets.Count get()",
        L"Application.DisplayAlerts get()",
        L"Application.DisplayAlerts put(VT_BOOL false)",
        L"Worksheets.Item get(VT_I4 1)",
        L"Worksheet.ProtectContents get()",
        L"Worksheets.Item get(VT_I4 2)",
        L"Worksheet.ProtectContents get()",
        L"Worksheets.Item get(VT_I4 3)",
        L"Worksheet.ProtectContents get()",
        L"Application.DisplayAlerts put(VT_BOOL true)",
        L"Workbook.LinkSources get(missing)",
    };
    EXPECT_EQ(world.excel.Log().Lines(), expected);

    XLContext* ctx = world.Context(port);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(hoststub::State().ports[port].part_file, part);
    EXPECT_TRUE(ctx->workbook && ctx->application && ctx->rootStorage && ctx->sheetStorage && ctx->clientSite);
    EXPECT_TRUE(ctx->startedExcel);
    EXPECT_FALSE(ctx->loopStarted);
    EXPECT_EQ(GetFileAttributesW(platform::AnsiToWide(part.c_str()).c_str()), INVALID_FILE_ATTRIBUTES)
        << "a new part's file is not touched";
    EXPECT_EQ(WorkingCopies(), working_copies + 1);
    EXPECT_TRUE(world.excel.Addin().event_sink);
    EXPECT_TRUE(world.excel.Addin().function_interface);
    EXPECT_EQ(world.dll.Entry<int (*)(XLContext*)>(0, 5)(ctx), 1);
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

TEST(SessionStart, AnExistingPartIsCopiedLoadedAndComesBackTheSame) {
    SessionWorld world;
    const std::string part = world.PartPath("stored.prt");
    MakePart(world, part);
    world.excel.Log().Clear();
    const int port = world.Start(part, false);
    ASSERT_GT(port, 0) << hoststub::State().log;
    const auto lines = world.excel.Log().Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"IClassFactory.CreateInstance ole(VT_BSTR \"Excel.Sheet\")");
    EXPECT_EQ(lines[1], L"IPersistStorage.Load ole(VT_UNKNOWN object)");
    auto book = excel_standin::BookOf(world.Context(port)->workbook.get());
    EXPECT_EQ(book->sheets[0]->At(1, 1).value.number, 42.0);
}

TEST(SessionStart, ProtectedWorksheetsAreProtectedForTheUserInterfaceOnly) {
    SessionWorld world;
    const std::string part = world.PartPath("protected.prt");
    {
        const int port = world.Start(part, true);
        ASSERT_GT(port, 0);
        auto book = excel_standin::BookOf(world.Context(port)->workbook.get());
        // A chart sheet before the protected worksheets must hide none of them.
        book->AddChartSheet(L"Chart1");
        std::rotate(book->sheets.begin(), book->sheets.end() - 1, book->sheets.end());
        book->sheets[2]->protect_contents = true;
        book->sheets[3]->protect_contents = true;
        ASSERT_EQ(world.dll.Entry<SaveToPart>(0, 9)(world.Context(port)), 0);
        world.Close(port);
    }
    world.excel.Log().Clear();
    world.excel.Excel().display_alerts = true;
    const int port = world.Start(part, false);
    ASSERT_GT(port, 0);
    const auto protects = world.excel.Log().Of(L"Protect");
    ASSERT_EQ(protects.size(), 2u);
    for (const auto& call : protects) {
        ASSERT_EQ(call.args.size(), 5u);
        EXPECT_EQ(call.args[4].ToString(), L"VT_I2 -1");
    }
    EXPECT_TRUE(world.excel.Excel().display_alerts);
}

// A worksheet that cannot be protected again fails no start, and Excel's
// alerts are on again whatever step of the re-protection failed.
TEST(SessionStart, AFailingReprotectionLeavesTheAlertsAsTheyWere) {
    SessionWorld world;
    const std::string part = world.PartPath("reprotect.prt");
    {
        const int port = world.Start(part, true);
        ASSERT_GT(port, 0);
        excel_standin::BookOf(world.Context(port)->workbook.get())->sheets[1]->protect_contents = true;
        ASSERT_EQ(world.dll.Entry<SaveToPart>(0, 9)(world.Context(port)), 0);
        world.Close(port);
    }
    const struct {
        const wchar_t* member;
        const wchar_t* object;
    } failures[] = {{L"Protect", L"Worksheet"}, {L"ProtectContents", L"Worksheet"}, {L"Item", L"Worksheets"}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(platform::WideToAnsi(failure.member));
        world.excel.Excel().display_alerts = true;
        const std::size_t log_before = hoststub::State().log.size();
        world.excel.Log().FailCall(failure.member, 1, 0x800A03EC, L"", failure.object);
        const int port = world.Start(part, false);
        world.excel.Log().ClearFailures();
        EXPECT_GT(port, 0) << hoststub::State().log;
        EXPECT_TRUE(world.excel.Excel().display_alerts);
        EXPECT_EQ(hoststub::State().log.substr(log_before), "ERROR: updating qv.xla link failed with code 800a03ec\n");
        world.Close(port);
    }
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
}

namespace {

struct FailingStep {
    const char* name;
    int code;
    void (*arrange)(SessionWorld& world);
    bool create_new;
};

void FailCreate(SessionWorld& w) { w.excel.Log().FailCall(L"InitNew", 1, E_OUTOFMEMORY, {}, L"IPersistStorage", false); }
void FailLoad(SessionWorld& w) { w.excel.Log().FailCall(L"Load", 1, STG_E_FILENOTFOUND, {}, L"IPersistStorage", false); }
void FailRun(SessionWorld& w) { w.excel.Log().FailCall(L"Run", 1, E_FAIL, {}, L"IRunnableObject", false); }
void FailAdvise(SessionWorld& w) { w.excel.Log().FailCall(L"Advise", 1, CONNECT_E_CANNOTCONNECT, {}, L"IConnectionPoint", false); }
void NoAddinMacros(SessionWorld& w) { w.excel.Excel().addin_macros_available = false; }
void NoExcelSheet(SessionWorld&) { excel_standin::Unregister(); }
void NoCurVer(SessionWorld&) { excel_standin::SetCurVer(nullptr); }
void NoAddinFile(SessionWorld&) { DeleteFileW(testing_host::BesideExecutable(L"qv.xla").c_str()); }
void NoPartFile(SessionWorld&) {}

class SessionStartFailure : public testing::TestWithParam<FailingStep> {};

}  // namespace

TEST_P(SessionStartFailure, ReturnsItsNegatedCodeAndLeavesNothingBehind) {
    SessionWorld world;
    const std::string part = world.PartPath("failing.prt");
    if (!GetParam().create_new) MakePart(world, GetParam().arrange == NoPartFile ? world.PartPath("other.prt") : part);
    const int working_copies = WorkingCopies();
    hoststub::State().calls.clear();
    hoststub::State().log.clear();
    hoststub::State().ports.clear();
    world.excel.Log().Clear();
    GetParam().arrange(world);

    EXPECT_EQ(world.Start(part, GetParam().create_new), -GetParam().code) << hoststub::State().log;
    EXPECT_EQ(WorkingCopies(), working_copies) << "no working copy left behind";
    EXPECT_TRUE(testing_host::MessageBoxesSeen().empty());
    const auto& ports = hoststub::State().ports;
    for (const auto& [port, record] : ports) EXPECT_TRUE(record.deleted) << "port " << port << " still open";
    if (GetParam().code >= 1430004 && GetParam().code != 1430008 && GetParam().code != 1430009 &&
        GetParam().code != 1430010) {
        EXPECT_EQ(ports.size(), 1u);
        EXPECT_NE(hoststub::State().log.find("ERROR: starting excel failed with code"), std::string::npos);
    } else {
        EXPECT_TRUE(ports.empty()) << "no port before the add-in is set up";
    }

    // Nothing of the failed start counts as live: the next session that
    // started Excel is the last one and quits it when it closes.
    excel_standin::Register();
#ifdef SHEETLNK_LEGACY
    excel_standin::SetCurVer(L"Excel.Application.10");
#endif
    testing_host::EnsureAddinBesideDll();
    world.excel.Log().ClearFailures();
    world.excel.Excel().addin_macros_available = true;
    const int quits = world.excel.Excel().quit_calls;
    const int port = world.Start(world.PartPath("after.prt"), true);
    ASSERT_GT(port, 0) << hoststub::State().log;
    world.Close(port);
    EXPECT_EQ(world.excel.Excel().quit_calls, quits + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SessionStartFailure,
    testing::Values(FailingStep{"NoExcelSheet", 1430002, NoExcelSheet, true},
                    FailingStep{"NoCurVer", 1430002, NoCurVer, true},
                    FailingStep{"NoAddinFile", 1430003, NoAddinFile, true},
                    FailingStep{"NoPartFile", 1430005, NoPartFile, false},
                    FailingStep{"OleCreate", 1430006, FailCreate, true},
                    FailingStep{"OleLoad", 1430007, FailLoad, false},
                    FailingStep{"OleRun", 1430011, FailRun, true},
                    FailingStep{"WorkbookEvents", 1430012, FailAdvise, true},
                    FailingStep{"HookUp", 1430013, NoAddinMacros, true}),
    [](const testing::TestParamInfo<FailingStep>& step) { return std::string(step.param.name); });

TEST(SessionStart, AFailedHandOverReinstallsTheAddinOnceAndTriesAgain) {
    SessionWorld world;
    world.excel.Excel().addins.push_back({L"qv.xla", L"C:\\host\\qv.xla", true});
    world.excel.Excel().addin_macros_available = false;
    const int port = world.Start(world.PartPath("hook.prt"), true);
#ifdef SHEETLNK_LEGACY
    EXPECT_EQ(port, -1430013) << "the legacy build does not retry";
#else
    ASSERT_GT(port, 0) << hoststub::State().log;
    EXPECT_EQ(hoststub::State().syslog_text, "\nSHEETLNK: Hooking up addins.\n");
    EXPECT_EQ(world.excel.Log().Count(L"Installed"), 2u);
    EXPECT_EQ(world.excel.Addin().event_sink_sets, 1);
#endif
}

// Excel documents LinkSources as an array of link names: the names are read
// from an array of VARIANTs and from an array of BSTRs alike.
TEST(SessionStart, LinksToTheAddinInAnyFolderPointAtItsBareName) {
    SessionWorld world;
    const std::string part = world.PartPath("links.prt");
    {
        const int port = world.Start(part, true);
        ASSERT_GT(port, 0);
        auto book = excel_standin::BookOf(world.Context(port)->workbook.get());
        book->link_sources = {L"C:\\old\\qv.xla", L"C:\\data\\prices.xls", L"D:\\" + std::wstring(300, L'x') + L"\\qv.xla"};
        ASSERT_EQ(world.dll.Entry<SaveToPart>(0, 9)(world.Context(port)), 0);
        world.Close(port);
    }
    for (const VARTYPE element : {VARTYPE{VT_VARIANT}, VARTYPE{VT_BSTR}}) {
        SCOPED_TRACE(element == VT_BSTR ? "array of BSTRs" : "array of VARIANTs");
        world.excel.Excel().link_sources_element = element;
        world.excel.Log().Clear();
        hoststub::State().log.clear();
        world.excel.Log().FailCall(L"ChangeLink", 1, 0x800A03EC, L"Cannot change link");
        const int port = world.Start(part, false);
        ASSERT_GT(port, 0) << hoststub::State().log;
        world.excel.Log().ClearFailures();
        const auto changes = world.excel.Log().Of(L"ChangeLink");
        ASSERT_GE(changes.size(), 1u);
        // Name: the link as Excel listed it; NewName: the add-in's bare name; Type: xlLinkTypeExcelLinks.
        ASSERT_EQ(changes[0].args.size(), 3u);
        EXPECT_EQ(changes[0].args[0].ToString(), L"VT_BSTR \"C:\\old\\qv.xla\"");
        EXPECT_EQ(changes[0].args[1].ToString(), L"VT_BSTR \"qv.xla\"");
        EXPECT_EQ(changes[0].args[2].ToString(), L"VT_I4 1");
#ifdef SHEETLNK_LEGACY
        EXPECT_EQ(changes.size(), 1u) << "the first failure ends the repairs";
        EXPECT_NE(hoststub::State().log.find("ERROR: updating qv.xla link failed with code 800a03ec\n"), std::string::npos);
#else
        ASSERT_EQ(changes.size(), 2u) << "a failing link does not stop the others";
        EXPECT_EQ(changes[1].args[0].ToString(), L"VT_BSTR \"D:\\" + std::wstring(300, L'x') + L"\\qv.xla\"");
        EXPECT_NE(hoststub::State().log.find("XL_start_application: ChangeLink 'C:\\old\\qv.xla' link failed with code 800a03ec\n"),
                  std::string::npos);
#endif
        world.Close(port);
    }
    world.excel.Excel().link_sources_element = VT_VARIANT;
    EXPECT_TRUE(testing_host::HoldsNothing());
}
