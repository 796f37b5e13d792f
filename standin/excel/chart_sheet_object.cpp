// Chart: a chart sheet, with the members a sheet has in common with a
// worksheet (Name, Index, Activate, Delete, Move, protection) and the chart's
// own: its type, legend, title, plot and chart area, axes and series.
#include <algorithm>

#include "chart_objects.h"

namespace excel_standin {
namespace {

using platform::Variant;

class ChartSheet final : public Automation<ChartSheet> {
public:
    ChartSheet(AppPtr app, BookPtr book, SheetPtr sheet)
        : Automation(L"Chart"), app_(std::move(app)), book_(std::move(book)), sheet_(std::move(sheet)) {}
    static std::span<const Member<ChartSheet>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Parent(Call&) { return ObjectVariant(WorkbookObject(app_, book_)); }
    Variant Name(Call& call) {
        if (call.is_put()) {
            const std::wstring name = call.ValueText();
            const auto same = book_->Sheet(name);
            // A chart sheet's name follows the rules of every sheet name.
            if (name.empty() || name.size() > 31 || name.find_first_of(L"[]:*?/\\") != std::wstring::npos ||
                (same && same != sheet_) || book_->protect_structure) {
                RaiseExcelError(L"Cannot rename a sheet to the same name as another sheet, a referenced object library "
                                L"or a workbook referenced by Visual Basic.");
            }
            sheet_->name = name;
            book_->saved = false;
            return {};
        }
        return Variant(platform::Bstr(std::wstring_view(sheet_->name)));
    }
    Variant Index(Call&) { return Variant(book_->IndexOf(*sheet_)); }
    Variant Activate(Call&) {
        if (!sheet_->visible) RaiseExcelError(L"Activate method of Chart class failed");
        book_->active_sheet = sheet_;
        return {};
    }
    Variant Delete(Call&) {
        const long index = book_->IndexOf(*sheet_);
        if (index == 0 || book_->protect_structure) RaiseExcelError(L"Delete method of Chart class failed");
        if (sheet_->visible && book_->VisibleSheetCount() <= 1) RaiseExcelError(kLastVisibleSheetError);
        book_->sheets.erase(book_->sheets.begin() + (index - 1));
        if (book_->active_sheet == sheet_) {
            book_->active_sheet = book_->sheets[std::min<std::size_t>(static_cast<std::size_t>(index - 1), book_->sheets.size() - 1)];
        }
        return {};
    }
    Variant ProtectContents(Call&) { return Variant(sheet_->protect_contents); }
    Variant Protect(Call& call) {
        sheet_->password = call.Text(0, sheet_->password);
        sheet_->protect_contents = call.Bool(2, true);
        return {};
    }
    Variant Unprotect(Call&) {
        sheet_->protect_contents = false;
        return {};
    }
    Variant Visible(Call& call) {
        if (call.is_put()) {
            const bool visible = call.ValueLong() != 0;
            if (!visible && sheet_->visible && book_->VisibleSheetCount() <= 1) RaiseExcelError(kLastVisibleSheetError);
            sheet_->visible = visible;
            return {};
        }
        return Variant(sheet_->visible ? -1L : 0L);
    }
    Variant SizeWithWindow(Call& call) {
        if (call.is_put()) {
            sheet_->chart.size_with_window = call.ValueBool();
            return {};
        }
        return Variant(sheet_->chart.size_with_window);
    }
    Variant ChartType(Call& call) {
        ChartModel& chart = ChartOf(book_, sheet_);
        if (!call.is_put()) return Variant(chart.chart_type);
        const long type = call.ValueLong();
        if (!IsKnownChartType(type)) RaiseExcelError(L"Unable to set the ChartType property of the Chart class");
        chart.chart_type = type;
        // The XY line types say whether every series is drawn smoothed.
        if (type == xlXYScatterSmooth || type == xlXYScatterSmoothNoMarkers ||
            type == xlXYScatterLines || type == xlXYScatterLinesNoMarkers) {
            for (ChartSeriesModel& series : chart.series) {
                series.smooth = type == xlXYScatterSmooth || type == xlXYScatterSmoothNoMarkers;
            }
        }
        return {};
    }
    Variant HasLegend(Call& call) {
        ChartModel& chart = ChartOf(book_, sheet_);
        if (!call.is_put()) return Variant(chart.has_legend);
        const bool has = call.ValueBool();
        if (!has) chart.legend_font = ChartFontModel{};  // a new legend starts from the defaults
        chart.has_legend = has;
        return {};
    }
    Variant HasTitle(Call& call) {
        ChartModel& chart = ChartOf(book_, sheet_);
        if (!call.is_put()) return Variant(chart.has_title);
        const bool has = call.ValueBool();
        if (has && !chart.has_title) chart.title = L"Chart Title";
        if (!has) {
            chart.title.clear();
            chart.title_font = ChartFontModel{};
        }
        chart.has_title = has;
        return {};
    }
    Variant SeriesCollection(Call& call) {
        auto collection = SeriesCollectionObject(app_, book_, sheet_);
        if (!call.has(0)) return ObjectVariant(collection);
        return InnerGet(collection.get(), 0xaa, {call.at(0)});
    }
    // Axes(Type, AxisGroup): only the primary group (xlPrimary) is modelled.
    Variant Axes(Call& call) {
        if (call.Long(1, 1) != 1) RaiseExcelError(L"Unable to get the Axes property of the Chart class");
        return ObjectVariant(AxisObject(app_, book_, sheet_, call.Long(0)));
    }
    Variant PlotArea(Call&) { return ObjectVariant(PlotAreaObject(app_, book_, sheet_)); }
    Variant ChartArea(Call&) { return ObjectVariant(ChartAreaObject(app_, book_, sheet_)); }
    Variant Legend(Call&) { return ObjectVariant(LegendObject(app_, book_, sheet_)); }
    Variant ChartTitle(Call&) { return ObjectVariant(ChartTitleObject(app_, book_, sheet_)); }
    // Move(Before, After): one of the two names the sheet to move next to.
    Variant Move(Call& call) {
        const long index = book_->IndexOf(*sheet_);
        if (index == 0 || call.has(0) == call.has(1) || book_->protect_structure) {
            RaiseExcelError(L"Move method of Chart class failed");
        }
        const bool after = call.has(1);
        const auto target_object = call.Object(after ? 1 : 0);
        const auto target = target_object ? book_->Sheet(ToText(InnerGet(target_object.get(), 0x6e, {}))) : nullptr;
        if (!target) RaiseExcelError(L"Move method of Chart class failed");
        if (target == sheet_) return {};  // next to itself: it stays where it is
        const SheetPtr moved = sheet_;
        book_->sheets.erase(book_->sheets.begin() + (index - 1));
        const long at = book_->IndexOf(*target);
        book_->sheets.insert(book_->sheets.begin() + (after ? at : at - 1), moved);
        book_->saved = false;
        return {};
    }

