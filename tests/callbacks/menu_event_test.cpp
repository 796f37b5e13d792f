// The menu-event object the add-in holds: ButtonClicked(n) by name, as the
// add-in's menu macros call it, fires pool slot n; the object is handed to the
// add-in through Application.Run("QVSetEventSink", object).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callbacks/XLMenuCallback.h"
#include "callbacks/XLMenuEvent.h"
#include "dispatch_by_name.h"
#include "module/module.h"
#include "support/message_boxes.h"
#include "hostapi/hostsys.h"
#include "standin/host/host_state.h"

using testing_host::CallByName;
using testing_host::I4;
using testing_host::MessageBoxesSeen;


namespace {

struct Fired {
    std::int32_t data;
    std::int32_t tag;
};
std::vector<Fired> g_fired;

void RecordingCallback(std::int32_t data, std::int32_t tag) { g_fired.push_back({data, tag}); }

class MenuEvent : public testing::Test {
protected:
    void SetUp() override {
        hoststub::State().Reset();
        MessageBoxesSeen().clear();
        g_fired.clear();
    }
    void TearDown() override {
        event_ = nullptr;
        EXPECT_EQ(_Module.LockCount(), 0);
    }

    // ButtonClicked(number) through IDispatch, by name, with a VT_I4 as the add-in passes it.
    HRESULT Click(long number) {
        if (!event_) event_ = CXLMenuEvent::Create(pool_);
        return CallByName(event_.get(), L"ButtonClicked", {I4(number)}).method_hr;
    }

    XLMenuCallbackPool pool_;
    platform::ComPtr<IXLMenuEvent> event_;
};

// An Excel application that records Application.Run and keeps what it is given.
// (A COM interface has no virtual destructor; this object lives on the stack.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class RecordingApplication : public IDispatch {
public:
    struct Invocation {
        DISPID member;
        WORD flags;
        std::vector<platform::Variant> args;  // natural order
    };
    std::vector<Invocation> invocations;
    HRESULT fail_with = S_OK;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        Invocation call{member, flags, {}};
        for (UINT i = params->cArgs; i-- > 0;) call.args.emplace_back(params->rgvarg[i]);
        invocations.push_back(std::move(call));
        return fail_with;
    }
};
#pragma GCC diagnostic pop

}  // namespace

TEST_F(MenuEvent, ButtonClickedByNameFiresTheSlotsCallbackWithItsDataAndTag) {
    pool_.Allocate(RecordingCallback, 1, 2);
    pool_.Allocate(RecordingCallback, 30, 40);
    EXPECT_EQ(Click(1), S_OK);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].data, 30);
    EXPECT_EQ(g_fired[0].tag, 40);
    EXPECT_TRUE(MessageBoxesSeen().empty());
}

TEST_F(MenuEvent, AClickOnAFreeOrUnknownSlotShowsTheBadCallbackBox) {
    pool_.Allocate(RecordingCallback, 1, 2);
    pool_.ResetAll();
    // Slot 12 after a reset, and numbers outside 0..199 that no add-in macro passes.
    const struct {
        long number;
        const wchar_t* text;
    } cases[] = {
        {12, L"QVMenuCallback12"}, {0, L"QVMenuCallback0"}, {200, L"QVMenuCallback200"},
        {-1, L"QVMenuCallback-1"}, {0x7fffffff, L"QVMenuCallback2147483647"},
    };
    for (const auto& c : cases) {
        MessageBoxesSeen().clear();
        EXPECT_EQ(Click(c.number), S_OK) << c.number;
        ASSERT_EQ(MessageBoxesSeen().size(), 1u) << c.number;
        EXPECT_EQ(MessageBoxesSeen()[0].caption, L"Bad Excel callback fired");
        EXPECT_EQ(MessageBoxesSeen()[0].text, c.text);
    }
    EXPECT_TRUE(g_fired.empty());
    EXPECT_TRUE(hoststub::State().log.empty());
}

TEST_F(MenuEvent, AClickOnASlotOfAnEndedSessionRunsNothingAndSaysSoOnce) {
    const XLMenuOwner ended = pool_.Owners().Open();
    const XLMenuOwner live = pool_.Owners().Open();
    ASSERT_EQ(pool_.Allocate(RecordingCallback, 1, 2, ended)->Number(), 0);
    ASSERT_EQ(pool_.Allocate(RecordingCallback, 3, 4, live)->Number(), 1);
    pool_.Owners().Close(ended);
    // A start's reset leaves the slot taken: a control may still name it.
    pool_.ResetAll();
    EXPECT_EQ(pool_.Allocate(RecordingCallback, 5, 6, live)->Number(), 2);

    EXPECT_EQ(Click(0), S_OK);
    EXPECT_TRUE(g_fired.empty());
    EXPECT_TRUE(MessageBoxesSeen().empty());
    EXPECT_EQ(hoststub::State().log, "SHEETLNK: menu callback 0 belongs to a session that has ended; nothing run\n");
    EXPECT_EQ(Click(1), S_OK);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].data, 3);
}

