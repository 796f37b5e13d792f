#include "fault_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "hostapi/hostsys.h"
#include "platform/bstr.h"
#include "standin/host/host_state.h"
#include "support/host_world.h"
#include "support/message_boxes.h"

namespace sweep {
namespace {

// Excel's "Subscript out of range": a failure the reporter shows in a box (its
// "method failed" errors are only logged).
constexpr HRESULT kSweepError = static_cast<HRESULT>(0x800A0009);
// RPC_S_SERVER_UNAVAILABLE as an HRESULT: Excel's process has gone.
constexpr HRESULT kServerUnavailable = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void FreeHanded(const std::set<void*>& handed) {
    for (void* block : handed) {
        if (testing_host::HostHeap::Live().count(block)) testing_host::HostHeap::Free(block);
        else if (hoststub::State().live_blocks.count(block)) SM_free(block);
    }
}

std::string Name(const excel_standin::LoggedCall& call) { return platform::WideToAnsi(call.object + L"." + call.member); }

}  // namespace

namespace {
std::set<std::string>& Compiled() {
    static std::set<std::string> rows;
    return rows;
}
}  // namespace

bool ListCompiledRow(const char* name) {
    Compiled().insert(name);
    return true;
}

const std::set<std::string>& CompiledRows() { return Compiled(); }

Outcome Result(long long result, std::string outs, std::set<void*> handed) {
    Outcome outcome;
    outcome.result = result;
    outcome.outs = std::move(outs);
    outcome.handed = std::move(handed);
    return outcome;
}

std::vector<excel_standin::LoggedCall> FaultSweep::RunOne(const Row& row, const excel_standin::LoggedCall* failing,
                                                          int nth, Failing how) {
    if (row.prepare) {
        excel_standin::CallLog::QuietScope quiet(log_);
        row.prepare();
    }
    log_.Clear();
    log_.ClearFailures();
    // The HRESULT the failure brings, as the reporter's log line shows it.
    HRESULT injected = S_OK;
    if (failing) {
        switch (how) {
            case Failing::Excel:
                injected = kSweepError;
                log_.FailCall(failing->member, nth, kSweepError, L"Sweep: the call failed", failing->object);
                break;
            case Failing::Transport:
                injected = (transport_turn_++ % 2) ? kServerUnavailable : RPC_E_DISCONNECTED;
                log_.FailCall(failing->member, nth, injected, {}, failing->object, false);
                break;
            case Failing::Nothing:
                injected = E_POINTER;
                log_.ReturnNothing(failing->member, nth, failing->object);
                break;
            case Failing::Lookup:
                injected = DISP_E_UNKNOWNNAME;
                log_.FailLookup(failing->member, nth, DISP_E_UNKNOWNNAME, failing->object);
                break;
            case Failing::LookupTransport:
                injected = (transport_turn_++ % 2) ? kServerUnavailable : RPC_E_DISCONNECTED;
                log_.FailLookup(failing->member, nth, injected, failing->object);
                break;
        }
    }
    const std::size_t boxes_before = testing_host::MessageBoxesSeen().size();
    const std::size_t log_before = hoststub::State().log.size();

    const Outcome outcome = row.call();

    const std::string host_log = hoststub::State().log.substr(log_before);
    std::string log = host_log;
    const std::size_t boxes = testing_host::MessageBoxesSeen().size() - boxes_before;
    // The boxes' texts go with the log lines into the messages of a failed check.
    for (std::size_t i = boxes_before; i < testing_host::MessageBoxesSeen().size(); ++i)
        log += "box: " + platform::WideToAnsi(testing_host::MessageBoxesSeen()[i].text) + "\n";
    const int lines =
        CountOf(host_log, "SHEETLNK: caught com error") + CountOf(host_log, "SHEETLNK: unexpected C++ exception");
    log_.ClearFailures();
    std::vector<excel_standin::LoggedCall> calls = log_.Calls();
    if (row.cleanup) {
        excel_standin::CallLog::QuietScope quiet(log_);
        row.cleanup();
    }

    const auto check_result = [&](const Expect& expect) {
        if (expect.result == kAnyNegative) {
            EXPECT_LT(outcome.result, 0);
        } else if (expect.result != kAnyResult) {
            EXPECT_EQ(outcome.result, expect.result);
        }
    };
    if (!failing) {
        SCOPED_TRACE(std::string(row.entry.text()) + ", its representative call");
        EXPECT_EQ(boxes, 0u) << log;
        EXPECT_EQ(lines, 0) << log;
        check_result(row.success);
        EXPECT_EQ(outcome.outs, row.success.outs ? row.success.outs : "");
    } else {
        static const char* const kHow[] = {" failing", " failing in transport", " giving Nothing", " not found by name",
                                           " failing in transport while looked up"};
        SCOPED_TRACE(std::string(row.entry.text()) + " with " + Name(*failing) + " #" + std::to_string(nth) +
                     kHow[static_cast<int>(how)]);
        // The failure reached the call it was meant for.
        bool hit = false;
        for (const auto& call : calls) {
            const bool lookup = how == Failing::Lookup || how == Failing::LookupTransport;
            if ((call.kind == excel_standin::CallKind::Lookup) != lookup) continue;
            if (call.object == failing->object && call.member == failing->member &&
                (how == Failing::Nothing ? call.result == S_OK && call.result_type == VT_DISPATCH : FAILED(call.result)))
                hit = true;
        }
        EXPECT_TRUE(hit) << "the injected failure was never reached";
        const std::wstring name = failing->object + L"." + failing->member;
        const std::wstring numbered = name + L"#" + std::to_wstring(nth);
        static const wchar_t* const kSuffix[] = {L"", L"=Transport", L"=Nothing", L"=Lookup", L"=Transport"};
        const std::wstring suffix = kSuffix[static_cast<int>(how)];
        auto other = row.otherwise.end();
        if (!suffix.empty()) {
            other = row.otherwise.find(numbered + suffix);
            if (other == row.otherwise.end()) other = row.otherwise.find(name + suffix);
        }
        if (other == row.otherwise.end()) other = row.otherwise.find(numbered);
        if (other == row.otherwise.end()) other = row.otherwise.find(name);
        const Expect& expect = other != row.otherwise.end() ? other->second : row.on_failure;
        check_result(expect);
        EXPECT_EQ(outcome.outs, expect.outs ? expect.outs : row.untouched_outs);
        if (expect.report == Report::Once) {
            EXPECT_EQ(boxes, 1u) << log;
            EXPECT_EQ(lines, 1) << log;
            if (lines == 1 && CountOf(host_log, "caught com error") == 1) {
                char code[16];
                std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(injected));
                EXPECT_NE(host_log.find(code), std::string::npos) << log;
            }
        } else if (expect.report == Report::Silent) {
            EXPECT_EQ(boxes, 0u) << log;
            EXPECT_EQ(lines, 0) << log;
        } else {
            EXPECT_LE(boxes, 1u) << log;
            EXPECT_LE(lines, 1) << log;
        }
        ++failing_runs_;
    }
    EXPECT_TRUE(testing_host::HoldsNoMoreThan(kept_, outcome.handed))
        << row.entry.text() << (failing ? " with " + Name(*failing) : std::string());
    FreeHanded(outcome.handed);
    return calls;
}

