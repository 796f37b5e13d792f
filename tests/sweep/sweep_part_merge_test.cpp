// The fault sweep over merging another part's spreadsheet (interface 0,
// slots 12 and 13): every Excel call of a merge fails in turn, from the load
// of the other part, through the re-protection of its sheets and the merge of
// the temporary workbook, to the close of the other part's object. After
// every run the user's Excel is as it was: its alerts and calculation
// settings back, no workbook of the merge left open, no temporary file left,
// the user's spreadsheet loop still running, and the session's defined names
// one whole set, its own or the other part's, never a part of either.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "fault_sweep.h"
#include "files/file_helpers.h"
#include "standin/host/host_state.h"
#include "support/open_session.h"

using excel_standin::CellValue;
using excel_standin::NameModel;
using sweep::Fails;
using sweep::Result;
using sweep::Row;
using sweep::Silent;
using Otherwise = std::map<std::wstring, sweep::Expect>;

namespace {

// The host's spreadsheet loop context.
constexpr EVT_event_context_t kSpreadsheetContext = 7;

using MergePart = int (*)(XLContext*, const char*, int, int);

class SweepPartMerge : public testing_host::OpenSession {
protected:
    void SetUp() override {
        OpenSession::SetUp();
        kept_ = testing_host::Held::Now();
        // The other part: two worksheets, the second protected, a formula,
        // a link to the add-in in some folder, and a name.
        auto other = files_test::Workbook({L"First", L"Second"});
        other->sheets[0]->Set(1, 1, CellValue::Number(2));
        other->sheets[0]->SetFormula(1, 2, L"=A1*2");
        other->sheets[1]->Set(2, 1, CellValue::Text(L"x"));
        other->sheets[1]->protect_contents = true;
        other->link_sources = {L"C:\\old\\qv.xla"};
        other->names.push_back(NameModel{L"Base", L"=First!$A$1", true});
        other_ = World().PartPath("other.prt");
        ASSERT_TRUE(files_test::WritePartFile(other_, *other));
    }