TEST_F(MenuEvent, EachLiveObjectHoldsAModuleLock) {
    ASSERT_EQ(_Module.LockCount(), 0);
    platform::ComPtr<IXLMenuEvent> first = CXLMenuEvent::Create(pool_);
    platform::ComPtr<IXLMenuEvent> second = CXLMenuEvent::Create(pool_);
    EXPECT_EQ(_Module.LockCount(), 2);
    platform::ComPtr<IDispatch> as_dispatch = first.query<IDispatch>();
    ASSERT_TRUE(as_dispatch);
    first = nullptr;
    EXPECT_EQ(_Module.LockCount(), 2);  // still referenced as IDispatch
    as_dispatch = nullptr;
    EXPECT_EQ(_Module.LockCount(), 1);
    second = nullptr;
    EXPECT_EQ(_Module.LockCount(), 0);
}

TEST_F(MenuEvent, SetEventSinkRunsTheAddinMacroWithANewObjectOnThisPool) {
    RecordingApplication excel;
    pool_.Allocate(RecordingCallback, 5, 6);
    pool_.SetEventSink(platform::Dispatch(&excel));
    ASSERT_EQ(excel.invocations.size(), 1u);
    const auto& run = excel.invocations[0];
    EXPECT_EQ(run.member, 0x103);  // Application.Run
    EXPECT_EQ(run.flags, DISPATCH_METHOD);
    ASSERT_EQ(run.args.size(), 31u);
    ASSERT_EQ(run.args[0].vt, VT_BSTR);
    EXPECT_STREQ(run.args[0].bstrVal, L"QVSetEventSink");
    ASSERT_EQ(run.args[1].vt, VT_DISPATCH);
    for (std::size_t i = 2; i < run.args.size(); ++i) EXPECT_TRUE(run.args[i].is_missing()) << "Arg" << i;
    // Only the add-in's reference keeps the object (and the module) alive.
    EXPECT_EQ(_Module.LockCount(), 1);
    EXPECT_EQ(CallByName(run.args[1].pdispVal, L"ButtonClicked", {I4(0)}).method_hr, S_OK);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].data, 5);
    excel.invocations.clear();
    EXPECT_EQ(_Module.LockCount(), 0);
}

TEST_F(MenuEvent, SetEventSinkPassesAFailedRunOnAndKeepsNothing) {
    RecordingApplication excel;
    excel.fail_with = DISP_E_MEMBERNOTFOUND;
    try {
        pool_.SetEventSink(platform::Dispatch(&excel));
        ADD_FAILURE() << "no COM error";
    } catch (const platform::ComError& error) {
        EXPECT_EQ(error.Error(), DISP_E_MEMBERNOTFOUND);
    }
    excel.invocations.clear();
    EXPECT_EQ(_Module.LockCount(), 0);
    try {
        pool_.SetEventSink(platform::Dispatch());
        ADD_FAILURE() << "no COM error";
    } catch (const platform::ComError& error) {
        EXPECT_EQ(error.Error(), E_POINTER);
    }
    EXPECT_EQ(_Module.LockCount(), 0);
}

TEST_F(MenuEvent, ACallbackThatRaisesSomethingElseIsReportedAsUnexpected) {
    pool_.Allocate([](std::int32_t, std::int32_t) { throw 42; }, 0, 0);
    EXPECT_EQ(Click(0), S_OK);
    ASSERT_EQ(MessageBoxesSeen().size(), 1u);
    EXPECT_EQ(MessageBoxesSeen()[0].text, L"Unexpected exception");
    EXPECT_NE(hoststub::State().log.find("SHEETLNK: unexpected C++ exception caught at "), std::string::npos);
    EXPECT_NE(hoststub::State().log.find("XLMenuEvent:"), std::string::npos);
#ifdef SHEETLNK_LEGACY
    EXPECT_EQ(hoststub::State().CountOf("ERROR_cancel_handler"), 1);  // no handler left behind
#endif
}

#ifndef SHEETLNK_LEGACY

namespace {

struct HostError : TMZ::Error::Exception {
    const char* what() const noexcept override { return "host error"; }
};

std::vector<hoststub::Call> ErrorHandlingCalls() {
    std::vector<hoststub::Call> calls;
    for (const auto& call : hoststub::State().calls)
        if (call.function.rfind("TMZ::", 0) == 0 || call.function == "ERROR_lprintf") calls.push_back(call);
    return calls;
}

}  // namespace

