// Axis of a chart (primary group), with its title and tick labels. A pie
// chart has no axes, and only a 3-D chart has a series axis; the scale of a
// category axis exists only where the categories are values (XY charts).
#include "chart_objects.h"

namespace excel_standin {
namespace {

using platform::Variant;

constexpr long xlScaleLinear = -4132, xlScaleLogarithmic = -4133;

class Axis final : public Automation<Axis> {
public:
    Axis(ChartPart part, long type) : Automation(L"Axis"), p_(std::move(part)), type_(type) {}
    static std::span<const Member<Axis>> Members();

private:
    AxisModel& Model() const { return p_.chart().axes[type_ - 1]; }
    // The scale members: refused on a category axis that holds no values.
    AxisModel& Scaled(const wchar_t* member) const {
        if (type_ != xlValue && !IsXYChartType(p_.chart().chart_type)) {
            RaiseExcelError(std::wstring(L"Unable to get the ") + member + L" property of the Axis class");
        }
        return Model();
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(p_.app)); }
    Variant Type(Call&) { return Variant(type_); }
    Variant HasTitle(Call& call) {
        AxisModel& axis = Model();
        if (!call.is_put()) return Variant(axis.has_title);
        const bool has = call.ValueBool();
        if (has && !axis.has_title) axis.title = L"Axis Title";
        if (!has) {
            axis.title.clear();
            axis.title_font = ChartFontModel{};
        }
        axis.has_title = has;
        return {};
    }
    Variant AxisTitle(Call&) {
        if (!Model().has_title) RaiseExcelError(L"Unable to get the AxisTitle property of the Axis class");
        const long type = type_;
        return ObjectVariant(ChartElementObject(
            L"AxisTitle", p_,
            {[type](const ChartModel& c) { return c.axes[type - 1].has_title; },
             [type](ChartModel& c) -> ChartFontModel& { return c.axes[type - 1].title_font; },
             [type](ChartModel& c) { return &c.axes[type - 1].title; }}));
    }
    Variant TickLabels(Call&) {
        Model();
        const long type = type_;
        return ObjectVariant(ChartElementObject(
            L"TickLabels", p_,
            {[](const ChartModel&) { return true; },
             [type](ChartModel& c) -> ChartFontModel& { return c.axes[type - 1].tick_font; }, nullptr}));
    }
    Variant MajorTickMark(Call& call) {
        AxisModel& axis = Model();
        if (!call.is_put()) return Variant(axis.major_tick_mark);
        const long mark = call.ValueLong();
        // xlTickMarkNone, xlTickMarkInside, xlTickMarkOutside, xlTickMarkCross
        if (mark != xlNone && mark != 2 && mark != 3 && mark != 4) {
            RaiseExcelError(L"Unable to set the MajorTickMark property of the Axis class");
        }
        axis.major_tick_mark = mark;
        return {};
    }
    Variant HasMajorGridlines(Call& call) {
        AxisModel& axis = Model();
        if (!call.is_put()) return Variant(axis.has_major_gridlines);
        axis.has_major_gridlines = call.ValueBool();
        return {};
    }
    Variant MaximumScale(Call& call) {
        AxisModel& axis = Scaled(L"MaximumScale");
        if (!call.is_put()) return Variant(axis.maximum);
        const double value = call.ValueDouble();
        if (value <= axis.minimum) RaiseExcelError(L"Unable to set the MaximumScale property of the Axis class");
        axis.maximum = value;
        axis.maximum_is_auto = false;
        return {};
    }
    Variant MinimumScale(Call& call) {
        AxisModel& axis = Scaled(L"MinimumScale");
        if (!call.is_put()) return Variant(axis.minimum);
        const double value = call.ValueDouble();
        if (value >= axis.maximum || (axis.scale_type == xlScaleLogarithmic && value <= 0)) {
            RaiseExcelError(L"Unable to set the MinimumScale property of the Axis class");
        }
        axis.minimum = value;
        axis.minimum_is_auto = false;
        return {};
    }
    Variant MajorUnit(Call& call) {
        AxisModel& axis = Scaled(L"MajorUnit");
        if (!call.is_put()) return Variant(axis.major_unit);
        const double value = call.ValueDouble();
        if (!(value > 0)) RaiseExcelError(L"Unable to set the MajorUnit property of the Axis class");
        axis.major_unit = value;
        axis.major_unit_is_auto = false;
        return {};
    }
    Variant MaximumScaleIsAuto(Call& call) { return Auto(call, &AxisModel::maximum_is_auto, L"MaximumScaleIsAuto"); }
    Variant MinimumScaleIsAuto(Call& call) { return Auto(call, &AxisModel::minimum_is_auto, L"MinimumScaleIsAuto"); }
    Variant MajorUnitIsAuto(Call& call) { return Auto(call, &AxisModel::major_unit_is_auto, L"MajorUnitIsAuto"); }
    Variant Auto(Call& call, bool AxisModel::*flag, const wchar_t* member) {
        AxisModel& axis = Scaled(member);
        if (!call.is_put()) return Variant(axis.*flag);
        axis.*flag = call.ValueBool();
        return {};
    }
    Variant ScaleType(Call& call) {
        AxisModel& axis = Scaled(L"ScaleType");
        if (!call.is_put()) return Variant(axis.scale_type);
        const long type = call.ValueLong();
        if (type != xlScaleLinear && type != xlScaleLogarithmic) {
            RaiseExcelError(L"Unable to set the ScaleType property of the Axis class");
        }
        if (type == xlScaleLogarithmic && axis.minimum <= 0) {
            // A logarithmic scale starts above zero: Excel moves the minimum.
            axis.minimum = 1;
            if (axis.maximum <= axis.minimum) axis.maximum = 10;
        }
        axis.scale_type = type;
        return {};
    }

