// Interface 3: chart sheets are created, deleted, displayed and renamed;
// interface 1 brings one to the front.
#include "ChartAccess.h"
#include "ChartDispids.h"
#include "SPRDGraph.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "hostapi/hostsys.h"

using platform::Dispatch;
using platform::Variant;
namespace chart = xl::chart;

namespace {

// Alerts off while a sheet is deleted (Excel would ask the user), and back to
// what they were on every path: left off, Excel later closes or overwrites
// without asking.
class AlertsOff {
public:
    explicit AlertsOff(IDispatch* application)
        : application_(application), before_(platform::Get(application, xl::kDisplayAlerts)) {
        platform::Put(application_, xl::kDisplayAlerts, false);
        off_ = true;
    }
    ~AlertsOff() {
        if (!off_) return;
        try {
            Restore();
        } catch (...) {
            // The entry is already failing; its report stands for both.
        }
    }
    AlertsOff(const AlertsOff&) = delete;
    AlertsOff& operator=(const AlertsOff&) = delete;
    void Restore() {
        off_ = false;
        platform::Put(application_, xl::kDisplayAlerts, before_);
    }

private:
    IDispatch* application_;
    Variant before_;
    bool off_ = false;
};

// A chart sheet's object answers for ChartType; a worksheet's does not know
// the name. Any other failure (Excel gone) is the caller's error.
bool IsChartSheet(IDispatch* sheet) {
    wchar_t name[] = L"ChartType";
    LPOLESTR names[] = {name};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = sheet->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (hr == DISP_E_UNKNOWNNAME) return false;
    platform::ThrowIfFailed(hr);
    return true;
}

// The id names a position, and the user may have inserted or moved sheets:
// a worksheet there holds the user's data, and only a chart sheet is the
// entry's to change. True (logged, nothing done) when the sheet is none.
bool RefusedAsNoChartSheet(IDispatch* sheet, const char* entry, int graph_id, const char* nothing_done) {
    if (IsChartSheet(sheet)) return false;
    ERROR_lprintf("SHEETLNK: %s: sheet %d is not a chart sheet; nothing %s\n", entry, graph_id, nothing_done);
    return true;
}

void ShowWorkbookObject(XLContext* ctx, LONG verb) {
    const platform::ComPtr<IOleObject> object = XL__session_ole_object(ctx);
    object->DoVerb(verb, nullptr, ctx->clientSite.get(), 0, nullptr, nullptr);
}

}  // namespace

int XL_create_graph(XLContext* ctx, int* graph_id) {
    return XL_ENTRY(XL_FILE_TAG(SPRDGraph), 0) {
        const Dispatch sheets = XL__get_object(XL__session_workbook(ctx), xl::kSheets);
        const Dispatch chart = XL__object_of(platform::Call(sheets.get(), xl::kAdd, Variant::Missing(),
                                                            Variant::Missing(), 1, chart::kXlChart));
        {
            // To the end of the workbook.
            const long index = platform::Get(chart.get(), xl::kIndex).as_long();
            const Dispatch added = XL__get_object(sheets.get(), xl::kItem, index);
            const long count = platform::Get(sheets.get(), xl::kCount).as_long();
            const Dispatch last = XL__get_object(sheets.get(), xl::kItem, count);
            platform::Call(added.get(), chart::kMove, Variant::Missing(), Variant(last.get()));
        }
        platform::Put(chart.get(), chart::kSizeWithWindow, true);
        *graph_id = static_cast<int>(platform::Get(chart.get(), xl::kIndex).as_long());
        {
            // Excel plots what was selected, one series per row or column; the
            // host fills the chart itself, so every one of them goes.
            const Dispatch series = XL__get_object(chart.get(), chart::kSeriesCollection);
            for (long count = platform::Get(series.get(), xl::kCount).as_long(); count > 0; --count) {
                const Dispatch last = XL__get_object(series.get(), xl::kItem, count);
                platform::Call(last.get(), xl::kDelete);
            }
        }
#ifndef SHEETLNK_LEGACY
        const Dispatch area = XL__get_object(chart.get(), chart::kChartArea);
        const Dispatch font = XL__get_object(area.get(), xl::kFont);
        const double size = platform::Get(font.get(), xl::kSize).as_double();
        if (size > 10 || size < 8) platform::Put(font.get(), xl::kSize, 10.0);
#endif
        return 1;
    } XL_END_ENTRY;
}

int XL_delete_graph(XLContext* ctx, int graph_id) {
    return XL_ENTRY(XL_FILE_TAG(SPRDGraph), 0) {
        const Dispatch application = XL__get_object(XL__session_workbook(ctx), xl::kApplication);
        AlertsOff alerts(application.get());
        Dispatch chart;
        if (!XL__translate_graphid_to_chartobject(ctx, graph_id, chart)) {
            alerts.Restore();
            return 0;
        }
        if (RefusedAsNoChartSheet(chart.get(), "XL_delete_graph", graph_id, "deleted")) {
            alerts.Restore();
            return 0;
        }
        platform::Call(chart.get(), xl::kDelete);
        alerts.Restore();
        return 1;
    } XL_END_ENTRY;
}

int XL_display_graph(XLContext* ctx, int graph_id) {
    return XL_ENTRY(XL_FILE_TAG(SPRDGraph), 0) {
        Dispatch chart;
        if (!XL__translate_graphid_to_chartobject(ctx, graph_id, chart)) return 0;
        ShowWorkbookObject(ctx, OLEIVERB_OPEN);
        const Dispatch application = XL__get_object(XL__session_workbook(ctx), xl::kApplication);
        const double height = platform::Get(application.get(), xl::kHeight).as_double();
        const double width = platform::Get(application.get(), xl::kWidth).as_double();
        const Dispatch window = XL__get_object(application.get(), xl::kActiveWindow);
        platform::Put(window.get(), xl::kWidth, width - 50);
        platform::Put(window.get(), xl::kHeight, height - 120);
        platform::Call(chart.get(), xl::kActivate);
        return 1;
    } XL_END_ENTRY;
}

int XL_rename_graph(XLContext* ctx, int graph_id, const char* name) {
    return XL_ENTRY(XL_FILE_TAG(SPRDGraph), 0) {
        Dispatch chart;
        if (!XL__translate_graphid_to_chartobject(ctx, graph_id, chart)) return 0;
        if (RefusedAsNoChartSheet(chart.get(), "XL_rename_graph", graph_id, "renamed")) return 0;
        platform::Put(chart.get(), xl::kName, platform::Bstr::FromAnsi(name));
        return 1;
    } XL_END_ENTRY;
}

bool XL_show_graph(XLContext* ctx, int graph_id) {
    return XL_ENTRY(XL_FILE_TAG(SPRDDisp), false) {
        Dispatch chart;
        if (!XL__translate_graphid_to_chartobject(ctx, graph_id, chart)) return false;
        platform::Call(chart.get(), xl::kActivate);
        ShowWorkbookObject(ctx, OLEIVERB_SHOW);
        return true;
    } XL_END_ENTRY;
}