    // Calls the merge while the user's loop runs, and tells what it gave and
    // what it left: Excel's settings, the workbooks still open besides the
    // session's, the temporary files left, and whether the loop still runs.
    sweep::Outcome Merge(int slot) {
        const int temporary_files = files_test::TemporaryWorkbookFiles();
        const int open_before = OpenWorkbooks();
        auto& host = hoststub::State();
        host.loop_stack.push_back({kSpreadsheetContext, false, host.loop_results.size()});
        host.loop_results.push_back(-1);
        const int result = Entry<MergePart>(0, slot)(ctx_, other_.c_str(), 1, 0);
        const bool loop_ended = host.loop_stack.back().ended;
        host.loop_stack.pop_back();

        const auto& app = World().excel.Excel();
        const int open = OpenWorkbooks() - open_before;
        std::string left = "alerts=" + std::to_string(app.display_alerts) +
                           " calculate_before_save=" + std::to_string(app.calculate_before_save) +
                           " calculation=" + std::to_string(app.calculation) + " open=" + std::to_string(open) +
                           " temporary_files=" + std::to_string(files_test::TemporaryWorkbookFiles() - temporary_files);
        // Only the session's own client site may end its loop: closing the other
        // part's object tells that object's site that its window is hidden.
        left += loop_ended ? " loop=ended" : " loop=running";
        std::string names;
        for (const auto& name : Book().names) names += platform::WideToAnsi(name.name + L"(" + name.refers_to + L") ");
        left += " names=" + (names == "Own(=Sheet1!$B$2) " || names == "Base(=First!$A$1) " ? "one set" : names);
        return Result(result, left);
    }
    // Workbooks the user sees besides the session's: opened from a file, or
    // embedded and running (an embedding whose load failed never ran).
    int OpenWorkbooks() const {
        int open = 0;
        for (const auto& book : world_.excel.Excel().workbooks)
            open += !book->closed && !book->is_addin && book.get() != &Book() && (book->running || !book->embedded);
        return open;
    }
    // The user's Excel settings and the session's names before every run.
    void Prepare() {
        Book().names = {NameModel{L"Own", L"=Sheet1!$B$2", true}};
        auto& app = World().excel.Excel();
        app.display_alerts = true;
        app.calculate_before_save = true;
        app.calculation = excel_standin::xlAutomatic;
    }
    std::string Untouched() const {
        return "alerts=1 calculate_before_save=1 calculation=-4105 open=0 temporary_files=0 loop=running names=one set";
    }
    // What a failing call gives, by where it stands in a merge (a merge run
    // once as it is, its calls numbered as the sweep numbers them). Failures
    // while the other part is opened (its load and run, its Application, the
    // re-protection and the link repair, which are only logged, and its
    // window, whose result is ignored) and, for the text variant, while its
    // formulas become text, leave nothing to merge: 1, silently. The close of
    // its object is not checked either. Every other failure, the merge of the
    // temporary workbook among them, is reported once and gives 0.
    Otherwise ByPlace(int slot) {
        Prepare();
        Log().Clear();
        Merge(slot);
        // A name added gives Nothing back: nobody reads it (and the sweep's
        // Nothing stands for a call that did nothing, so no name is left).
        std::string no_names = Untouched();
        no_names.replace(no_names.find("names=one set"), std::string("names=one set").size(), "names=");
        Otherwise otherwise = {{L"Names.Add=Nothing", Silent(1, texts_.emplace_back(no_names).c_str())}};
        std::map<std::wstring, int> seen;
        bool opening = true;
        bool converting = slot == 13;
        for (const auto& call : Log().Calls()) {
            if (call.kind == excel_standin::CallKind::Lookup) continue;
            const std::wstring name = call.object + L"." + call.member;
            const std::wstring numbered = name + L"#" + std::to_wstring(++seen[name]);
            if (opening) {
                opening = name != L"IOleObject.DoVerb";
                otherwise[numbered] = Silent(1);
            } else if (converting && name != L"Application.DisplayAlerts") {
                otherwise[numbered] = Silent(1);
            } else {
                converting = false;
                // The object that will not close stays loaded in Excel: nothing
                // more can close it.
                if (name == L"IOleObject.Close") otherwise[numbered] = Silent(1, Kept(" open=1"));
            }
        }
        return otherwise;
    }
    // The untouched outcome with one part changed; kept for the sweep's rows.
    const char* Kept(const char* open) {
        std::string text = Untouched();
        text.replace(text.find(" open=0"), 7, open);
        return texts_.emplace_back(text).c_str();
    }
    void Run(const std::vector<Row>& rows) { sweep::FaultSweep::RunTable(Log(), kept_, rows); }

    std::deque<std::string> texts_;
    std::string other_;
    testing_host::Held kept_;
};

TEST_F(SweepPartMerge, EveryFailingCallLeavesTheUsersExcelAsItWas) {
    const char* untouched = texts_.emplace_back(Untouched()).c_str();
    Run({
        {"XL_merge_part_spreadsheet"_row, [&] { return Merge(12); }, sweep::Gives(1, untouched), Fails(0), untouched, ByPlace(12), [&] { Prepare(); }},
        {"XL_merge_part_spreadsheet_as_text"_row, [&] { return Merge(13); }, sweep::Gives(1, untouched), Fails(0), untouched, ByPlace(13),
         [&] { Prepare(); }},
    });
}

// The user's loop runs on through a merge: closing the other part's object
// tells only that object's site that its window is hidden.
TEST_F(SweepPartMerge, AMergeLeavesTheUsersLoopRunning) {
    for (int slot : {12, 13}) {
        SCOPED_TRACE(slot);
        Prepare();
        const sweep::Outcome outcome = Merge(slot);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.outs, Untouched());
    }
}

}  // namespace
