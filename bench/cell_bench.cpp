// Writes and reads 10,000 cells through interface 7's slots against the
// stand-in Excel, and makes the same Excel calls directly as the baseline.
// The baseline is the stand-in Excel itself, in this process: the ratio says
// what the DLL adds to the Excel calls it makes, not how fast Excel is.
//
// Each entry gets cells holding what it reads (numbers for the number reads,
// text for the text read) before each timed pass, and every result is
// checked: a return code, a value read back, a cell written. The DLL and the
// baseline run in turns, each first in every other run; the stand-in's call
// log is off while timing (a separate pass counts the calls). Prints, per
// entry, the median microseconds per call of both sides over the runs, the
// median ratio with its spread (lowest and highest), and the Excel calls each
// call of the entry made. Then, untimed, the Excel calls and the name
// lookups of a few display and menu entries, on a first and a later call.
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "content/CellType.h"
#include "hostapi/host_records.h"
#include "platform/variant.h"
#include "support/host_world.h"
#include "support/message_boxes.h"
#include "support/session_world.h"

using platform::Variant;

namespace {

constexpr int kRows = 100;
constexpr int kColumns = 100;
constexpr int kCells = kRows * kColumns;

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Runs body once per cell; the seconds it took.
double Time(const std::function<void(int row, int col)>& body) {
    const double start = Seconds();
    for (int row = 1; row <= kRows; ++row)
        for (int col = 0; col < kColumns; ++col) body(row, col);
    return Seconds() - start;
}

// Raw IDispatch::Invoke with the arguments in their natural order.
Variant Invoke(IDispatch* object, DISPID member, WORD flags, std::vector<Variant> args = {}) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    if (flags == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    Variant result;
    const HRESULT hr = object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result.put(), nullptr, nullptr);
    if (FAILED(hr)) {
        std::fprintf(stderr, "Invoke of %ld failed: %08lx\n", static_cast<long>(member), static_cast<unsigned long>(hr));
        std::exit(1);
    }
    return result;
}
constexpr WORD kGet = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

Variant GetValue(IDispatch* object, DISPID member, std::vector<Variant> args = {}) {
    return Invoke(object, member, kGet, std::move(args));
}

DISPID Lookup(IDispatch* object, const wchar_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
        std::fprintf(stderr, "no member %ls\n", name);
        std::exit(1);
    }
    return id;
}

struct Counts {
    std::size_t invokes = 0;
    std::size_t lookups = 0;
};

Counts CountAndClear(excel_standin::CallLog& log) {
    Counts counts;
    for (const auto& call : log.Calls()) {
        if (call.kind == excel_standin::CallKind::Lookup) ++counts.lookups;
        else ++counts.invokes;
    }
    log.Clear();
    return counts;
}

// Stops the benchmark when a result is not what the entry or the baseline must give.
void Check(bool ok, const char* what, int row, int col) {
    if (ok) return;
    std::fprintf(stderr, "wrong result: %s at row %d, column %d\n", what, row, col);
    std::exit(1);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

constexpr int kRuns = 9;

double NumberAt(int row, int col) { return row + col * 0.5; }

}  // namespace

