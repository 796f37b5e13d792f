// The fault sweep: an entry is called once as it is (its representative
// call, whose result and out-parameters are checked), the Excel calls it makes
// are read from the stand-in's call log, and then it is called once more for
// each of those calls with that one call failing: with an HRESULT and Excel's
// EXCEPINFO; once more with a transport failure (the call never reaches
// Excel: RPC_E_DISCONNECTED or RPC_S_SERVER_UNAVAILABLE, taking turns);
// where the call gave back an object, once more with Nothing (a null
// dispatch); and each name lookup (GetIDsOfNames) once with an unknown name
// and once with a transport failure.
// Every run checks the entry's result, its out-parameters, the reports (box
// and log line), and the leak accounting. When the representative call looked
// names up, it is made once more and the calls of that second run are the
// ones failed: the DLL keeps some names once looked up.
//
// A table of rows, one per entry; a row for a new entry is one line:
//   {"XL_set_cell_number"_row, [&] { return sweep::Result(set_number(ctx(), 2, 1, 1.5)); }, sweep::Gives(1), sweep::Fails(0)},
// Every slot of the nine host tables needs a row in the sweep program: a
// row's name, its entry's name alone or followed by a blank and the case
// ("XL_set_axis (set)"_row), is listed as the program starts for each row
// compiled into it, and sweep_coverage_test finds every entry among them.
#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "standin/excel/call_log.h"
#include "support/leak_accounting.h"

namespace sweep {

enum class Report { Once, Silent, AtMostOnce };

// What one call of an entry gave the host.
struct Outcome {
    long long result = 0;          // the return value (0 for an entry that returns nothing)
    std::string outs;              // the out-parameters as text, "" when the entry has none
    std::set<void*> handed;        // host blocks the entry handed over; the sweep frees them
};
Outcome Result(long long result, std::string outs = {}, std::set<void*> handed = {});

// Result values that stand for a set of results.
inline constexpr long long kAnyResult = -0x7fffffffffffff00LL;    // not checked
inline constexpr long long kAnyNegative = -0x7fffffffffffff01LL;  // a failure code (< 0)

// What a run with a failing Excel call must give.
struct Expect {
    long long result = 0;
    const char* outs = nullptr;  // the out-parameters after the run; null: as they were before (see Row)
    Report report = Report::Once;
};
inline Expect Fails(long long result, const char* outs = nullptr) { return {result, outs, Report::Once}; }
inline Expect Silent(long long result, const char* outs = nullptr) { return {result, outs, Report::Silent}; }
inline Expect AtMostOnce(long long result, const char* outs = nullptr) { return {result, outs, Report::AtMostOnce}; }
// What the representative call must give: a result and the out-parameters, reporting nothing.
inline Expect Gives(long long result, const char* outs = "") { return {result, outs, Report::Silent}; }

// How a run makes its one Excel call fail.
enum class Failing { Excel, Transport, Nothing, Lookup, LookupTransport };

// Lists a row's name among the compiled rows; true.
bool ListCompiledRow(const char* name);
// The names of the rows compiled into this program.
const std::set<std::string>& CompiledRows();

// A row's name as a literal, "XL_set_axis (set)"_row: the literal lists
// itself among the compiled rows before the program's tests run, so that
// a row counts only where it is compiled (not when it is commented out, nor
// in a build whose conditions leave it out).
template <std::size_t N>
struct RowText {
    char text[N];
    constexpr RowText(const char (&literal)[N]) { std::copy_n(literal, N, text); }
};
template <RowText Text>
struct CompiledRow {
    static inline const bool listed = ListCompiledRow(Text.text);
};
class RowName {
public:
    explicit RowName(const char* text, const bool* listed) : text_(text) { (void)listed; }
    // A row of something other than an entry of the host tables.
    static RowName Unlisted(const char* text) { return RowName(text, nullptr); }
    const char* text() const { return text_; }

private:
    const char* text_;
};

struct Row {
    RowName entry;
    // Calls the entry with fresh out-parameters (set to values that are
    // never results) and tells what it gave.
    std::function<Outcome()> call;
    // What the representative call gives.
    Expect success;
    Expect on_failure;
    // Out-parameters untouched, as `call` sets them up; the default
    // expectation of `outs` when on_failure.outs is null.
    const char* untouched_outs = "";
    // Excel calls whose failure the entry answers otherwise: "Object.Member",
    // or "Object.Member#n" for its nth call in the entry; with "=Nothing",
    // "=Transport" or "=Lookup" behind either, only for that way of failing
    // (checked first). A lookup's #n counts the lookups of the name.
    std::map<std::wstring, Expect> otherwise = {};
    // Puts the fixture back (the model, the active sheet) before each run;
    // its Excel calls, if any, are neither logged for the sweep nor failed.
    std::function<void()> prepare = {};
    // Undoes what the run left (closes a session a row started), before the
    // leak accounting; quiet like prepare.
    std::function<void()> cleanup = {};
    // An entry that makes no Excel call: its run is checked once, nothing is failed.
    bool calls_excel = true;
};

class FaultSweep {
public:
    // kept: what the session keeps (taken once it has started).
    FaultSweep(excel_standin::CallLog& log, testing_host::Held kept) : log_(log), kept_(std::move(kept)) {}
    // Sweeps every row; failures are reported through gtest with the row
    // and the failing call.
    void Run(const std::vector<Row>& rows);
    int entries() const { return entries_; }
    int failing_runs() const { return failing_runs_; }

    // Sweeps the rows, prints the counts and records them as the test's
    // properties "entries" and "failing_runs".
    static void RunTable(excel_standin::CallLog& log, const testing_host::Held& kept, const std::vector<Row>& rows);

private:
    // Runs the row once with the one failure; the calls it made (lookups too).
    std::vector<excel_standin::LoggedCall> RunOne(const Row& row, const excel_standin::LoggedCall* failing, int nth,
                                                  Failing how);

    excel_standin::CallLog& log_;
    testing_host::Held kept_;
    int entries_ = 0;
    int failing_runs_ = 0;
    int transport_turn_ = 0;
};

}  // namespace sweep

template <sweep::RowText Text>
sweep::RowName operator""_row() {
    return sweep::RowName(Text.text, &sweep::CompiledRow<Text>::listed);
}
