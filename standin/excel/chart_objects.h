// The objects of a chart sheet's chart: its elements, axes and series. They
// are views onto the sheet's ChartModel; an element that is gone from the
// chart (a legend turned off, a deleted series) refuses every call as Excel does.
#pragma once
#include <functional>
#include <string>

#include "objects.h"

namespace excel_standin {

// Excel's chart constants the model acts on.
inline constexpr long xlXYScatter = -4169;
inline constexpr long xlXYScatterSmooth = 72;
inline constexpr long xlXYScatterSmoothNoMarkers = 73;
inline constexpr long xlXYScatterLines = 74;
inline constexpr long xlXYScatterLinesNoMarkers = 75;
inline constexpr long xlPie = 5;
inline constexpr long xlCategory = 1, xlValue = 2, xlSeriesAxis = 3;
inline constexpr long xlRows = 1, xlColumns = 2;

// Kinds of chart type.
bool IsKnownChartType(long type) noexcept;
bool IsXYChartType(long type) noexcept;
bool IsLineChartType(long type) noexcept;     // line and XY line charts: series drawn as lines
bool HasSeriesFill(long type) noexcept;       // a series has an area to fill (not a line)
bool HasMarkers(long type) noexcept;          // series can carry markers
bool IsPieChartType(long type) noexcept;      // no axes
bool Is3DChartType(long type) noexcept;       // a series axis

// The chart's model; raises when the sheet is no longer in its workbook.
ChartModel& ChartOf(const BookPtr& book, const SheetPtr& sheet);

// A font of a chart element, found anew on each call.
using FontLocator = std::function<ChartFontModel&()>;
ComPtr<IDispatch> ChartFontObject(const AppPtr& app, FontLocator locate);

// What the element objects share: the chart they belong to.
struct ChartPart {
    AppPtr app;
    BookPtr book;
    SheetPtr sheet;
    ChartModel& chart() const { return ChartOf(book, sheet); }
};

// An element with a font and, for titles, a text (Text and Caption): whether
// the chart has it now, its font, and its text (null: it has none).
struct ChartElementParts {
    using Present = std::function<bool(const ChartModel&)>;
    using FontOf = std::function<ChartFontModel&(ChartModel&)>;
    using TextOf = std::function<std::wstring*(ChartModel&)>;
    Present present;
    FontOf font;
    TextOf text;
};
ComPtr<IDispatch> ChartElementObject(const wchar_t* kind, const ChartPart& part, ChartElementParts parts);

ComPtr<IDispatch> PlotAreaObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet);
ComPtr<IDispatch> ChartAreaObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet);
ComPtr<IDispatch> LegendObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet);
ComPtr<IDispatch> ChartTitleObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet);
// Axes(type) of the primary group.
ComPtr<IDispatch> AxisObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet, long type);
ComPtr<IDispatch> SeriesCollectionObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet);
ComPtr<IDispatch> SeriesObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet, long id);

// A new chart: its texts take the application's standard font, and it plots
// the data selected on the sheet that was active (one series per column, per
// row when the block is wider than high).
void SetUpNewChart(const ApplicationModel& app, const SheetModel* was_active, ChartModel& chart);

// A text as Excel hands it out: an empty text is a null BSTR.
platform::Variant ChartText(const std::wstring& text);

}  // namespace excel_standin
