// The typical cell entries of interface 7 against the stand-in Excel in a
// process of its own (started by COM from its LocalServer32 registration, as
// Excel is), and the same Excel calls made directly across the process as
// the baseline: both sides pay the same round trips, so the ratio says what
// the DLL adds to a session whose cost is the calls that cross the process.
//
// Each entry gets cells holding what it reads before each timed pass, every
// result is checked, the DLL and the baseline take turns to go first, and
// each row gives the medians of several runs with the spread of the ratio.
// The calls per entry are the round trips that left this process, counted
// by a COM channel hook on a separate pass: the calls on Excel's IDispatch
// (Invoke and name lookups) and the rest (remote QueryInterface and Release
// of the objects an entry takes and lets go).
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "session/XLContext.h"
#include "content/CellType.h"
#include "platform/bstr.h"
#include "platform/com_error.h"
#include "platform/dispatch_call.h"
#include "support/excel_process.h"
#include "support/host_world.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

using platform::Dispatch;
using platform::Variant;

namespace {

// Every cell pass crosses the process some hundred times: a small block.
constexpr int kRows = 8;
constexpr int kColumns = 5;
constexpr int kCells = kRows * kColumns;
constexpr int kRuns = 5;
// Bound on how long Excel may take to go after the session closed.
constexpr DWORD kExcelExitBoundMs = 15000;

// Counts the calls this process makes to other processes through COM.
class RoundTripCounter final : public IChannelHook {
public:
    long dispatch_calls = 0;
    long other_calls = 0;
    bool counting = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IChannelHook)) return E_NOINTERFACE;
        *out = static_cast<IChannelHook*>(this);
        return S_OK;
    }
    // A static object: COM's references do not own it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // Called once for every outgoing call, before its buffer is sent.
    void STDMETHODCALLTYPE ClientGetSize(REFGUID, REFIID iid, ULONG* size) override {
        *size = 0;
        if (!counting) return;
        if (IsEqualIID(iid, IID_IDispatch)) ++dispatch_calls;
        else ++other_calls;
    }
    void STDMETHODCALLTYPE ClientFillBuffer(REFGUID, REFIID, ULONG* size, void*) override { *size = 0; }
    void STDMETHODCALLTYPE ClientNotify(REFGUID, REFIID, ULONG, void*, DWORD, HRESULT) override {}
    void STDMETHODCALLTYPE ServerNotify(REFGUID, REFIID, ULONG, void*, DWORD) override {}
    void STDMETHODCALLTYPE ServerGetSize(REFGUID, REFIID, HRESULT, ULONG* size) override { *size = 0; }
    void STDMETHODCALLTYPE ServerFillBuffer(REFGUID, REFIID, ULONG* size, void*, HRESULT) override { *size = 0; }
};

// {6d1f3a52-8c2e-4b7a-9f14-3e5b2c7d9a01}: the extension id of the counter.
constexpr GUID kCounterExtension = {0x6d1f3a52, 0x8c2e, 0x4b7a, {0x9f, 0x14, 0x3e, 0x5b, 0x2c, 0x7d, 0x9a, 0x01}};