TEST_F(MenuEvent, AStandardExceptionFromTheCallbackIsConvertedLocatedAndReported) {
    pool_.Allocate([](std::int32_t, std::int32_t) { throw std::runtime_error("disk full"); }, 0, 0);
    EXPECT_EQ(Click(0), S_OK);
    const auto calls = ErrorHandlingCalls();
    const std::vector<std::string> expected = {
        "TMZ::Error::Severe::Severe",          "TMZ::Error::Severe::Convert",  "TMZ::Error::Exception::Locate",
        "ERROR_lprintf",                       "TMZ::Error::Exception::Report", "TMZ::Error::Severe::~Severe"};
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].function, expected[i]) << i;
    EXPECT_EQ(calls[1].args[0], "disk full");
    EXPECT_EQ(calls[2].args[0], "converted: disk full");
    EXPECT_EQ(calls[2].args[1], ".\\XLMenuCallback");
    EXPECT_GT(std::stoi(calls[2].args[2]), 0);  // the source line
    EXPECT_EQ(calls[2].args[3], "0");
    EXPECT_EQ(calls[3].args[0], "Caught error processing menu callback\n");
    EXPECT_EQ(calls[4].args[1], "0");
    ASSERT_EQ(MessageBoxesSeen().size(), 1u);
    EXPECT_EQ(MessageBoxesSeen()[0].caption, L"Error");
    EXPECT_EQ(MessageBoxesSeen()[0].text, L"Error processing menu callback");
    EXPECT_NE(pool_.Slot(0).GetCallback(), nullptr);  // the slot stays busy
}

TEST_F(MenuEvent, AHostExceptionFromTheCallbackIsUsedAsItIs) {
    pool_.Allocate([](std::int32_t, std::int32_t) { throw HostError(); }, 0, 0);
    EXPECT_EQ(Click(0), S_OK);
    EXPECT_EQ(hoststub::State().CountOf("TMZ::Error::Severe::Convert"), 0);
    const auto calls = ErrorHandlingCalls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].function, "TMZ::Error::Exception::Locate");
    EXPECT_EQ(calls[1].args[0], "host error");
    EXPECT_EQ(calls[3].function, "TMZ::Error::Exception::Report");
    EXPECT_EQ(calls[3].args[0], "host error");
    EXPECT_EQ(MessageBoxesSeen().size(), 1u);
}

#else

TEST_F(MenuEvent, ACallbackRunsUnderTheHostsErrorHandler) {
    pool_.Allocate(RecordingCallback, 3, 4);
    EXPECT_EQ(Click(0), S_OK);
    EXPECT_EQ(g_fired.size(), 1u);
    const std::vector<std::string> expected = {"ERROR_set_handler", "ERROR_cancel_handler"};
    EXPECT_EQ(hoststub::State().CallNames(), expected);
    EXPECT_EQ(hoststub::State().calls[0].args, hoststub::State().calls[1].args);  // the same installation
}

TEST_F(MenuEvent, AHostErrorInTheCallbackReturnsThroughTheSavedContext) {
    pool_.Allocate([](std::int32_t, std::int32_t) { HOSTSTUB_raise_error(7); }, 0, 0);
    pool_.Allocate(RecordingCallback, 8, 9);
    EXPECT_EQ(Click(0), S_OK);
    const std::vector<std::string> expected = {"ERROR_set_handler", "HOSTSTUB_raise_error", "ERROR__default_handler",
                                               "ERROR_cancel_handler", "ERROR_lprintf"};
    EXPECT_EQ(hoststub::State().CallNames(), expected);
    EXPECT_EQ(hoststub::State().calls[3].args, hoststub::State().calls[0].args);
    EXPECT_EQ(hoststub::State().log, "Caught error processing menu callback\n");
    ASSERT_EQ(MessageBoxesSeen().size(), 1u);
    EXPECT_EQ(MessageBoxesSeen()[0].caption, L"Error");
    EXPECT_EQ(MessageBoxesSeen()[0].text, L"Error processing menu callback");
    EXPECT_NE(pool_.Slot(0).GetCallback(), nullptr);

    // No handler is left behind: the next click installs afresh, and a second
    // error comes back to its own click.
    hoststub::State().calls.clear();
    EXPECT_EQ(Click(1), S_OK);
    EXPECT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(hoststub::State().calls[0].args, std::vector<std::string>{"1"});
    EXPECT_EQ(Click(0), S_OK);
    EXPECT_EQ(MessageBoxesSeen().size(), 2u);
}

#endif
