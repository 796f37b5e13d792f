// Interface 3: a chart's axes and its plot area. A set mask bit puts the
// record's field into Excel, a clear bit reads Excel back into it.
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

enum AxisBit : int {
    kTitle = 0x0001,
    kFontBit = 0x0002,
    kDivisions = 0x0004,
    kMinimum = 0x0008,
    kMaximum = 0x0010,
    kLogarithmic = 0x0020,
    kAutoUnit = 0x0040,
    kAutoScale = 0x0080,
    kTickMarks = 0x0100,
    kReserved = 0x0200,
    kGridlines = 0x0400,
};
constexpr int kValueAxis = 1;
constexpr int kScaleBits = kDivisions | kMaximum | kMinimum | kLogarithmic | kAutoUnit | kAutoScale;

// The major unit comes from the record: divisions count the tick marks, ends
// included, so fewer than two leave no interval to divide by.
bool UnitWouldDivideByNothing(int axis, const XL_axis_t& rec, int mask) {
    const int unit_bits = kDivisions | kMinimum | kMaximum;
    return axis == kValueAxis && (mask & unit_bits) == unit_bits && rec.divisions <= 1;
}

void ApplyScale(IDispatch* axis, XL_axis_t* rec, int mask) {
    const auto get = [axis](DISPID member) { return platform::Get(axis, member); };
    if (mask & kDivisions) {
        if ((mask & kMinimum) && (mask & kMaximum)) {
            platform::Put(axis, chart::kMajorUnit, (rec->maximum - rec->minimum) / (rec->divisions - 1));
        }
    } else {
        const double maximum = get(chart::kMaximumScale).as_double();
        const double minimum = get(chart::kMinimumScale).as_double();
        const double unit = get(chart::kMajorUnit).as_double();
        rec->divisions = XL__truncate_to_int((maximum - minimum) / unit + 1.0);
    }
    if (mask & kMaximum) platform::Put(axis, chart::kMaximumScale, rec->maximum);
    else rec->maximum = get(chart::kMaximumScale).as_double();
    if (mask & kMinimum) platform::Put(axis, chart::kMinimumScale, rec->minimum);
    else rec->minimum = get(chart::kMinimumScale).as_double();
    if (mask & kLogarithmic) platform::Put(axis, chart::kScaleType, static_cast<int>(chart::kXlScaleLogarithmic));
    else rec->logarithmic = get(chart::kScaleType).as_long() == chart::kXlScaleLogarithmic ? 1 : 0;
    if (mask & kAutoUnit) platform::Put(axis, chart::kMajorUnitIsAuto, true);
    else rec->auto_unit = XL__is_true(get(chart::kMajorUnitIsAuto)) ? 1 : 0;
    if (mask & kAutoScale) {
        platform::Put(axis, chart::kMaximumScaleIsAuto, true);
        platform::Put(axis, chart::kMinimumScaleIsAuto, true);
    } else {
        rec->auto_scale = XL__is_true(get(chart::kMaximumScaleIsAuto)) || XL__is_true(get(chart::kMinimumScaleIsAuto)) ? 1 : 0;
    }
}

}  // namespace

int XL_set_axis(XLContext* ctx, int graph_id, int axis_number, XL_axis_t* rec, int mask) {
    if (UnitWouldDivideByNothing(axis_number, *rec, mask)) {
        ERROR_lprintf("SHEETLNK: XL_set_axis: %d divisions give no major unit; nothing changed\n", rec->divisions);
        return 0;
    }
    return XL_ENTRY(XL_FILE_TAG(SPRDGraph), 0) {
        Dispatch chart_sheet;
        if (!XL__translate_graphid_to_chartobject(ctx, graph_id, chart_sheet)) return 0;
        const Dispatch axis =
            XL__get_object(chart_sheet.get(), chart::kAxes, axis_number + 1, static_cast<int>(chart::kXlPrimary));
        int result = 1;

        if (mask & kTitle) {
            platform::Put(axis.get(), xl::kHasTitle, true);
            const Dispatch title = XL__get_object(axis.get(), chart::kAxisTitle);
            platform::Put(title.get(), xl::kCaption, platform::Bstr::FromAnsi(rec->title));
        } else if (XL__is_true(platform::Get(axis.get(), xl::kHasTitle))) {
            const Dispatch title = XL__get_object(axis.get(), chart::kAxisTitle);
            rec->title = XL__sm_text(XL__excel_text(platform::Get(title.get(), xl::kCaption)));
        } else {
            // Excel refuses AxisTitle on an axis without one: the host gets an empty title.
            rec->title = XL__sm_text({});
        }

        if (mask & kTickMarks) {
            const long mark = rec->tick_marks == 1 ? chart::kXlTickMarkOutside : chart::kXlTickMarkInside;
            platform::Put(axis.get(), chart::kMajorTickMark, static_cast<int>(mark));
        } else {
            rec->tick_marks = platform::Get(axis.get(), chart::kMajorTickMark).as_long() == chart::kXlTickMarkOutside ? 1 : 0;
        }

        if (mask & kFontBit) {
            const XL_host_string name = XL__host_font_name(rec->font);
            // Excel refuses AxisTitle on an axis without a title: the tick
            // labels take the font whether there is a title or not.
            if (XL__is_true(platform::Get(axis.get(), xl::kHasTitle))) {
                const Dispatch title = XL__get_object(axis.get(), chart::kAxisTitle);
                platform::Put(XL__get_object(title.get(), xl::kFont).get(), xl::kName,
                              platform::Bstr::FromAnsi(name.get()));
            }
            const Dispatch labels = XL__get_object(axis.get(), chart::kTickLabels);
            platform::Put(XL__get_object(labels.get(), xl::kFont).get(), xl::kName, platform::Bstr::FromAnsi(name.get()));
        } else if (XL__is_true(platform::Get(axis.get(), xl::kHasTitle))) {
            const Dispatch title = XL__get_object(axis.get(), chart::kAxisTitle);
            const Dispatch font = XL__get_object(title.get(), xl::kFont);
            rec->font = XL__font_code_of(platform::Get(font.get(), xl::kName));
        } else {
            rec->font = 6;
        }

        if (axis_number == kValueAxis) {
            ApplyScale(axis.get(), rec, mask);
        } else if (mask & kScaleBits) {
            result = 0;  // only the value axis has a scale to set
        }

        if (mask & kReserved) result = 0;
        else rec->reserved = 0;

        if (mask & kGridlines) platform::Put(axis.get(), chart::kHasMajorGridlines, rec->gridlines == 1);
        else rec->gridlines = XL__is_true(platform::Get(axis.get(), chart::kHasMajorGridlines)) ? 1 : 0;
        return result;
    } XL_END_ENTRY;
}

int XL_set_plot_area(XLContext* ctx, int graph_id, int* rect, int mask) {
    return XL_ENTRY(XL_FILE_TAG(SPRDGraph), 0) {
        Dispatch chart_sheet;
        if (!XL__translate_graphid_to_chartobject(ctx, graph_id, chart_sheet)) return 0;
        static constexpr DISPID kMembers[] = {chart::kLeft, chart::kTop, xl::kWidth, xl::kHeight};
        for (int i = 0; i < 4; ++i) {
            const Dispatch plot_area = XL__get_object(chart_sheet.get(), chart::kPlotArea);
            if (mask & (1 << i)) platform::Put(plot_area.get(), kMembers[i], static_cast<double>(rect[i]));
            else rect[i] = XL__truncate_to_int(platform::Get(plot_area.get(), kMembers[i]).as_double());
        }
        return 1;
    } XL_END_ENTRY;
}
