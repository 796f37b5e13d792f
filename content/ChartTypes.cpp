// Interface 3: a chart's type, legend and title. A set mask bit puts the
// record's field into Excel, a clear bit reads Excel back into it.
#include "ChartAccess.h"
#include "ChartDispids.h"
#include "SPRDGraph.h"
#include "shared/AttributeConverters.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"

using platform::Dispatch;
using platform::Variant;
namespace chart = xl::chart;

namespace {

bool IsXYLineType(long type) {
    return type == chart::kXlXYScatterLines || type == chart::kXlXYScatterSmooth ||
           type == chart::kXlXYScatterLinesNoMarkers || type == chart::kXlXYScatterSmoothNoMarkers;
}

// Sets the chart type for a host graph kind. Turning an XY line chart into
// another one keeps the first series' markers on every series.
void PutGraphKind(IDispatch* chart_sheet, int kind) {
    const Dispatch collection = XL__get_object(chart_sheet, chart::kSeriesCollection);
    const long type = kind == 2 ? chart::kXlBarStacked : kind == 3 ? chart::kXlPie : chart::kXlXYScatterLines;
    const bool keeps_markers = kind == 0 || kind == 1 || (kind >= 4 && kind <= 7);
    Variant marker;
    if (keeps_markers && IsXYLineType(platform::Get(chart_sheet, chart::kChartType).as_long()) &&
        platform::Get(collection.get(), xl::kCount).as_long() != 0) {
        const Dispatch first = XL__get_object(collection.get(), xl::kItem, 1);
        marker = platform::Get(first.get(), chart::kMarkerStyle);
    }
    platform::Put(chart_sheet, chart::kChartType, static_cast<int>(type));
    if (marker.vt == VT_EMPTY) return;
    for (int i = 1; i <= platform::Get(collection.get(), xl::kCount).as_long(); ++i) {
        const Dispatch series = XL__get_object(collection.get(), xl::kItem, i);
        platform::Put(series.get(), chart::kMarkerStyle, marker);
    }
}

Dispatch TitleFont(IDispatch* chart_sheet) {
    const Dispatch title = XL__get_object(chart_sheet, chart::kChartTitle);
    return XL__get_object(title.get(), xl::kFont);
}

}  // namespace

int XL_set_graph_type_title(XLContext* ctx, int graph_id, XL_graph_type_t* rec, int mask) {
    mask &= 0xff;
    return XL_ENTRY(XL_FILE_TAG(SPRDGraph), 0) {
        Dispatch chart_sheet;
        if (!XL__translate_graphid_to_chartobject(ctx, graph_id, chart_sheet)) return 0;
        int result = 1;

        if (mask & 0x01) {
            PutGraphKind(chart_sheet.get(), rec->kind);
        } else {
            const long type = platform::Get(chart_sheet.get(), chart::kChartType).as_long();
            rec->kind = type == chart::kXlBarStacked ? 2 : type == chart::kXlPie ? 3 : 0;
        }

        if (mask & 0x02) result = 0;
        else rec->reserved_1 = 0;
        if (!(mask & 0x04)) rec->reserved_2 = 0;

        if (mask & 0x08) platform::Put(chart_sheet.get(), xl::kHasLegend, rec->legend != 0);
        else rec->legend = XL__is_true(platform::Get(chart_sheet.get(), xl::kHasLegend)) ? 1 : 0;

        if (mask & 0x10) {
            platform::Put(chart_sheet.get(), xl::kHasTitle, true);
            const Dispatch title = XL__get_object(chart_sheet.get(), chart::kChartTitle);
            platform::Put(title.get(), xl::kText, platform::Bstr::FromAnsi(rec->title));
        } else if (XL__is_true(platform::Get(chart_sheet.get(), xl::kHasTitle))) {
            const Dispatch title = XL__get_object(chart_sheet.get(), chart::kChartTitle);
            rec->title = XL__sm_text(XL__excel_text(platform::Get(title.get(), xl::kText)));
        } else {
            rec->title = nullptr;
        }

        // The font goes after the title: a chart without a title has no title font to put.
        if (mask & 0x20) {
            const XL_host_string name = XL__host_font_name(rec->title_font);
            platform::Put(TitleFont(chart_sheet.get()).get(), xl::kName, platform::Bstr::FromAnsi(name.get()));
        } else if (XL__is_true(platform::Get(chart_sheet.get(), xl::kHasTitle))) {
            const XL_host_string name = XL__host_copy(XL__excel_text(platform::Get(TitleFont(chart_sheet.get()).get(), xl::kName)));
            XL__font_name_to_index(ctx, name.get(), &rec->title_font);
        } else {
            rec->title_font = 0;
        }
        return result;
    } XL_END_ENTRY;
}