int main() {
    OleInitialize(nullptr);
    testing_host::InstallMessageBoxCloser();
    int status = 0;
    {
        testing_host::SessionWorld world;
        const int port = world.Start(world.PartPath("bench.prt"), true);
        XLContext* ctx = port > 0 ? world.Context(port) : nullptr;
        if (!ctx) {
            std::fprintf(stderr, "the session did not start (%d)\n%s", port, hoststub::State().log.c_str());
            return 1;
        }
        auto& log = world.excel.Log();
        IDispatch* workbook = ctx->workbook.get();

        // The baseline's member ids, asked for once.
        log.Clear();
        const DISPID active_sheet_id = Lookup(workbook, L"ActiveSheet");
        const DISPID sheets_id = Lookup(workbook, L"Sheets");
        const Variant sheet_value = GetValue(workbook, active_sheet_id);
        const DISPID cells_id = Lookup(sheet_value.pdispVal, L"Cells");
        const Variant cells_value = GetValue(sheet_value.pdispVal, cells_id);
        const DISPID item_id = Lookup(cells_value.pdispVal, L"Item");
        const DISPID value_id = Lookup(cells_value.pdispVal, L"Value");
        const DISPID text_id = Lookup(cells_value.pdispVal, L"Text");
        const DISPID number_format_id = Lookup(cells_value.pdispVal, L"NumberFormat");
        const Variant sheets_value = GetValue(workbook, sheets_id);
        const DISPID sheets_item_id = Lookup(sheets_value.pdispVal, L"Item");
        const std::size_t baseline_lookups = CountAndClear(log).lookups;

        auto cell_of = [&](IDispatch* sheet, int row, int col) {
            const Variant cells = GetValue(sheet, cells_id);
            return GetValue(cells.pdispVal, item_id, {Variant(row), Variant(col + 1)});
        };
        auto put_cell = [&](IDispatch* sheet, int row, int col, Variant value) {
            const Variant cells = GetValue(sheet, cells_id);
            Invoke(cells.pdispVal, item_id, DISPATCH_PROPERTYPUT, {Variant(row), Variant(col + 1), std::move(value)});
        };
        auto active = [&] { return GetValue(workbook, active_sheet_id); };
        auto value_at = [&](int r, int c) { return GetValue(cell_of(active().pdispVal, r, c).pdispVal, value_id); };
        auto is_number = [](const Variant& v, double expected) { return v.vt == VT_R8 && v.dblVal == expected; };
        auto is_text = [](const Variant& v, const wchar_t* expected) {
            return v.vt == VT_BSTR && v.bstrVal && std::wcscmp(v.bstrVal, expected) == 0;
        };

        double number = 0;
        char* text = nullptr;
        // Takes the text an entry returned, checks it and frees it.
        auto take_text = [&](const char* expected, int r, int c) {
            Check(expected ? text && std::strcmp(text, expected) == 0 : text == nullptr, "text", r, c);
            if (text) testing_host::HostHeap::Free(text);
            text = nullptr;
        };

        // What the cells hold before a timed pass (untimed, log off).
        auto fill = [&](const std::function<Variant(int, int)>& value_of) {
            excel_standin::CallLog::QuietScope quiet(log);
            Time([&](int r, int c) { put_cell(active().pdispVal, r, c, value_of(r, c)); });
        };
        const auto numbers = [&] { fill([](int r, int c) { return Variant(NumberAt(r, c)); }); };
        const auto texts = [&] { fill([](int, int) { return Variant(L"bolt"); }); };
        const auto zeros = [&] { fill([](int, int) { return Variant(0.0); }); };
        // What the cells must hold after a timed pass of a writer.
        auto verify = [&](const char* what, const std::function<bool(const Variant&, int, int)>& ok) {
            excel_standin::CallLog::QuietScope quiet(log);
            Time([&](int r, int c) { Check(ok(value_at(r, c), r, c), what, r, c); });
        };

        struct Bench {
            const char* entry;
            std::function<void()> prepare;
            std::function<void(int, int)> through_dll;
            std::function<void(int, int)> direct;
            std::function<void()> verify;  // after a writer's pass; empty for a reader
        };
        const auto& dll = world.dll;
        const Bench benches[] = {
            {"7.5 XL_set_cell_number", zeros,
             [&](int r, int c) {
                 const int result = dll.Entry<int (*)(XLContext*, int, int, double)>(7, 5)(ctx, r, c, NumberAt(r, c));
                 Check(result == 1, "XL_set_cell_number's result", r, c);
             },
             [&](int r, int c) { put_cell(active().pdispVal, r, c, Variant(NumberAt(r, c))); },
             [&] { verify("number written", [&](const Variant& v, int r, int c) { return is_number(v, NumberAt(r, c)); }); }},
            {"7.7 XL_put_cell_number", zeros,
             [&](int r, int c) { dll.Entry<void (*)(XLContext*, int, int, double)>(7, 7)(ctx, r, c, r * 2.0); },
             [&](int r, int c) { put_cell(active().pdispVal, r, c, Variant(r * 2.0)); },
             [&] { verify("number put", [&](const Variant& v, int r, int) { return is_number(v, r * 2.0); }); }},
            {"7.6 XL_put_cell_string", zeros,
             [&](int r, int c) { dll.Entry<void (*)(XLContext*, int, int, const char*)>(7, 6)(ctx, r, c, "bolt"); },
             [&](int r, int c) { put_cell(active().pdispVal, r, c, Variant(L"bolt")); },
             [&] { verify("string put", [&](const Variant& v, int, int) { return is_text(v, L"bolt"); }); }},
            {"7.4 XL_set_cell_text", zeros,
             [&](int r, int c) {
                 const int result = dll.Entry<int (*)(XLContext*, int, int, const char*)>(7, 4)(ctx, r, c, "042");
                 Check(result == 1, "XL_set_cell_text's result", r, c);
             },
             [&](int r, int c) {
                 const Variant sheet = active();
                 {
                     const Variant cell = cell_of(sheet.pdispVal, r, c);
                     Invoke(cell.pdispVal, number_format_id, DISPATCH_PROPERTYPUT, {Variant(L"@")});
                 }
                 put_cell(sheet.pdispVal, r, c, Variant(L"042"));
             },
             [&] { verify("text set", [&](const Variant& v, int, int) { return is_text(v, L"042"); }); }},
            {"7.8 XL_ask_cell_value (numbers)", numbers,
             [&](int r, int c) {
                 const XL_cell_type type =
                     dll.Entry<XL_cell_type (*)(XLContext*, int, int, double*, char**)>(7, 8)(ctx, r, c, &number, &text);
                 Check(type == XL_cell_number && number == NumberAt(r, c), "XL_ask_cell_value's number", r, c);
                 take_text(nullptr, r, c);
             },
             [&](int r, int c) { Check(is_number(value_at(r, c), NumberAt(r, c)), "Value", r, c); }, {}},
            {"7.11 XL_ask_cell_number", numbers,
             [&](int r, int c) {
                 const XL_cell_type type =
                     dll.Entry<XL_cell_type (*)(XLContext*, int, int, double*)>(7, 11)(ctx, r, c, &number);
                 Check(type == XL_cell_number && number == NumberAt(r, c), "XL_ask_cell_number's number", r, c);
             },
             [&](int r, int c) { Check(is_number(value_at(r, c), NumberAt(r, c)), "Value", r, c); }, {}},
            {"7.10 XL_ask_cell_text (texts)", texts,
             [&](int r, int c) {
                 const XL_cell_type type = dll.Entry<XL_cell_type (*)(XLContext*, int, int, char**)>(7, 10)(ctx, r, c, &text);
                 Check(type == XL_cell_string, "XL_ask_cell_text's type", r, c);
                 take_text("bolt", r, c);
             },
             [&](int r, int c) {
                 const Variant cell = cell_of(active().pdispVal, r, c);
                 Check(is_text(GetValue(cell.pdispVal, value_id), L"bolt"), "Value", r, c);
                 Check(is_text(GetValue(cell.pdispVal, text_id), L"bolt"), "Text", r, c);
             }, {}},
            {"7.14 XL_ask_sheet_cell_value (numbers)", numbers,
             [&](int r, int c) {
                 const XL_cell_type type = dll.Entry<XL_cell_type (*)(XLContext*, int, int, int, double*, char**)>(7, 14)(
                     ctx, r, c, 1, &number, &text);
                 Check(type == XL_cell_number && number == NumberAt(r, c), "XL_ask_sheet_cell_value's number", r, c);
                 Check(text != nullptr, "XL_ask_sheet_cell_value's number text", r, c);
                 if (text) testing_host::HostHeap::Free(text);
                 text = nullptr;
             },
             [&](int r, int c) {
                 const Variant sheets = GetValue(workbook, sheets_id);
                 const Variant sheet = GetValue(sheets.pdispVal, sheets_item_id, {Variant(1)});
                 Check(is_number(GetValue(cell_of(sheet.pdispVal, r, c).pdispVal, value_id), NumberAt(r, c)), "Value", r,
                       c);
             }, {}},
        };

        // One timed pass of one side: the fixture first, the log off while timing.
        auto timed_pass = [&](const Bench& bench, const std::function<void(int, int)>& side) {
            bench.prepare();
            double seconds;
            {
                excel_standin::CallLog::QuietScope quiet(log);
                seconds = Time(side);
            }
            if (bench.verify) bench.verify();
            return seconds * 1e6 / kCells;
        };
        // The Excel calls one call of a side makes, counted on the first row with the log on.
        auto calls_per_call = [&](const Bench& bench, const std::function<void(int, int)>& side) {
            bench.prepare();
            log.Clear();
            for (int c = 0; c < kColumns; ++c) side(1, c);
            const Counts counts = CountAndClear(log);
            return std::pair<double, double>(static_cast<double>(counts.invokes) / kColumns,
                                             static_cast<double>(counts.lookups) / kColumns);
        };

        std::printf("%d cells per entry and pass, %d runs with the DLL and the baseline taking turns to go first.\n"
                    "The baseline is the stand-in Excel in this process, called directly (its %zu name lookups made\n"
                    "once, before timing). Excel calls are per call of the entry.\n\n",
                    kCells, kRuns, baseline_lookups);
        std::printf("%-38s %11s %11s %7s %13s %9s %9s %9s\n", "entry", "DLL us", "direct us", "ratio", "ratio spread",
                    "DLL inv", "DLL look", "base inv");
        for (const Bench& bench : benches) {
            std::vector<double> dll_us, direct_us, ratios;
            for (int run = 0; run < kRuns; ++run) {
                double d = 0, b = 0;
                if (run % 2 == 0) {
                    d = timed_pass(bench, bench.through_dll);
                    b = timed_pass(bench, bench.direct);
                } else {
                    b = timed_pass(bench, bench.direct);
                    d = timed_pass(bench, bench.through_dll);
                }
                dll_us.push_back(d);
                direct_us.push_back(b);
                ratios.push_back(d / b);
            }
            const auto dll_calls = calls_per_call(bench, bench.through_dll);
            const auto direct_calls = calls_per_call(bench, bench.direct);
            const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
            char spread[32];
            std::snprintf(spread, sizeof spread, "%.2f-%.2f", *low, *high);
            std::printf("%-38s %11.2f %11.2f %7.2f %13s %9.2f %9.2f %9.2f\n", bench.entry, Median(dll_us),
                        Median(direct_us), Median(ratios), spread, dll_calls.first, dll_calls.second,
                        direct_calls.first);
        }

        // The display and menu entries are not timed: their cost against a
        // real Excel is their round trips. Counted on a first call (Office
        // member names are looked up then) and on a later one.
        struct Counted {
            const char* entry;
            std::function<void()> call;
            std::function<bool()> done;  // what the call must have changed
        };
        auto& excel = world.excel.Excel();
        const auto bar = excel.CommandBar(L"Worksheet Menu Bar");
        const auto file_item = [&]() -> excel_standin::ControlModel& { return *bar->controls.front()->controls.front(); };
        const Counted counted[] = {
            {"1.8 XL_show_spreadsheet", [&] { dll.Entry<void (*)(XLContext*)>(1, 8)(ctx); },
             [&] { return ctx->workbook && excel_standin::BookOf(ctx->workbook.get())->window->width == 750; }},
            {"2.5 XL_rename_menu", [&] { dll.Entry<void (*)(XLContext*, int, const char*)>(2, 5)(ctx, 1, "Part &File"); },
             [&] { return bar->controls.front()->caption == L"Part &File"; }},
            {"2.8 XL_enable_menu_item", [&] { dll.Entry<void (*)(XLContext*, int, int, int)>(2, 8)(ctx, 1, 1, 0); },
             [&] { return !file_item().enabled; }},
            {"2.9 XL_rename_menu_item",
             [&] { dll.Entry<void (*)(XLContext*, int, int, const char*)>(2, 9)(ctx, 1, 1, "&New part"); },
             [&] { return file_item().caption == L"&New part"; }},
        };
        std::printf("\nExcel calls per call of the display and menu entries (not timed):\n\n");
        std::printf("%-38s %9s %14s %14s\n", "entry", "DLL inv", "look (first)", "look (later)");
        for (const Counted& entry : counted) {
            log.Clear();
            entry.call();
            Check(entry.done(), entry.entry, 0, 0);
            const Counts first = CountAndClear(log);
            entry.call();
            Check(entry.done(), entry.entry, 0, 0);
            const Counts later = CountAndClear(log);
            std::printf("%-38s %9zu %14zu %14zu\n", entry.entry, later.invokes, first.lookups, later.lookups);
        }
        if (!testing_host::MessageBoxesSeen().empty()) {
            std::fprintf(stderr, "the entries reported %zu failures\n", testing_host::MessageBoxesSeen().size());
            status = 1;
        }
    }
    OleUninitialize();
    return status;
}