    AppPtr app_;
    BookPtr book_;
    SheetPtr sheet_;
};

std::span<const Member<ChartSheet>> ChartSheet::Members() {
    using C = ChartSheet;
    static const Member<C> members[] = {
        {L"Application", 0x94, kGet, 0, &C::Application},
        {L"Parent", 0x96, kGet, 0, &C::Parent},
        {L"Name", 0x6e, kProperty, 0, &C::Name},
        {L"Index", 0x1e6, kGet, 0, &C::Index},
        {L"Activate", 0x130, kMethod, 0, &C::Activate},
        {L"Select", 0xeb, kMethod, 1, &C::Activate},
        {L"Delete", 0x75, kMethod, 0, &C::Delete},
        {L"ProtectContents", 0x124, kGet, 0, &C::ProtectContents},
        {L"Protect", 0x11a, kMethod, 5, &C::Protect},
        {L"Unprotect", 0x11d, kMethod, 1, &C::Unprotect},
        {L"Visible", 0x22e, kProperty, 0, &C::Visible},
        {L"SizeWithWindow", 0x5e, kProperty, 0, &C::SizeWithWindow},
        {L"ChartType", 0x578, kProperty, 0, &C::ChartType},
        {L"HasLegend", 0x35, kProperty, 0, &C::HasLegend},
        {L"HasTitle", 0x36, kProperty, 0, &C::HasTitle},
        {L"SeriesCollection", 0x44, kMethod, 1, &C::SeriesCollection},
        {L"Axes", 0x17, kMethod, 2, &C::Axes},
        {L"PlotArea", 0x55, kGet, 0, &C::PlotArea},
        {L"ChartArea", 0x50, kGet, 0, &C::ChartArea},
        {L"Legend", 0x54, kGet, 0, &C::Legend},
        {L"ChartTitle", 0x51, kGet, 0, &C::ChartTitle},
        {L"Move", 0x27d, kMethod, 2, &C::Move},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> ChartSheetObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet) {
    return platform::MakeComObject<ChartSheet, IDispatch>(app, book, sheet);
}

}  // namespace excel_standin
