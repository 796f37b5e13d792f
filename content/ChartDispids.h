// DISPIDs and constants of Excel's chart object model that the chart entries use.
#pragma once
#include "platform/win.h"

namespace xl::chart {

inline constexpr DISPID kAxes = 0x17;
inline constexpr DISPID kHasMajorGridlines = 0x18;
inline constexpr DISPID kMajorTickMark = 0x1a;
inline constexpr DISPID kMinimumScale = 0x21;
inline constexpr DISPID kMinimumScaleIsAuto = 0x22;
inline constexpr DISPID kMaximumScale = 0x23;
inline constexpr DISPID kMaximumScaleIsAuto = 0x24;
inline constexpr DISPID kMajorUnit = 0x25;
inline constexpr DISPID kMajorUnitIsAuto = 0x26;
inline constexpr DISPID kScaleType = 0x29;
inline constexpr DISPID kSeriesCollection = 0x44;
inline constexpr DISPID kMarkerStyle = 0x48;
inline constexpr DISPID kChartArea = 0x50;
inline constexpr DISPID kChartTitle = 0x51;
inline constexpr DISPID kAxisTitle = 0x52;
inline constexpr DISPID kLegend = 0x54;
inline constexpr DISPID kPlotArea = 0x55;
inline constexpr DISPID kTickLabels = 0x5b;
inline constexpr DISPID kSizeWithWindow = 0x5e;
inline constexpr DISPID kPattern = 0x5f;
inline constexpr DISPID kBold = 0x60;
inline constexpr DISPID kColorIndex = 0x61;
inline constexpr DISPID kItalic = 0x65;
inline constexpr DISPID kLineStyle = 0x77;
inline constexpr DISPID kWeight = 0x78;
inline constexpr DISPID kTop = 0x7e;
inline constexpr DISPID kLeft = 0x7f;
inline constexpr DISPID kBorder = 0x80;
inline constexpr DISPID kInterior = 0x81;
inline constexpr DISPID kValues = 0xa4;
inline constexpr DISPID kMove = 0x27d;
inline constexpr DISPID kXValues = 0x457;
inline constexpr DISPID kChartType = 0x578;

inline constexpr long kXlChart = -4109;
inline constexpr long kXlPrimary = 1;
inline constexpr long kXlRows = 1;
inline constexpr long kXlColumns = 2;
inline constexpr long kXlTickMarkInside = 2;
inline constexpr long kXlTickMarkOutside = 3;
inline constexpr long kXlScaleLogarithmic = -4133;
inline constexpr long kXlLineStyleNone = -4142;
inline constexpr long kXlXYScatter = -4169;
inline constexpr long kXlXYScatterSmooth = 72;
inline constexpr long kXlXYScatterSmoothNoMarkers = 73;
inline constexpr long kXlXYScatterLines = 74;
inline constexpr long kXlXYScatterLinesNoMarkers = 75;
inline constexpr long kXlBarStacked = 58;
inline constexpr long kXlPie = 5;

}  // namespace xl::chart