double Now() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Runs body once per cell of the block.
void EachCell(const std::function<void(int row, int col)>& body) {
    for (int row = 1; row <= kRows; ++row)
        for (int col = 0; col < kColumns; ++col) body(row, col);
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A wrong result ends the benchmark: a row must measure what it names.
struct WrongResult {
    std::string what;
    int row;
    int col;
};
void Expect(bool ok, const char* what, int row, int col) {
    if (!ok) throw WrongResult{what, row, col};
}

double NumberAt(int row, int col) { return row * 10 + col + 0.25; }

bool IsNumber(const Variant& v, double expected) { return v.vt == VT_R8 && v.dblVal == expected; }
bool IsText(const Variant& v, const wchar_t* expected) {
    return v.vt == VT_BSTR && v.bstrVal && std::wcscmp(v.bstrVal, expected) == 0;
}

struct Bench {
    const char* entry;
    std::function<void()> prepare;
    std::function<void(int, int)> through_dll;
    std::function<void(int, int)> direct;
    std::function<void()> verify;  // after a writer's pass; empty for a reader
};

int RunBenchmark(const testing_host::LoadedDll& dll, XLContext* ctx, RoundTripCounter& counter) {
    IDispatch* workbook = ctx->workbook.get();
    // The baseline's member ids, asked for once, before timing.
    const DISPID active_sheet_id = platform::IdOfName(workbook, L"ActiveSheet");
    const Dispatch first_sheet = platform::GetDispatch(workbook, active_sheet_id);
    const DISPID cells_id = platform::IdOfName(first_sheet.get(), L"Cells");
    const Dispatch some_cells = platform::GetDispatch(first_sheet.get(), cells_id);
    const DISPID item_id = platform::IdOfName(some_cells.get(), L"Item");
    const DISPID value_id = platform::IdOfName(some_cells.get(), L"Value");
    const DISPID text_id = platform::IdOfName(some_cells.get(), L"Text");
    const DISPID number_format_id = platform::IdOfName(some_cells.get(), L"NumberFormat");

    auto active = [&] { return platform::GetDispatch(workbook, active_sheet_id); };
    auto cell_of = [&](IDispatch* sheet, int row, int col) {
        const Dispatch cells = platform::GetDispatch(sheet, cells_id);
        return platform::GetDispatch(cells.get(), item_id, row, col + 1);
    };
    auto put_cell = [&](IDispatch* sheet, int row, int col, const Variant& value) {
        const Dispatch cells = platform::GetDispatch(sheet, cells_id);
        platform::Put(cells.get(), item_id, row, col + 1, value);
    };
    auto value_at = [&](int r, int c) { return platform::Get(cell_of(active().get(), r, c).get(), value_id); };

    auto fill = [&](const std::function<Variant(int, int)>& value_of) {
        EachCell([&](int r, int c) { put_cell(active().get(), r, c, value_of(r, c)); });
    };
    const auto numbers = [&] { fill([](int r, int c) { return Variant(NumberAt(r, c)); }); };
    const auto texts = [&] { fill([](int, int) { return Variant(L"bolt"); }); };
    const auto zeros = [&] { fill([](int, int) { return Variant(0.0); }); };
    auto verify = [&](const char* what, const std::function<bool(const Variant&, int, int)>& ok) {
        EachCell([&](int r, int c) { Expect(ok(value_at(r, c), r, c), what, r, c); });
    };

    double number = 0;
    char* text = nullptr;
    auto take_text = [&](const char* expected, int r, int c) {
        const bool ok = expected ? text && std::strcmp(text, expected) == 0 : text == nullptr;
        if (text) testing_host::HostHeap::Free(text);
        text = nullptr;
        Expect(ok, "text", r, c);
    };

    const Bench benches[] = {
        {"7.5 XL_set_cell_number", zeros,
         [&](int r, int c) {
             Expect(dll.Entry<int (*)(XLContext*, int, int, double)>(7, 5)(ctx, r, c, NumberAt(r, c)) == 1,
                    "XL_set_cell_number's result", r, c);
         },
         [&](int r, int c) { put_cell(active().get(), r, c, Variant(NumberAt(r, c))); },
         [&] { verify("number written", [](const Variant& v, int r, int c) { return IsNumber(v, NumberAt(r, c)); }); }},
        {"7.4 XL_set_cell_text", zeros,
         [&](int r, int c) {
             Expect(dll.Entry<int (*)(XLContext*, int, int, const char*)>(7, 4)(ctx, r, c, "042") == 1,
                    "XL_set_cell_text's result", r, c);
         },
         [&](int r, int c) {
             const Dispatch sheet = active();
             platform::Put(cell_of(sheet.get(), r, c).get(), number_format_id, L"@");
             put_cell(sheet.get(), r, c, Variant(L"042"));
         },
         [&] { verify("text set", [](const Variant& v, int, int) { return IsText(v, L"042"); }); }},
        {"7.11 XL_ask_cell_number", numbers,
         [&](int r, int c) {
             const XL_cell_type type = dll.Entry<XL_cell_type (*)(XLContext*, int, int, double*)>(7, 11)(ctx, r, c, &number);
             Expect(type == XL_cell_number && number == NumberAt(r, c), "XL_ask_cell_number's number", r, c);
         },
         [&](int r, int c) { Expect(IsNumber(value_at(r, c), NumberAt(r, c)), "Value", r, c); }, {}},
        {"7.8 XL_ask_cell_value (numbers)", numbers,
         [&](int r, int c) {
             const XL_cell_type type =
                 dll.Entry<XL_cell_type (*)(XLContext*, int, int, double*, char**)>(7, 8)(ctx, r, c, &number, &text);
             Expect(type == XL_cell_number && number == NumberAt(r, c), "XL_ask_cell_value's number", r, c);
             take_text(nullptr, r, c);
         },
         [&](int r, int c) { Expect(IsNumber(value_at(r, c), NumberAt(r, c)), "Value", r, c); }, {}},
        {"7.10 XL_ask_cell_text (texts)", texts,
         [&](int r, int c) {
             const XL_cell_type type = dll.Entry<XL_cell_type (*)(XLContext*, int, int, char**)>(7, 10)(ctx, r, c, &text);
             Expect(type == XL_cell_string, "XL_ask_cell_text's type", r, c);
             take_text("bolt", r, c);
         },
         [&](int r, int c) {
             const Dispatch cell = cell_of(active().get(), r, c);
             Expect(IsText(platform::Get(cell.get(), value_id), L"bolt"), "Value", r, c);
             Expect(IsText(platform::Get(cell.get(), text_id), L"bolt"), "Text", r, c);
         }, {}},
    };

    auto timed_pass = [&](const Bench& bench, const std::function<void(int, int)>& side) {
        bench.prepare();
        const double start = Now();
        EachCell(side);
        const double seconds = Now() - start;
        if (bench.verify) bench.verify();
        return seconds * 1e6 / kCells;
    };
    struct PerCall {
        double dispatch;
        double other;
    };
    auto round_trips = [&](const Bench& bench, const std::function<void(int, int)>& side) {
        bench.prepare();
        counter.dispatch_calls = counter.other_calls = 0;
        counter.counting = true;
        EachCell(side);
        counter.counting = false;
        return PerCall{static_cast<double>(counter.dispatch_calls) / kCells,
                       static_cast<double>(counter.other_calls) / kCells};
    };

    std::printf("%d cells per entry and pass, %d runs with the DLL and the baseline taking turns to go first.\n"
                "Excel runs in its own process; the baseline makes the same Excel calls directly from this\n"
                "process. Round trips are per call of the entry: calls on Excel's IDispatch, then the\n"
                "remote QueryInterface/Release calls of COM's own.\n\n",
                kCells, kRuns);
    std::printf("%-32s %9s %10s %6s %12s %8s %8s %8s %8s\n", "entry", "DLL us", "direct us", "ratio", "ratio spread",
                "DLL disp", "DLL oth", "dir disp", "dir oth");
    for (const Bench& bench : benches) {
        std::vector<double> dll_us, direct_us, ratios;
        for (int run = 0; run < kRuns; ++run) {
            // The two sides take turns to go first.
            const bool dll_first = run % 2 == 0;
            const double first = timed_pass(bench, dll_first ? bench.through_dll : bench.direct);
            const double second = timed_pass(bench, dll_first ? bench.direct : bench.through_dll);
            dll_us.push_back(dll_first ? first : second);
            direct_us.push_back(dll_first ? second : first);
            ratios.push_back(dll_us.back() / direct_us.back());
        }
        const PerCall dll_trips = round_trips(bench, bench.through_dll);
        const PerCall direct_trips = round_trips(bench, bench.direct);
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        char spread[32];
        std::snprintf(spread, sizeof spread, "%.2f-%.2f", *low, *high);
        std::printf("%-32s %9.0f %10.0f %6.2f %12s %8.2f %8.2f %8.2f %8.2f\n", bench.entry, MedianOf(dll_us),
                    MedianOf(direct_us), MedianOf(ratios), spread, dll_trips.dispatch, dll_trips.other,
                    direct_trips.dispatch, direct_trips.other);
        std::fflush(stdout);
    }
    return 0;
}

// One session against Excel in its own process; the benchmark in between.
int Run(RoundTripCounter& counter) {
    testing_host::LocalServerRegistration registration;
    if (!registration.ok()) {
        std::fprintf(stderr, "registering the stand-in as a local server failed\n");
        return 1;
    }
    testing_host::EnsureAddinBesideDll();
    testing_host::LoadedDll dll;
    dll.Entry<void (*)(void* (*)(std::size_t), void (*)(void*))>(0, 0)(testing_host::HostHeap::Alloc,
                                                                        testing_host::HostHeap::Free);
    wchar_t temp[MAX_PATH], part[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    GetTempFileNameW(temp, L"obn", 0, part);
    DeleteFileW(part);
    const std::string part_file = platform::WideToAnsi(part);

    const int port = dll.Entry<testing_host::StartApplication>(0, 1)(1, part_file.c_str(), true);
    auto* ctx = port > 0 ? static_cast<XLContext*>(hoststub::State().ports[port].context) : nullptr;
    if (!ctx || !ctx->application) {
        std::fprintf(stderr, "the session did not start (%d)\n%s", port, hoststub::State().log.c_str());
        return 1;
    }
    IDispatch* app = ctx->application.get();
    const DWORD excel_pid = testing_host::ProcessOfWindow(platform::Get(app, platform::IdOfName(app, L"Hwnd")).as_long());
    if (excel_pid == 0 || excel_pid == GetCurrentProcessId()) {
        std::fprintf(stderr, "Excel does not run in a process of its own\n");
        return 1;
    }
    HANDLE excel_process = OpenProcess(SYNCHRONIZE, FALSE, excel_pid);

    int status = 0;
    try {
        status = RunBenchmark(dll, ctx, counter);
    } catch (const WrongResult& wrong) {
        std::fprintf(stderr, "wrong result: %s at row %d, column %d\n", wrong.what.c_str(), wrong.row, wrong.col);
        status = 1;
    } catch (const platform::ComError& error) {
        std::fprintf(stderr, "a direct Excel call failed: %08lx\n", static_cast<unsigned long>(error.Error()));
        status = 1;
    }
    if (!testing_host::MessageBoxesSeen().empty()) {
        std::fprintf(stderr, "the entries reported %zu failures\n", testing_host::MessageBoxesSeen().size());
        status = 1;
    }

    dll.Entry<testing_host::ContextEntry>(0, 3)(ctx);
    if (excel_process) {
        if (!testing_host::WaitServing(excel_process, kExcelExitBoundMs)) {
            std::fprintf(stderr, "Excel did not end after the session closed; ending the process this run started\n");
            testing_host::TerminateStartedProcess(excel_pid, kExcelExitBoundMs);
            status = 1;
        }
        CloseHandle(excel_process);
    }
    DeleteFileW(part);
    return status;
}

}  // namespace

int main() {
    OleInitialize(nullptr);
    testing_host::InstallMessageBoxCloser();
    static RoundTripCounter counter;
    if (FAILED(CoRegisterChannelHook(kCounterExtension, &counter))) {
        std::fprintf(stderr, "CoRegisterChannelHook failed\n");
        return 1;
    }
    const int status = Run(counter);
    OleUninitialize();
    return status;
}