    ChartPart p_;
    long type_;
};

std::span<const Member<Axis>> Axis::Members() {
    using A = Axis;
    static const Member<A> members[] = {
        {L"Application", 0x94, kGet, 0, &A::Application},
        {L"Type", 0x6c, kGet, 0, &A::Type},
        {L"HasTitle", 0x36, kProperty, 0, &A::HasTitle},
        {L"AxisTitle", 0x52, kGet, 0, &A::AxisTitle},
        {L"TickLabels", 0x5b, kGet, 0, &A::TickLabels},
        {L"MajorTickMark", 0x1a, kProperty, 0, &A::MajorTickMark},
        {L"HasMajorGridlines", 0x18, kProperty, 0, &A::HasMajorGridlines},
        {L"MaximumScale", 0x23, kProperty, 0, &A::MaximumScale},
        {L"MaximumScaleIsAuto", 0x24, kProperty, 0, &A::MaximumScaleIsAuto},
        {L"MinimumScale", 0x21, kProperty, 0, &A::MinimumScale},
        {L"MinimumScaleIsAuto", 0x22, kProperty, 0, &A::MinimumScaleIsAuto},
        {L"MajorUnit", 0x25, kProperty, 0, &A::MajorUnit},
        {L"MajorUnitIsAuto", 0x26, kProperty, 0, &A::MajorUnitIsAuto},
        {L"ScaleType", 0x29, kProperty, 0, &A::ScaleType},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> AxisObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet, long type) {
    const long chart_type = ChartOf(book, sheet).chart_type;
    if (type < xlCategory || type > xlSeriesAxis || IsPieChartType(chart_type) ||
        (type == xlSeriesAxis && !Is3DChartType(chart_type))) {
        RaiseExcelError(L"Unable to get the Axes property of the Chart class");
    }
    return platform::MakeComObject<Axis, IDispatch>(ChartPart{app, book, sheet}, type);
}

}  // namespace excel_standin
