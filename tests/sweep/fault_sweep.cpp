#include "fault_sweep.h"

#include <gtest/gtest.h>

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

Outcome Result(long long result, std::string outs, std::set<void*> handed) {
    Outcome outcome;
    outcome.result = result;
    outcome.outs = std::move(outs);
    outcome.handed = std::move(handed);
    return outcome;
}

void FaultSweep::RunOne(const Row& row, const excel_standin::LoggedCall* failing, int nth, bool nothing) {
    if (row.prepare) {
        excel_standin::CallLog::QuietScope quiet(log_);
        row.prepare();
    }
    log_.Clear();
    log_.ClearFailures();
    if (failing) {
        if (nothing) log_.ReturnNothing(failing->member, nth, failing->object);
        else log_.FailCall(failing->member, nth, kSweepError, L"Sweep: the call failed", failing->object);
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
    if (row.cleanup) {
        excel_standin::CallLog::QuietScope quiet(log_);
        row.cleanup();
    }

    if (!failing) {
        EXPECT_EQ(boxes, 0u) << "the representative call of " << row.entry << " reported: " << log;
        EXPECT_EQ(lines, 0) << log;
    } else {
        SCOPED_TRACE(std::string(row.entry) + " with " + Name(*failing) + " #" + std::to_string(nth) +
                     (nothing ? " giving Nothing" : " failing"));
        // The failure reached the call it was meant for.
        bool hit = false;
        for (const auto& call : log_.Calls()) {
            if (call.kind == excel_standin::CallKind::Lookup) continue;
            if (call.object == failing->object && call.member == failing->member &&
                (nothing ? call.result == S_OK && call.result_type == VT_DISPATCH : FAILED(call.result)))
                hit = true;
        }
        EXPECT_TRUE(hit) << "the injected failure was never reached";
        const std::wstring name = failing->object + L"." + failing->member;
        const std::wstring numbered = name + L"#" + std::to_wstring(nth);
        auto other = row.otherwise.end();
        if (nothing) {
            other = row.otherwise.find(numbered + L"=Nothing");
            if (other == row.otherwise.end()) other = row.otherwise.find(name + L"=Nothing");
        }
        if (other == row.otherwise.end()) other = row.otherwise.find(numbered);
        if (other == row.otherwise.end()) other = row.otherwise.find(name);
        const Expect& expect = other != row.otherwise.end() ? other->second : row.on_failure;
        if (expect.result == kAnyNegative) {
            EXPECT_LT(outcome.result, 0);
        } else if (expect.result != kAnyResult) {
            EXPECT_EQ(outcome.result, expect.result);
        }
        EXPECT_EQ(outcome.outs, expect.outs ? expect.outs : row.untouched_outs);
        if (expect.report == Report::Once) {
            EXPECT_EQ(boxes, 1u) << log;
            EXPECT_EQ(lines, 1) << log;
            if (lines == 1 && CountOf(host_log, "caught com error") == 1) {
                EXPECT_NE(host_log.find(nothing ? "80004003" : "800a0009"), std::string::npos) << log;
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
        << row.entry << (failing ? " with " + Name(*failing) + (nothing ? " giving Nothing" : " failing") : std::string());
    FreeHanded(outcome.handed);
}

void FaultSweep::Run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        ++entries_;
        RunOne(row, nullptr, 0, false);
        std::vector<excel_standin::LoggedCall> calls;
        for (const auto& call : log_.Calls())
            if (call.kind != excel_standin::CallKind::Lookup) calls.push_back(call);
        if (!row.calls_excel) {
            EXPECT_TRUE(calls.empty()) << row.entry << " called Excel";
            continue;
        }
        EXPECT_FALSE(calls.empty()) << row.entry << " made no Excel call";
        std::map<std::wstring, int> seen;
        for (const auto& call : calls) {
            const int nth = ++seen[call.object + L"." + call.member];
            RunOne(row, &call, nth, false);
            if (call.kind != excel_standin::CallKind::Put && call.result_type == VT_DISPATCH) RunOne(row, &call, nth, true);
        }
    }
}

void FaultSweep::RunTable(excel_standin::CallLog& log, const testing_host::Held& kept, const std::vector<Row>& rows) {
    FaultSweep sweep(log, kept);
    sweep.Run(rows);
    std::printf("[ sweep    ] %d entries, %d failing-call runs\n", sweep.entries(), sweep.failing_runs());
    testing::Test::RecordProperty("entries", sweep.entries());
    testing::Test::RecordProperty("failing_runs", sweep.failing_runs());
}

}  // namespace sweep
