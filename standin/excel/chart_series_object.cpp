// SeriesCollection and Series of a chart, with a series' Border and Interior.
// A series keeps its references as Excel writes them into its formula,
// =SERIES(name,x values,values,plot order).
#include <algorithm>
#include <optional>

#include "a1_address.h"
#include "chart_objects.h"

namespace excel_standin {
namespace {

using platform::Variant;

// A sheet name as a reference writes it: quoted unless letters, digits, _ and . only.
std::wstring SheetPrefix(const std::wstring& name) {
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](wchar_t c) {
        return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'.';
    });
    if (plain) return name + L"!";
    std::wstring quoted = L"'";
    for (wchar_t c : name) {
        quoted += c;
        if (c == L'\'') quoted += c;
    }
    return quoted + L"'!";
}

std::wstring ReferenceText(const SheetModel& sheet, const Rect& area) {
    return SheetPrefix(sheet.name) + AreaAddress(area, true, true);
}

// The reference a series member is given: a Range of one area, or a text
// "=reference" or "={literal}".
std::wstring SeriesReference(const Call& call, const BookPtr& book, const wchar_t* member) {
    const std::wstring failure = std::wstring(L"Unable to set the ") + member + L" property of the Series class";
    const VARIANT& value = Deref(call.value());
    if (value.vt == VT_DISPATCH) {
        const auto range = RangeOf(value.pdispVal);
        if (!range || range->areas.size() != 1 || range->book != book) RaiseExcelError(failure);
        return ReferenceText(*range->sheet, range->areas.front());
    }
    const std::wstring text = call.ValueText();
    if (text.size() < 2 || text[0] != L'=') RaiseExcelError(failure);
    const std::wstring reference = text.substr(1);
    if (reference.front() == L'{' && reference.back() == L'}') return reference;
    const auto parsed = ParseReference(reference);
    if (!parsed || parsed->areas.size() != 1) RaiseExcelError(failure);
    const auto sheet = parsed->sheet.empty() ? nullptr : book->Sheet(parsed->sheet);
    if (!sheet) RaiseExcelError(failure);
    return ReferenceText(*sheet, parsed->areas.front());
}

std::wstring CellText(const BookPtr& book, const std::wstring& reference) {
    const auto parsed = ParseReference(reference);
    if (!parsed) return {};
    const auto sheet = book->Sheet(parsed->sheet);
    if (!sheet) return {};
    const CellValue value = sheet->ValueAt(parsed->areas.front().row1, parsed->areas.front().col1);
    if (value.kind == CellValue::Kind::Text) return value.text;
    if (value.empty()) return {};
    return ToText(value.ToVariant());
}

// The series a Series, Border or Interior object names, with its chart and
// its 1-based place; gone once deleted.
ChartSeriesModel& FindSeries(const ChartPart& part, long id, ChartModel** chart, long* order) {
    ChartModel& c = part.chart();
    if (chart) *chart = &c;
    for (std::size_t i = 0; i < c.series.size(); ++i) {
        if (c.series[i].id != id) continue;
        if (order) *order = static_cast<long>(i + 1);
        return c.series[i];
    }
    RaiseExcelError(L"Object has been deleted.");
}

