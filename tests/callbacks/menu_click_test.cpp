// A click on a menu item of the stand-in Excel: the add-in holds the DLL's
// menu-event object (handed over as the session start does), the control's
// OnAction names a pool slot's macro, and the add-in's macro calls
// ButtonClicked(n) by name, which fires the slot's host callback.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "callbacks/XLMenuCallback.h"
#include "hostapi/hostsys.h"
#include "module/module.h"
#include "standin/excel/excel_standin.h"
#include "standin/host/host_state.h"
#include "support/message_boxes.h"
#include "support/recorded_menu_callbacks.h"

// Its program's files are compiled as one unit: this file's names stay in
// a namespace of their own.
namespace menu_click_test {

using testing_host::Fired;
using testing_host::g_fired;
using testing_host::MessageBoxesSeen;
using testing_host::RecordingCallback;

namespace {

// A host callback that fails the way the host's code does.
void FailingCallback(std::int32_t, std::int32_t) {
#ifdef SHEETLNK_LEGACY
    HOSTSTUB_raise_error(7);
#else
    throw std::runtime_error("disk full");
#endif
}

class MenuClick : public testing::Test {
protected:
    void SetUp() override {
        hoststub::State().Reset();
        MessageBoxesSeen().clear();
        g_fired.clear();
        g_menuCallbackPool.ResetAll();
        excel_.emplace();
        // What the session start does with the running application.
        g_menuCallbackPool.SetEventSink(excel_->Application());
        ASSERT_EQ(excel_->Addin().event_sink_sets, 1);
        ASSERT_TRUE(excel_->Addin().event_sink);
        hoststub::State().calls.clear();
    }
    void TearDown() override {
        g_menuCallbackPool.ResetAll();
        excel_.reset();  // the add-in lets the menu-event object go
        EXPECT_EQ(_Module.LockCount(), 0);
    }

    // A button on the Worksheet Menu Bar whose OnAction is this macro.
    std::shared_ptr<excel_standin::ControlModel> AddControl(const std::wstring& on_action) {
        auto bar = excel_->Excel().CommandBar(L"Worksheet Menu Bar");
        if (!bar) {
            ADD_FAILURE() << "no Worksheet Menu Bar";
            return nullptr;
        }
        auto control = std::make_shared<excel_standin::ControlModel>();
        control->caption = L"&Part " + on_action;
        control->on_action = on_action;
        bar->controls.push_back(control);
        return control;
    }
    // The control of a slot, named as the DLL names its macro.
    std::shared_ptr<excel_standin::ControlModel> ControlFor(const XLMenuCallback& slot) {
        const std::wstring name(slot.GetMacroName().view());
        EXPECT_EQ(name, L"QVMenuCallback" + std::to_wstring(slot.Number()));
        return AddControl(name);
    }
    HRESULT Click(const std::shared_ptr<excel_standin::ControlModel>& control) {
        if (!control) return E_POINTER;
        return excel_standin::ClickControl(excel_->Excel(), *control);
    }

    std::optional<excel_standin::Server> excel_;
};

}  // namespace

TEST_F(MenuClick, AClickReachesButtonClickedByNameAndFiresTheSlotsCallback) {
    ASSERT_NE(g_menuCallbackPool.Allocate(RecordingCallback, 1, 2), nullptr);
    XLMenuCallback* slot = g_menuCallbackPool.Allocate(RecordingCallback, 30, 40);
    ASSERT_NE(slot, nullptr);
    const auto control = ControlFor(*slot);

    EXPECT_EQ(Click(control), S_OK);
    EXPECT_EQ(g_fired, (std::vector<Fired>{{30, 40}}));
    EXPECT_TRUE(MessageBoxesSeen().empty());
    EXPECT_EQ(excel_->Addin().macros_run.back(), L"QVMenuCallback1");

    // The name the add-in asks for is the DLL's type library's.
    IDispatch* sink = excel_->Addin().event_sink.get();
    UINT count = 0;
    ASSERT_EQ(sink->GetTypeInfoCount(&count), S_OK);
    ASSERT_EQ(count, 1u);
    platform::ComPtr<ITypeInfo> info;
    ASSERT_EQ(sink->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put()), S_OK);
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"ButtonClicked")};
    MEMBERID from_library = DISPID_UNKNOWN;
    ASSERT_EQ(info->GetIDsOfNames(names, 1, &from_library), S_OK);
    DISPID from_object = DISPID_UNKNOWN;
    ASSERT_EQ(sink->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &from_object), S_OK);
    EXPECT_EQ(from_object, from_library);

    // Every click fires again; the slot stays taken.
    EXPECT_EQ(Click(control), S_OK);
    EXPECT_EQ(g_fired, (std::vector<Fired>{{30, 40}, {30, 40}}));
}

