// The elements of a chart: fonts, plot area, chart area, legend and chart
// title, and the chart-type classification the other chart objects use.
#include <algorithm>

#include "chart_objects.h"

namespace excel_standin {

using platform::Variant;

bool IsKnownChartType(long type) noexcept {
    if (type >= 51 && type <= 111) return true;
    switch (type) {
        case 1: case 4: case 5: case 15:
        case -4098: case -4100: case -4101: case -4102: case -4103: case -4120: case -4151: case xlXYScatter:
            return true;
        default: return false;
    }
}

bool IsXYChartType(long type) noexcept {
    return type == xlXYScatter || (type >= xlXYScatterSmooth && type <= xlXYScatterLinesNoMarkers);
}

bool IsLineChartType(long type) noexcept {
    return type == 4 || (type >= 63 && type <= 67) || type == -4101 ||
           (type >= xlXYScatterSmooth && type <= xlXYScatterLinesNoMarkers);
}

bool HasSeriesFill(long type) noexcept {
    // Line, XY line and radar line series are drawn as lines and have no area;
    // areas, bars, columns, pies, filled radars and plain scatter charts take a fill.
    return !IsLineChartType(type) && type != -4151 && type != 81;
}

bool HasMarkers(long type) noexcept {
    return IsXYChartType(type) || type == 4 || (type >= 63 && type <= 67) || type == -4151 || type == 81;
}

bool IsPieChartType(long type) noexcept {
    return type == xlPie || type == -4102 || type == -4120 || (type >= 68 && type <= 71) || type == 80;
}

bool Is3DChartType(long type) noexcept {
    return type == -4100 || type == -4101 || type == -4098 || (type >= 83 && type <= 86);
}

ChartModel& ChartOf(const BookPtr& book, const SheetPtr& sheet) {
    if (book->IndexOf(*sheet) == 0) RaiseExcelError(L"Object has been deleted.");
    return sheet->chart;
}

Variant ChartText(const std::wstring& text) {
    // COM counts a null BSTR as the empty text and clients must take either;
    // the stand-in hands out the null one to hold them to that.
    if (text.empty()) {
        Variant v;
        v.vt = VT_BSTR;
        v.bstrVal = nullptr;
        return v;
    }
    return Variant(platform::Bstr(std::wstring_view(text)));
}

namespace {

class ChartFont final : public Automation<ChartFont> {
public:
    ChartFont(AppPtr app, FontLocator locate) : Automation(L"Font"), app_(std::move(app)), locate_(std::move(locate)) {}
    static std::span<const Member<ChartFont>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Name(Call& call) {
        ChartFontModel& font = locate_();
        if (!call.is_put()) return Variant(platform::Bstr(std::wstring_view(font.name)));
        const std::wstring name = call.ValueText();
        if (name.empty()) RaiseExcelError(L"Unable to set the Name property of the Font class");
        font.name = name;
        return {};
    }
    Variant Size(Call& call) {
        ChartFontModel& font = locate_();
        if (!call.is_put()) return Variant(font.size);
        const double size = call.ValueDouble();
        if (size < 1 || size > 409) RaiseExcelError(L"Unable to set the Size property of the Font class");
        font.size = size;
        return {};
    }
    Variant Bold(Call& call) { return Flag(call, &ChartFontModel::bold); }
    Variant Italic(Call& call) { return Flag(call, &ChartFontModel::italic); }
    Variant ColorIndex(Call& call) {
        ChartFontModel& font = locate_();
        if (!call.is_put()) return Variant(font.color_index);
        const long index = call.ValueLong();
        if (index != xlAutomatic && index != xlNone && (index < 1 || index > 56)) {
            RaiseExcelError(L"Unable to set the ColorIndex property of the Font class");
        }
        font.color_index = index;
        return {};
    }
    Variant Flag(Call& call, bool ChartFontModel::*flag) {
        ChartFontModel& font = locate_();
        if (!call.is_put()) return Variant(font.*flag);
        font.*flag = call.ValueBool();
        return {};
    }

    AppPtr app_;
    FontLocator locate_;
};

std::span<const Member<ChartFont>> ChartFont::Members() {
    using F = ChartFont;
    static const Member<F> members[] = {
        {L"Application", 0x94, kGet, 0, &F::Application},
        {L"Name", 0x6e, kProperty, 0, &F::Name},
        {L"Size", 0x68, kProperty, 0, &F::Size},
        {L"Bold", 0x60, kProperty, 0, &F::Bold},
        {L"Italic", 0x65, kProperty, 0, &F::Italic},
        {L"ColorIndex", 0x61, kProperty, 0, &F::ColorIndex},
    };
    return members;
}


class PlotArea final : public Automation<PlotArea> {
public:
    explicit PlotArea(ChartPart part) : Automation(L"PlotArea"), p_(std::move(part)) {}
    static std::span<const Member<PlotArea>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(p_.app)); }
    Variant Left(Call& call) { return Position(call, &ChartModel::plot_left, false); }
    Variant Top(Call& call) { return Position(call, &ChartModel::plot_top, false); }
    Variant Width(Call& call) { return Position(call, &ChartModel::plot_width, true); }
    Variant Height(Call& call) { return Position(call, &ChartModel::plot_height, true); }
    // In points; a size below zero is refused.
    Variant Position(Call& call, double ChartModel::*field, bool is_size) {
        ChartModel& chart = p_.chart();
        if (!call.is_put()) return Variant(chart.*field);
        const double value = call.ValueDouble();
        if (is_size && value < 0) RaiseExcelError(L"Unable to set the property of the PlotArea class");
        chart.*field = value;
        return {};
    }