// Border and Interior of a series: found anew by the series' id on each call.
class SeriesFormat final : public Automation<SeriesFormat> {
public:
    SeriesFormat(const wchar_t* kind, ChartPart part, long id) : Automation(kind), p_(std::move(part)), id_(id) {}
    static std::span<const Member<SeriesFormat>> Members();

private:
    ChartSeriesModel& Model(ChartModel** chart = nullptr) const { return FindSeries(p_, id_, chart, nullptr); }
    bool IsBorder() const { return std::wstring_view(kind()) == L"Border"; }
    [[noreturn]] void Refuse(const wchar_t* member) const {
        RaiseExcelError(std::wstring(L"Unable to set the ") + member + L" property of the " + kind() + L" class");
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(p_.app)); }
    Variant LineStyle(Call& call) {
        if (!IsBorder()) RaiseHresult(DISP_E_MEMBERNOTFOUND);
        ChartSeriesModel& s = Model();
        if (!call.is_put()) return Variant(s.line_style);
        const long style = call.ValueLong();
        // xlContinuous, xlDash, xlDot, xlDashDot, xlDashDotDot, xlSlantDashDot, xlLineStyleNone
        static constexpr long kStyles[] = {1, -4115, -4118, 4, 5, 13, xlNone};
        if (std::find(std::begin(kStyles), std::end(kStyles), style) == std::end(kStyles)) Refuse(L"LineStyle");
        s.line_style = style;
        return {};
    }
    Variant Weight(Call& call) {
        if (!IsBorder()) RaiseHresult(DISP_E_MEMBERNOTFOUND);
        ChartSeriesModel& s = Model();
        if (!call.is_put()) return Variant(s.border_weight);
        const long weight = call.ValueLong();
        if (weight != 1 && weight != 2 && weight != -4138 && weight != 4) Refuse(L"Weight");
        s.border_weight = weight;
        return {};
    }
    Variant Pattern(Call& call) {
        if (IsBorder()) RaiseHresult(DISP_E_MEMBERNOTFOUND);
        ChartModel* chart = nullptr;
        ChartSeriesModel& s = Model(&chart);
        if (!call.is_put()) return Variant(s.pattern);
        // A series drawn as a line has no area to fill.
        if (!HasSeriesFill(chart->chart_type)) Refuse(L"Pattern");
        const long pattern = call.ValueLong();
        if (pattern != 1 && pattern != xlNone && pattern != xlAutomatic && !(pattern >= 9 && pattern <= 18) &&
            !(pattern >= -4128 && pattern <= -4121) && pattern != -4162 && pattern != -4166) {
            Refuse(L"Pattern");
        }
        s.pattern = pattern;
        return {};
    }
    Variant ColorIndex(Call& call) {
        ChartModel* chart = nullptr;
        ChartSeriesModel& s = Model(&chart);
        long& field = IsBorder() ? s.border_color_index : s.interior_color_index;
        if (!call.is_put()) return Variant(field);
        if (!IsBorder() && !HasSeriesFill(chart->chart_type)) Refuse(L"ColorIndex");
        const long index = call.ValueLong();
        if (index != xlAutomatic && index != xlNone && (index < 1 || index > 56)) Refuse(L"ColorIndex");
        field = index;
        return {};
    }

    ChartPart p_;
    long id_;
};

std::span<const Member<SeriesFormat>> SeriesFormat::Members() {
    using F = SeriesFormat;
    static const Member<F> members[] = {
        {L"Application", 0x94, kGet, 0, &F::Application},
        {L"LineStyle", 0x77, kProperty, 0, &F::LineStyle},
        {L"Weight", 0x78, kProperty, 0, &F::Weight},
        {L"Pattern", 0x5f, kProperty, 0, &F::Pattern},
        {L"ColorIndex", 0x61, kProperty, 0, &F::ColorIndex},
    };
    return members;
}

class Series final : public Automation<Series> {
public:
    Series(ChartPart part, long id) : Automation(L"Series"), p_(std::move(part)), id_(id) {}
    static std::span<const Member<Series>> Members();

private:
    // The series and its 1-based place in the collection.
    ChartSeriesModel& Model(ChartModel** chart = nullptr, long* order = nullptr) const {
        return FindSeries(p_, id_, chart, order);
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(p_.app)); }
    Variant Name(Call& call) {
        long order = 0;
        ChartSeriesModel& s = Model(nullptr, &order);
        if (call.is_put()) {
            s.name = call.ValueText();
            s.name_ref.clear();
            return {};
        }
        if (!s.name_ref.empty()) return ChartText(CellText(p_.book, s.name_ref));
        if (!s.name.empty()) return ChartText(s.name);
        return ChartText(L"Series" + std::to_wstring(order));
    }
    Variant Formula(Call&) {
        long order = 0;
        const ChartSeriesModel& s = Model(nullptr, &order);
        std::wstring name = s.name_ref;
        if (name.empty() && !s.name.empty()) {
            // A literal name in quotes, its own quotes doubled.
            name = L"\"";
            for (wchar_t c : s.name) name.append(c == L'"' ? 2 : 1, c);
            name += L'"';
        }
        return Variant(platform::Bstr(std::wstring_view(L"=SERIES(" + name + L"," + s.x_values + L"," + s.values + L"," +
                                                        std::to_wstring(order) + L")")));
    }
    Variant Values(Call& call) {
        ChartSeriesModel& s = Model();
        s.values = SeriesReference(call, p_.book, L"Values");
        return {};
    }
    Variant XValues(Call& call) {
        ChartSeriesModel& s = Model();
        s.x_values = SeriesReference(call, p_.book, L"XValues");
        return {};
    }
    Variant MarkerStyle(Call& call) {
        ChartModel* chart = nullptr;
        ChartSeriesModel& s = Model(&chart);
        // Markers belong to line, scatter and radar charts only; bars and pies have none to read.
        if (!call.is_put()) {
            if (!HasMarkers(chart->chart_type)) RaiseExcelError(L"Unable to get the MarkerStyle property of the Series class");
            return Variant(s.marker_style);
        }
        const long style = call.ValueLong();
        static constexpr long kStyles[] = {xlAutomatic, xlNone, 1, 2, 3, -4168, 5, 6, 7, 8, 9, -4147};
        if (!HasMarkers(chart->chart_type) ||
            std::find(std::begin(kStyles), std::end(kStyles), style) == std::end(kStyles)) {
            RaiseExcelError(L"Unable to set the MarkerStyle property of the Series class");
        }
        s.marker_style = style;
        return {};
    }
    Variant Smooth(Call& call) {
        ChartModel* chart = nullptr;
        ChartSeriesModel& s = Model(&chart);
        if (!call.is_put()) return Variant(s.smooth);
        if (!IsLineChartType(chart->chart_type) && !IsXYChartType(chart->chart_type)) {
            RaiseExcelError(L"Unable to set the Smooth property of the Series class");
        }
        s.smooth = call.ValueBool();
        return {};
    }
    Variant Border(Call&) {
        Model();
        return ObjectVariant(platform::MakeComObject<SeriesFormat, IDispatch>(L"Border", p_, id_));
    }
    Variant Interior(Call&) {
        Model();
        return ObjectVariant(platform::MakeComObject<SeriesFormat, IDispatch>(L"Interior", p_, id_));
    }
    Variant Delete(Call&) {
        ChartModel* chart = nullptr;
        long order = 0;
        Model(&chart, &order);
        chart->series.erase(chart->series.begin() + (order - 1));
        return {};
    }

    ChartPart p_;
    long id_;
};

