// Writes and reads 10,000 cells through interface 7's slots against the
// stand-in Excel, and makes the same Excel calls directly as the baseline.
// Prints, per entry, microseconds per call for both, their ratio, and the
// Excel calls (Invoke and name lookups) that each call of the entry made.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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

        double number = 0;
        char* text = nullptr;
        auto free_text = [&] {
            if (text) testing_host::HostHeap::Free(text);
            text = nullptr;
        };

        struct Bench {
            const char* entry;
            std::function<void(int, int)> through_dll;
            std::function<void(int, int)> direct;
        };
        const auto& dll = world.dll;
        const Bench benches[] = {
            {"7.5 XL_set_cell_number",
             [&](int r, int c) { dll.Entry<int (*)(XLContext*, int, int, double)>(7, 5)(ctx, r, c, r + c * 0.5); },
             [&](int r, int c) { put_cell(active().pdispVal, r, c, Variant(r + c * 0.5)); }},
            {"7.7 XL_put_cell_number",
             [&](int r, int c) { dll.Entry<void (*)(XLContext*, int, int, double)>(7, 7)(ctx, r, c, r * 2.0); },
             [&](int r, int c) { put_cell(active().pdispVal, r, c, Variant(r * 2.0)); }},
            {"7.6 XL_put_cell_string",
             [&](int r, int c) { dll.Entry<void (*)(XLContext*, int, int, const char*)>(7, 6)(ctx, r, c, "bolt"); },
             [&](int r, int c) { put_cell(active().pdispVal, r, c, Variant(L"bolt")); }},
            {"7.4 XL_set_cell_text",
             [&](int r, int c) { dll.Entry<int (*)(XLContext*, int, int, const char*)>(7, 4)(ctx, r, c, "042"); },
             [&](int r, int c) {
                 const Variant sheet = active();
                 {
                     const Variant cell = cell_of(sheet.pdispVal, r, c);
                     Invoke(cell.pdispVal, number_format_id, DISPATCH_PROPERTYPUT, {Variant(L"@")});
                 }
                 put_cell(sheet.pdispVal, r, c, Variant(L"042"));
             }},
            {"7.8 XL_ask_cell_value",
             [&](int r, int c) {
                 dll.Entry<XL_cell_type (*)(XLContext*, int, int, double*, char**)>(7, 8)(ctx, r, c, &number, &text);
                 free_text();
             },
             [&](int r, int c) { GetValue(cell_of(active().pdispVal, r, c).pdispVal, value_id); }},
            {"7.11 XL_ask_cell_number",
             [&](int r, int c) { dll.Entry<XL_cell_type (*)(XLContext*, int, int, double*)>(7, 11)(ctx, r, c, &number); },
             [&](int r, int c) { GetValue(cell_of(active().pdispVal, r, c).pdispVal, value_id); }},
            {"7.10 XL_ask_cell_text",
             [&](int r, int c) {
                 dll.Entry<XL_cell_type (*)(XLContext*, int, int, char**)>(7, 10)(ctx, r, c, &text);
                 free_text();
             },
             [&](int r, int c) {
                 const Variant cell = cell_of(active().pdispVal, r, c);
                 GetValue(cell.pdispVal, value_id);
                 GetValue(cell.pdispVal, text_id);
             }},
            {"7.14 XL_ask_sheet_cell_value",
             [&](int r, int c) {
                 dll.Entry<XL_cell_type (*)(XLContext*, int, int, int, double*, char**)>(7, 14)(ctx, r, c, 1, &number,
                                                                                               &text);
                 free_text();
             },
             [&](int r, int c) {
                 const Variant sheets = GetValue(workbook, sheets_id);
                 const Variant sheet = GetValue(sheets.pdispVal, sheets_item_id, {Variant(1)});
                 GetValue(cell_of(sheet.pdispVal, r, c).pdispVal, value_id);
             }},
        };

        // Every cell exists before the timing starts, for both sides alike.
        Time(benches[0].direct);
        log.Clear();

        std::printf("%d cells per entry; Excel calls are per call of the entry (the baseline's %zu name lookups were "
                    "made once, before timing)\n\n",
                    kCells, baseline_lookups);
        std::printf("%-30s %12s %12s %7s %14s %14s\n", "entry", "DLL us/call", "direct us", "ratio", "DLL invokes",
                    "DLL lookups");
        for (const Bench& bench : benches) {
            log.Clear();
            const double through_dll = Time(bench.through_dll);
            const Counts dll_counts = CountAndClear(log);
            const double direct = Time(bench.direct);
            const Counts direct_counts = CountAndClear(log);
            const double dll_us = through_dll * 1e6 / kCells;
            const double direct_us = direct * 1e6 / kCells;
            std::printf("%-30s %12.2f %12.2f %7.2f %14.2f %14.2f\n", bench.entry, dll_us, direct_us, dll_us / direct_us,
                        static_cast<double>(dll_counts.invokes) / kCells,
                        static_cast<double>(dll_counts.lookups) / kCells);
            if (dll_counts.invokes != direct_counts.invokes) {
                std::printf("  (the baseline made %zu invokes, the DLL %zu)\n", direct_counts.invokes,
                            dll_counts.invokes);
            }
        }
        if (!testing_host::MessageBoxesSeen().empty()) {
            std::fprintf(stderr, "the entries reported %zu failures\n", testing_host::MessageBoxesSeen().size());
            status = 1;
        }
    }
    OleUninitialize();
    return status;
}