void FaultSweep::Run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        ++entries_;
        std::vector<excel_standin::LoggedCall> made = RunOne(row, nullptr, 0, Failing::Excel);
        const auto is_lookup = [](const excel_standin::LoggedCall& call) {
            return call.kind == excel_standin::CallKind::Lookup;
        };
        // Names the DLL keeps once looked up: the calls of a second run are
        // the ones it makes from then on.
        if (std::any_of(made.begin(), made.end(), is_lookup)) made = RunOne(row, nullptr, 0, Failing::Excel);
        if (!row.calls_excel) {
            EXPECT_TRUE(std::none_of(made.begin(), made.end(), [&](const auto& call) { return !is_lookup(call); }))
                << row.entry.text() << " called Excel";
            continue;
        }
        EXPECT_TRUE(std::any_of(made.begin(), made.end(), [&](const auto& call) { return !is_lookup(call); }))
            << row.entry.text() << " made no Excel call";
        std::map<std::wstring, int> seen;
        std::map<std::wstring, int> looked_up;
        for (const auto& call : made) {
            const std::wstring name = call.object + L"." + call.member;
            if (is_lookup(call)) {
                const int nth = ++looked_up[name];
                RunOne(row, &call, nth, Failing::Lookup);
                RunOne(row, &call, nth, Failing::LookupTransport);
                continue;
            }
            const int nth = ++seen[name];
            RunOne(row, &call, nth, Failing::Excel);
            RunOne(row, &call, nth, Failing::Transport);
            if (call.kind != excel_standin::CallKind::Put && call.result_type == VT_DISPATCH)
                RunOne(row, &call, nth, Failing::Nothing);
        }
    }
}

void FaultSweep::RunTable(excel_standin::CallLog& log, const testing_host::Held& kept, const std::vector<Row>& rows) {
    // Nearly every failing run shows a box: recorded without a window.
    const testing_host::DllMessageBoxRecorder boxes;
    FaultSweep sweep(log, kept);
    sweep.Run(rows);
    std::printf("[ sweep    ] %d entries, %d failing-call runs\n", sweep.entries(), sweep.failing_runs());
    testing::Test::RecordProperty("entries", sweep.entries());
    testing::Test::RecordProperty("failing_runs", sweep.failing_runs());
}

}  // namespace sweep