std::span<const Member<Series>> Series::Members() {
    using S = Series;
    static const Member<S> members[] = {
        {L"Application", 0x94, kGet, 0, &S::Application},
        {L"Name", 0x6e, kProperty, 0, &S::Name},
        {L"Formula", 0x105, kGet, 0, &S::Formula},
        {L"Values", 0xa4, kPut, 0, &S::Values},
        {L"XValues", 0x457, kPut, 0, &S::XValues},
        {L"MarkerStyle", 0x48, kProperty, 0, &S::MarkerStyle},
        {L"Smooth", 0xa3, kProperty, 0, &S::Smooth},
        {L"Border", 0x80, kGet, 0, &S::Border},
        {L"Interior", 0x81, kGet, 0, &S::Interior},
        {L"Delete", 0x75, kMethod, 0, &S::Delete},
    };
    return members;
}

class SeriesCollection final : public Automation<SeriesCollection> {
public:
    explicit SeriesCollection(ChartPart part) : Automation(L"SeriesCollection"), p_(std::move(part)) {}
    static std::span<const Member<SeriesCollection>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(p_.app)); }
    Variant Count(Call&) { return Variant(static_cast<long>(p_.chart().series.size())); }
    // Item(index or name).
    Variant Item(Call& call) {
        ChartModel& chart = p_.chart();
        const VARIANT& index = Deref(call.at(0));
        if (index.vt == VT_BSTR) {
            const std::wstring name = call.Text(0);
            for (std::size_t i = 0; i < chart.series.size(); ++i) {
                auto series = SeriesObject(p_.app, p_.book, p_.sheet, chart.series[i].id);
                if (SameName(ToText(InnerGet(series.get(), 0x6e, {})), name)) return ObjectVariant(series);
            }
            RaiseExcelError(L"Unable to get the Item property of the SeriesCollection class");
        }
        const long n = call.Long(0);
        if (n < 1 || n > static_cast<long>(chart.series.size())) {
            RaiseExcelError(L"Unable to get the Item property of the SeriesCollection class");
        }
        return ObjectVariant(SeriesObject(p_.app, p_.book, p_.sheet, chart.series[static_cast<std::size_t>(n - 1)].id));
    }
    // Add(Source, Rowcol, SeriesLabels, CategoryLabels, Replace): one series
    // per row or column of the source; with SeriesLabels its first cell names
    // the series, with CategoryLabels its first row or column holds the x
    // values. Labels that are not given are guessed from the cells.
    Variant Add(Call& call) {
        const std::wstring failure = L"Unable to get the Add property of the SeriesCollection class";
        ChartModel& chart = p_.chart();
        std::optional<RangeRef> source;
        if (Deref(call.at(0)).vt == VT_DISPATCH) {
            source = RangeOf(call.Object(0).get());
        } else {
            const auto parsed = ParseReference(call.Text(0));
            const auto sheet = parsed && !parsed->sheet.empty() ? p_.book->Sheet(parsed->sheet) : nullptr;
            if (sheet) source = RangeRef{p_.app, p_.book, sheet, parsed->areas};
        }
        if (!source || source->areas.size() != 1 || source->book != p_.book || call.Bool(4, false)) RaiseExcelError(failure);
        const Rect area = source->areas.front();
        const long rowcol = call.Long(1, area.rows() > area.columns() ? xlColumns : xlRows);
        if (rowcol != xlRows && rowcol != xlColumns) RaiseExcelError(failure);
        const bool by_rows = rowcol == xlRows;
        const long lines = by_rows ? area.rows() : area.columns();
        const long length = by_rows ? area.columns() : area.rows();
        const auto is_text = [&](long line, long cell) {
            const long row = area.row1 + (by_rows ? line : cell), column = area.col1 + (by_rows ? cell : line);
            return source->sheet->ValueAt(row, column).kind == CellValue::Kind::Text;
        };
        // Omitted, the labels are guessed from the source as Excel does: a text
        // at the start of a line names its series, texts along the first line
        // (after a name cell) are the categories.
        bool labels = call.Bool(2, false);
        for (long line = 0; !call.has(2) && length > 1 && line < lines; ++line) labels = labels || is_text(line, 0);
        bool categories = call.Bool(3, false);
        for (long cell = labels ? 1 : 0; !call.has(3) && lines > 1 && cell < length; ++cell) {
            categories = categories || is_text(0, cell);
        }
        const long first_line = categories ? 1 : 0, first_cell = labels ? 1 : 0;
        if (lines - first_line < 1 || length - first_cell < 1) RaiseExcelError(failure);
        auto line_rect = [&](long line, long from) {
            return by_rows ? Rect{area.row1 + line, area.col1 + from, area.row1 + line, area.col2}
                           : Rect{area.row1 + from, area.col1 + line, area.row2, area.col1 + line};
        };
        long added = 0;
        for (long line = first_line; line < lines; ++line) {
            ChartSeriesModel s;
            s.id = chart.next_series_id++;
            s.values = ReferenceText(*source->sheet, line_rect(line, first_cell));
            if (labels) {
                const Rect cell = line_rect(line, 0);
                s.name_ref = ReferenceText(*source->sheet, Rect{cell.row1, cell.col1, cell.row1, cell.col1});
            }
            if (categories) s.x_values = ReferenceText(*source->sheet, line_rect(0, first_cell));
            s.smooth = chart.chart_type == xlXYScatterSmooth || chart.chart_type == xlXYScatterSmoothNoMarkers;
            added = s.id;
            chart.series.push_back(std::move(s));
        }
        return ObjectVariant(SeriesObject(p_.app, p_.book, p_.sheet, added));
    }

    ChartPart p_;
};