TEST_F(MenuClick, AClickOnAFreeSlotsMacroShowsTheBadCallbackBox) {
    XLMenuCallback* kept = g_menuCallbackPool.Allocate(RecordingCallback, 5, 6);
    XLMenuCallback* freed = g_menuCallbackPool.Allocate(RecordingCallback, 7, 8);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(freed, nullptr);
    const auto kept_control = ControlFor(*kept);
    const auto freed_control = ControlFor(*freed);
    g_menuCallbackPool.Free(freed->GetMacroName());
    // A slot freed after its control was made, and one never taken.
    const struct {
        std::shared_ptr<excel_standin::ControlModel> control;
        const wchar_t* text;
    } cases[] = {{freed_control, L"QVMenuCallback1"}, {AddControl(L"QVMenuCallback12"), L"QVMenuCallback12"}};
    for (const auto& c : cases) {
        MessageBoxesSeen().clear();
        EXPECT_EQ(Click(c.control), S_OK) << c.text;
        ASSERT_EQ(MessageBoxesSeen().size(), 1u) << c.text;
        EXPECT_EQ(MessageBoxesSeen()[0].caption, L"Bad Excel callback fired");
        EXPECT_EQ(MessageBoxesSeen()[0].text, c.text);
    }
    EXPECT_TRUE(g_fired.empty());
    EXPECT_TRUE(hoststub::State().log.empty());

    // Freeing one slot left the other alone.
    MessageBoxesSeen().clear();
    EXPECT_EQ(Click(kept_control), S_OK);
    EXPECT_EQ(g_fired, (std::vector<Fired>{{5, 6}}));
    EXPECT_TRUE(MessageBoxesSeen().empty());
}

TEST_F(MenuClick, ACallbackThatFailsIsReportedAndTheMenuKeepsWorking) {
    XLMenuCallback* failing = g_menuCallbackPool.Allocate(FailingCallback, 0, 0);
    XLMenuCallback* working = g_menuCallbackPool.Allocate(RecordingCallback, 8, 9);
    ASSERT_NE(failing, nullptr);
    ASSERT_NE(working, nullptr);
    const auto failing_control = ControlFor(*failing);
    const auto working_control = ControlFor(*working);

    // The failure stays in the DLL: Excel's run of the macro succeeds.
    EXPECT_EQ(Click(failing_control), S_OK);
    EXPECT_NE(hoststub::State().log.find("Caught error processing menu callback\n"), std::string::npos)
        << hoststub::State().log;
#ifdef SHEETLNK_LEGACY
    const std::vector<std::string> expected = {"ERROR_set_handler", "HOSTSTUB_raise_error", "ERROR__default_handler",
                                               "ERROR_cancel_handler", "ERROR_lprintf"};
    EXPECT_EQ(hoststub::State().CallNames(), expected);
    ASSERT_EQ(hoststub::State().calls.size(), expected.size());
    EXPECT_EQ(hoststub::State().calls[1].args, std::vector<std::string>{"7"});
    EXPECT_EQ(hoststub::State().calls[3].args, hoststub::State().calls[0].args);  // the handler installed
#else
    std::vector<hoststub::Call> calls;
    for (const auto& call : hoststub::State().calls)
        if (call.function.rfind("TMZ::", 0) == 0 || call.function == "ERROR_lprintf") calls.push_back(call);
    const std::vector<std::string> expected = {
        "TMZ::Error::Severe::Severe",          "TMZ::Error::Severe::Convert",  "TMZ::Error::Exception::Locate",
        "ERROR_lprintf",                       "TMZ::Error::Exception::Report", "TMZ::Error::Severe::~Severe"};
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].function, expected[i]) << i;
    EXPECT_EQ(calls[1].args.at(0), "disk full");
    EXPECT_EQ(calls[2].args.at(0), "converted: disk full");
    EXPECT_EQ(calls[2].args.at(1), ".\\XLMenuCallback");
    EXPECT_EQ(calls[3].args.at(0), "Caught error processing menu callback\n");
#endif
    ASSERT_EQ(MessageBoxesSeen().size(), 1u);
    EXPECT_EQ(MessageBoxesSeen()[0].caption, L"Error");
    EXPECT_EQ(MessageBoxesSeen()[0].text, L"Error processing menu callback");
    EXPECT_TRUE(g_fired.empty());
    EXPECT_NE(g_menuCallbackPool.Slot(failing->Number()).GetCallback(), nullptr);  // the slot stays taken

    // The add-in's object still answers: the next click fires its callback.
    MessageBoxesSeen().clear();
    EXPECT_EQ(Click(working_control), S_OK);
    EXPECT_EQ(g_fired, (std::vector<Fired>{{8, 9}}));
    EXPECT_TRUE(MessageBoxesSeen().empty());
}

}  // namespace menu_click_test