    ChartPart p_;
};

std::span<const Member<PlotArea>> PlotArea::Members() {
    using P = PlotArea;
    static const Member<P> members[] = {
        {L"Application", 0x94, kGet, 0, &P::Application},
        {L"Left", 0x7f, kProperty, 0, &P::Left},
        {L"Top", 0x7e, kProperty, 0, &P::Top},
        {L"Width", 0x7a, kProperty, 0, &P::Width},
        {L"Height", 0x7b, kProperty, 0, &P::Height},
    };
    return members;
}

// ChartArea, Legend and ChartTitle: an element with a font, and for the
// title a text. `present` says whether the chart has the element now.
class ChartElement final : public Automation<ChartElement> {
public:
    using Present = ChartElementParts::Present;
    using FontOf = ChartElementParts::FontOf;
    using TextOf = ChartElementParts::TextOf;
    ChartElement(const wchar_t* kind, ChartPart part, Present present, FontOf font, TextOf text)
        : Automation(kind), p_(std::move(part)), present_(present), font_(font), text_(text) {}
    static std::span<const Member<ChartElement>> Members();

private:
    ChartModel& Chart() const {
        ChartModel& chart = p_.chart();
        if (!present_(chart)) RaiseExcelError(std::wstring(L"The ") + kind() + L" is no longer on the chart");
        return chart;
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(p_.app)); }
    Variant Font(Call&) {
        Chart();
        const ChartPart part = p_;
        const Present present = present_;
        const FontOf font = font_;
        return ObjectVariant(ChartFontObject(p_.app, [part, present, font]() -> ChartFontModel& {
            ChartModel& chart = part.chart();
            if (!present(chart)) RaiseExcelError(L"Unable to get the Font property");
            return font(chart);
        }));
    }
    Variant Text(Call& call) {
        std::wstring* text = text_ ? text_(Chart()) : nullptr;
        if (!text) RaiseHresult(DISP_E_MEMBERNOTFOUND);
        if (!call.is_put()) return ChartText(*text);
        *text = call.ValueText();
        return {};
    }

    ChartPart p_;
    Present present_;
    FontOf font_;
    TextOf text_;
};

std::span<const Member<ChartElement>> ChartElement::Members() {
    using E = ChartElement;
    static const Member<E> members[] = {
        {L"Application", 0x94, kGet, 0, &E::Application},
        {L"Font", 0x92, kGet, 0, &E::Font},
        {L"Text", 0x8a, kProperty, 0, &E::Text},
        {L"Caption", 0x8b, kProperty, 0, &E::Text},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> ChartFontObject(const AppPtr& app, FontLocator locate) {
    return platform::MakeComObject<ChartFont, IDispatch>(app, std::move(locate));
}

ComPtr<IDispatch> PlotAreaObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet) {
    return platform::MakeComObject<PlotArea, IDispatch>(ChartPart{app, book, sheet});
}

ComPtr<IDispatch> ChartElementObject(const wchar_t* kind, const ChartPart& part, ChartElementParts parts) {
    return platform::MakeComObject<ChartElement, IDispatch>(kind, part, std::move(parts.present), std::move(parts.font),
                                                            std::move(parts.text));
}

ComPtr<IDispatch> ChartAreaObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet) {
    return ChartElementObject(L"ChartArea", {app, book, sheet},
                              {[](const ChartModel&) { return true; },
                               [](ChartModel& c) -> ChartFontModel& { return c.chart_area_font; }, nullptr});
}

ComPtr<IDispatch> LegendObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet) {
    if (!ChartOf(book, sheet).has_legend) RaiseExcelError(L"Unable to get the Legend property of the Chart class");
    return ChartElementObject(L"Legend", {app, book, sheet},
                              {[](const ChartModel& c) { return c.has_legend; },
                               [](ChartModel& c) -> ChartFontModel& { return c.legend_font; }, nullptr});
}

ComPtr<IDispatch> ChartTitleObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet) {
    if (!ChartOf(book, sheet).has_title) RaiseExcelError(L"Unable to get the ChartTitle property of the Chart class");
    return ChartElementObject(L"ChartTitle", {app, book, sheet},
                              {[](const ChartModel& c) { return c.has_title; },
                               [](ChartModel& c) -> ChartFontModel& { return c.title_font; },
                               [](ChartModel& c) { return &c.title; }});
}

}  // namespace excel_standin