std::span<const Member<SeriesCollection>> SeriesCollection::Members() {
    using C = SeriesCollection;
    static const Member<C> members[] = {
        {L"Application", 0x94, kGet, 0, &C::Application},
        {L"Count", 0x76, kGet, 0, &C::Count},
        {L"Item", 0xaa, kMethod, 1, &C::Item},
        {L"_Default", 0, kMethod, 1, &C::Item},
        {L"Add", 0xb5, kMethod, 5, &C::Add},
    };
    return members;
}

}  // namespace

void SetUpNewChart(const ApplicationModel& app, const SheetModel* was_active, ChartModel& chart) {
    for (ChartFontModel* font : {&chart.chart_area_font, &chart.legend_font, &chart.title_font, &chart.axes[0].title_font,
                                 &chart.axes[0].tick_font, &chart.axes[1].title_font, &chart.axes[1].tick_font,
                                 &chart.axes[2].title_font, &chart.axes[2].tick_font}) {
        font->name = app.standard_font;
        font->size = app.standard_font_size;
    }
    if (!was_active || was_active->kind != SheetModel::Kind::Worksheet || was_active->selection.empty()) return;
    const SheetModel& active = *was_active;
    const Rect area = active.selection.front();
    bool any = false;
    for (const auto& [key, cell] : active.cells) {
        if (area.contains(key.first, key.second) && !cell.value.empty()) any = true;
    }
    if (!any) return;
    const bool by_rows = area.columns() > area.rows();
    const long lines = by_rows ? area.rows() : area.columns();
    for (long line = 0; line < lines; ++line) {
        ChartSeriesModel s;
        s.id = chart.next_series_id++;
        s.values = ReferenceText(active, by_rows ? Rect{area.row1 + line, area.col1, area.row1 + line, area.col2}
                                                 : Rect{area.row1, area.col1 + line, area.row2, area.col1 + line});
        chart.series.push_back(std::move(s));
    }
}

ComPtr<IDispatch> SeriesCollectionObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet) {
    return platform::MakeComObject<SeriesCollection, IDispatch>(ChartPart{app, book, sheet});
}

ComPtr<IDispatch> SeriesObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet, long id) {
    return platform::MakeComObject<Series, IDispatch>(ChartPart{app, book, sheet}, id);
}

}  // namespace excel_standin
