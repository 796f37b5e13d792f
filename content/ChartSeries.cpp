// Interface 3: the series of a chart. A set mask bit puts the record's field
// into Excel, a clear bit reads Excel back into it.
#include "ChartSeries.h"

#include <string_view>
#include <vector>

#include "ChartAccess.h"
#include "ChartDispids.h"
#include "ChartSeriesFormula.h"
#include "SPRDGraph.h"
#include "shared/AttributeConverters.h"
#include "shared/CellAddress.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/HostString.h"
#include "hostapi/hostsys.h"

using platform::Dispatch;
using platform::Variant;
namespace chart = xl::chart;

void XL__add_series(IDispatch* collection, IDispatch* range) {
    const Dispatch rows = XL__get_object(range, xl::kRows);
    const long rowcol = platform::Get(rows.get(), xl::kCount).as_long() == 1 ? chart::kXlRows : chart::kXlColumns;
    try {
        platform::Call(collection, xl::kAdd, Variant(range), static_cast<int>(rowcol), Variant::Missing(),
                       Variant::Missing(), Variant::Missing());
    } catch (const platform::ComError&) {
        // The next step meets whatever series stands at the index.
    }
}

void XL__series_range_text(IDispatch* series, int selector, char** text) {
    const platform::Bstr formula = platform::Get(series, xl::kFormula).as_bstr();
    // Scanned wide: a double-byte character's trail byte may look like "," or "'".
    const std::vector<std::wstring_view> arguments = XL__series_formula_arguments(formula.view());
    const std::size_t wanted = selector == 1 ? 1 : 2;
    const std::wstring range = arguments.size() > wanted ? XL__series_argument_range_text(arguments[wanted]) : std::wstring();
    *text = XL__host_copy(platform::WideToAnsi(range)).release();
}

namespace {

// The series' range text as the host receives it.
std::string RangeText(IDispatch* series, int selector) {
    char* text = nullptr;
    XL__series_range_text(series, selector, &text);
    const XL_host_string owned(text);
    return owned.get();
}

Dispatch SeriesAt(IDispatch* collection, int series) { return XL__get_object(collection, xl::kItem, series); }

long SeriesCount(IDispatch* collection) { return platform::Get(collection, xl::kCount).as_long(); }

// The delete step: with `remove`, the series goes when it exists and the
// entry ends. True when the entry ends here.
bool DeleteSeries(IDispatch* collection, int series, bool remove) {
    if (!remove) return false;
    if (SeriesCount(collection) >= series) platform::Call(SeriesAt(collection, series).get(), xl::kDelete);
    return true;
}

// The values step, set: the range of the text becomes the series' values, or
// a new series when there is none at that index yet.
void PutValues(XLContext* ctx, IDispatch* collection, int series, const char* values) {
    const Dispatch range = XL__range_of_reference(ctx, values);
#ifdef SHEETLNK_LEGACY
    (void)series;  // the legacy build adds a series whatever the index
    XL__add_series(collection, range.get());
#else
    if (SeriesCount(collection) < series) XL__add_series(collection, range.get());
    else platform::Put(SeriesAt(collection, series).get(), chart::kValues, Variant(range.get()));
#endif
}

void PutXValues(XLContext* ctx, IDispatch* series, const char* x_values) {
    const Dispatch range = XL__range_of_reference(ctx, x_values);
    platform::Put(series, chart::kXValues, Variant(range.get()));
}

Dispatch Border(IDispatch* series) { return XL__get_object(series, chart::kBorder); }

int LineStyleOf(IDispatch* series) { return static_cast<int>(platform::Get(Border(series).get(), chart::kLineStyle).as_long()); }

long ChartTypeOf(IDispatch* chart_sheet) { return platform::Get(chart_sheet, chart::kChartType).as_long(); }

// XY lines smoothed, with markers or without. Both read back as the host's
// smoothed code: no code writes the type without markers, but the smoothed
// one keeps the curve, and the marker step of the same record puts the
// series' markers (none) back.
bool IsSmoothedXYType(long type) {
    return type == chart::kXlXYScatterSmooth || type == chart::kXlXYScatterSmoothNoMarkers;
}

// The host's code for a series without markers.
constexpr int kNoMarker = 0;

// Only line, XY scatter and radar charts draw markers; Excel refuses the
// MarkerStyle of a series on any other chart (bars, columns, pies, areas...).
bool ChartTypeHasMarkers(long type) {
    switch (type) {
        case 4:                       // xlLine
        case 63: case 64:             // xlLineStacked, xlLineStacked100
        case 65: case 66: case 67:    // xlLineMarkers, xlLineMarkersStacked, xlLineMarkersStacked100
        case chart::kXlXYScatter:
        case chart::kXlXYScatterSmooth:
        case chart::kXlXYScatterSmoothNoMarkers:
        case chart::kXlXYScatterLines:
        case chart::kXlXYScatterLinesNoMarkers:
        case -4151:                   // xlRadar
        case 81:                      // xlRadarMarkers
            return true;
        default: return false;
    }
}

// Series drawn as lines only (line, XY line and radar line charts) have no
// area to fill: Excel refuses their Interior's Pattern and ColorIndex.
bool ChartTypeHasFill(long type) {
    switch (type) {
        case 4:                       // xlLine
        case 63: case 64:             // xlLineStacked, xlLineStacked100
        case 65: case 66: case 67:    // xlLineMarkers, xlLineMarkersStacked, xlLineMarkersStacked100
        case chart::kXlXYScatterSmooth:
        case chart::kXlXYScatterSmoothNoMarkers:
        case chart::kXlXYScatterLines:
        case chart::kXlXYScatterLinesNoMarkers:
        case -4151:                   // xlRadar
        case 81:                      // xlRadarMarkers
            return false;
        default: return true;
    }
}

// Puts the marker where the chart type has markers; false (nothing put) where
// it has none.
bool PutMarker(IDispatch* chart_sheet, IDispatch* series, int marker) {
    if (!ChartTypeHasMarkers(ChartTypeOf(chart_sheet))) return false;
    int excel = 0;
    XL__marker_to_excel(nullptr, marker, &excel);
    platform::Put(series, chart::kMarkerStyle, excel);
    return true;
}

// Excel's refusal of a property the object does not have now.
constexpr HRESULT kExcelRefusal = static_cast<HRESULT>(0x800A03ECul);

// The series' marker; a chart type without markers, or a marker Excel refuses
// to give, reads as no marker. Any other failure is the entry's.
int MarkerOf(IDispatch* chart_sheet, IDispatch* series) {
    if (!ChartTypeHasMarkers(ChartTypeOf(chart_sheet))) return kNoMarker;
    platform::Variant style;
    try {
        style = platform::Get(series, chart::kMarkerStyle);
    } catch (const platform::ComError& error) {
        if (error.Error() != kExcelRefusal) throw;
        return kNoMarker;
    }
    int marker = kNoMarker;
    XL__marker_from_excel(nullptr, static_cast<int>(style.as_long()), &marker);
    return marker;
}

}  // namespace

int XL_set_series(XLContext* ctx, int graph_id, int series, XL_series_t* rec, int mask) {
    mask &= 0xff;
    return XL_ENTRY(XL_FILE_TAG(SPRDGraph), 0) {
        Dispatch chart_sheet;
        if (!XL__translate_graphid_to_chartobject(ctx, graph_id, chart_sheet)) return 0;
        const Dispatch collection = XL__get_object(chart_sheet.get(), chart::kSeriesCollection);

        if (mask & 0x80) {
            if (DeleteSeries(collection.get(), series, rec->delete_series == 1)) return 1;
        } else {
            rec->delete_series = 0;
        }

        if (mask & 0x02) PutValues(ctx, collection.get(), series, rec->values);
        else rec->values = XL__sm_text(RangeText(SeriesAt(collection.get(), series).get(), 0));
        const Dispatch item = SeriesAt(collection.get(), series);

        if (mask & 0x01) PutXValues(ctx, item.get(), rec->x_values);
        else rec->x_values = XL__sm_text(RangeText(item.get(), 1));

        if (mask & 0x40) platform::Put(item.get(), xl::kName, platform::Bstr::FromAnsi(rec->name));
        else if (XL__is_true(platform::Get(chart_sheet.get(), xl::kHasLegend)))
            rec->name = XL__sm_text(XL__excel_text(platform::Get(item.get(), xl::kName)));
        else rec->name = nullptr;

        if (mask & 0x10) {
            int excel = 0;
            XL__line_style_to_excel(rec->line_style, &excel);
            platform::Put(Border(item.get()).get(), chart::kLineStyle, excel);
        } else {
            XL__line_style_from_excel(ctx, LineStyleOf(item.get()), &rec->line_style);
        }

        if (mask & 0x20) {
            switch (rec->curve_type) {
                case 0: platform::Put(Border(item.get()).get(), chart::kLineStyle, static_cast<int>(chart::kXlLineStyleNone)); break;
                case 1: platform::Put(chart_sheet.get(), chart::kChartType, static_cast<int>(chart::kXlXYScatterLines)); break;
                case 2: platform::Put(chart_sheet.get(), chart::kChartType, static_cast<int>(chart::kXlXYScatterSmooth)); break;
                default: break;
            }
        } else {
            const long type = ChartTypeOf(chart_sheet.get());
            const int line_style = LineStyleOf(item.get());
            rec->curve_type = line_style == chart::kXlLineStyleNone ? 0 : IsSmoothedXYType(type) ? 2 : 1;
        }

        if (mask & 0x08) PutMarker(chart_sheet.get(), item.get(), rec->marker);
        else rec->marker = MarkerOf(chart_sheet.get(), item.get());
        return 1;
    } XL_END_ENTRY;
}

namespace {

enum AttributeBit : int {
    kXValues = 0x1,
    kValuesBit = 0x2,
    kName = 0x40,
    kLegendColor = 0x80,
    kLegendFont = 0x100,
    kLegendStyle = 0x200,
    kLegendSize = 0x400,
    kMarker = 0x8000,
    kBorderStyle = 0x10000,
    kBorderWeight = 0x20000,
    kBorderColor = 0x40000,
    kChartTypeBit = 0x80000,
    kPresent = 0x100000,
    kPatternBit = 0x200000,
    kFillColor = 0x400000,
    kReserved1 = 0x800000,
    kReserved2 = 0x1000000,
};

// A range text read back into its inline field whole, or, when it does not
// fit, as an empty text with a log line: a cut reference names other cells.
template <std::size_t N>
bool RangeTextIntoField(char (&field)[N], const std::string& text, const char* what) {
    if (XL__copy_reference_into_field(field, text)) return true;
    ERROR_lprintf("SHEETLNK: XL_set_graph_attributes: the %s reference of %u bytes does not fit its %u-byte field; "
                  "given empty\n",
                  what, static_cast<unsigned>(text.size()), static_cast<unsigned>(N));
    return false;
}

// The series fill patterns the host knows, going to Excel.
int PatternToExcel(int pattern) {
    switch (pattern) {
        case 1: return -4142;      // xlNone
        case 4: return -4124;      // xlGray25
        case 5: return -4125;      // xlGray50
        case 6: case 7: return -4126;  // xlGray75
        default: return 1;         // xlSolid
    }
}

int PatternFromExcel(long pattern) {
    switch (pattern) {
        case -4142: return 1;
        case 1: return 2;
        case -4124: return 4;
        case -4125: return 5;
        case -4126: return 6;
        default: return 0;
    }
}

// The legend's font, read anew for each member; none without a legend.
class LegendFont {
public:
    explicit LegendFont(IDispatch* chart_sheet) : chart_sheet_(chart_sheet) {}
    bool Present() const { return XL__is_true(platform::Get(chart_sheet_, xl::kHasLegend)); }
    Dispatch Font() const {
        const Dispatch legend = XL__get_object(chart_sheet_, chart::kLegend);
        return XL__get_object(legend.get(), xl::kFont);
    }

private:
    IDispatch* chart_sheet_;
};

void ApplyLegend(XLContext* ctx, IDispatch* chart_sheet, XL_series_attributes_t* rec, int mask) {
    const LegendFont legend(chart_sheet);

    if (!legend.Present()) {
        if (!(mask & kLegendColor)) rec->legend_color = 1;
    } else if (mask & kLegendColor) {
        int excel = 0;
        XL__color_to_excel(ctx, rec->legend_color, &excel);
        platform::Put(legend.Font().get(), chart::kColorIndex, excel);
    } else {
        XL__color_from_excel(ctx, static_cast<int>(platform::Get(legend.Font().get(), chart::kColorIndex).as_long()),
                             &rec->legend_color);
    }

    if (!legend.Present()) {
        if (!(mask & kLegendFont)) rec->legend_font = 6;
    } else if (mask & kLegendFont) {
        const XL_host_string name = XL__host_font_name(rec->legend_font);
        platform::Put(legend.Font().get(), xl::kName, platform::Bstr::FromAnsi(name.get()));
    } else {
        rec->legend_font = XL__font_code_of(platform::Get(legend.Font().get(), xl::kName));
    }

    if (!legend.Present()) {
        if (!(mask & kLegendStyle)) rec->legend_style = 1;
    } else if (mask & kLegendStyle) {
        VARIANT_BOOL bold = VARIANT_FALSE, italic = VARIANT_FALSE;
        XL__font_style_to_flags(rec->legend_style, &bold, &italic);
        if (bold) platform::Put(legend.Font().get(), chart::kBold, true);
        if (italic) platform::Put(legend.Font().get(), chart::kItalic, true);
    } else {
        const Variant bold = platform::Get(legend.Font().get(), chart::kBold).converted(VT_BOOL);
        const Variant italic = platform::Get(legend.Font().get(), chart::kItalic).converted(VT_BOOL);
        XL__font_style_from_flags(bold.boolVal, italic.boolVal, &rec->legend_style);
    }

    if (!legend.Present()) {
        if (!(mask & kLegendSize)) rec->legend_size = 1;
    } else if (mask & kLegendSize) {
        int points = 0;
        XL__font_size_to_points(ctx, rec->legend_size, &points);
        platform::Put(legend.Font().get(), xl::kSize, points);
    } else {
        const int points = static_cast<int>(platform::Get(legend.Font().get(), xl::kSize).as_long());
        XL__font_size_from_points(ctx, points, &rec->legend_size);
    }
}

void ApplyBorder(XLContext* ctx, IDispatch* series, XL_series_attributes_t* rec, int mask) {
    int excel = 0;
    if (mask & kBorderStyle) {
        XL__line_style_to_excel(rec->border_style, &excel);
        platform::Put(Border(series).get(), chart::kLineStyle, excel);
    } else {
        XL__line_style_from_excel(ctx, LineStyleOf(series), &rec->border_style);
    }
    if (mask & kBorderWeight) {
        XL__border_weight_to_excel(rec->border_weight, &excel);
        platform::Put(Border(series).get(), chart::kWeight, excel);
    } else {
        XL__border_weight_from_excel(ctx, static_cast<int>(platform::Get(Border(series).get(), chart::kWeight).as_long()),
                                     &rec->border_weight);
    }
    if (mask & kBorderColor) {
        XL__color_to_excel(ctx, rec->border_color, &excel);
        platform::Put(Border(series).get(), chart::kColorIndex, excel);
    } else {
        XL__color_from_excel(ctx, static_cast<int>(platform::Get(Border(series).get(), chart::kColorIndex).as_long()),
                             &rec->border_color);
    }
}

// The fill rows; false when a set bit asked for a fill the chart cannot have.
// Such a bit puts nothing and the rows after it still run.
bool ApplyFill(XLContext* ctx, IDispatch* chart_sheet, IDispatch* series, XL_series_attributes_t* rec, int mask) {
    bool supported = true;
    const auto interior = [series] { return XL__get_object(series, chart::kInterior); };

    if (!ChartTypeHasFill(ChartTypeOf(chart_sheet))) {
        if (mask & kPatternBit) supported = false;
        else rec->pattern = 1;
    } else if (mask & kPatternBit) {
        platform::Put(interior().get(), chart::kPattern, PatternToExcel(rec->pattern));
    } else {
        rec->pattern = PatternFromExcel(platform::Get(interior().get(), chart::kPattern).as_long());
    }

    if (!ChartTypeHasFill(ChartTypeOf(chart_sheet))) {
        // A line has no fill: read back as the automatic colour.
        if (mask & kFillColor) supported = false;
        else rec->fill_color = 0;
    } else if (mask & kFillColor) {
        int excel = 0;
        XL__color_to_excel(ctx, rec->fill_color, &excel);
        platform::Put(interior().get(), chart::kColorIndex, excel);
    } else {
        XL__color_from_excel(ctx, static_cast<int>(platform::Get(interior().get(), chart::kColorIndex).as_long()),
                             &rec->fill_color);
    }
    return supported;
}

}  // namespace

int XL_set_graph_attributes(XLContext* ctx, int graph_id, int series, XL_series_attributes_t* rec, int mask) {
    return XL_ENTRY(XL_FILE_TAG(SPRDGraph), 0) {
        Dispatch chart_sheet;
        if (!XL__translate_graphid_to_chartobject(ctx, graph_id, chart_sheet)) return 0;
        const Dispatch collection = XL__get_object(chart_sheet.get(), chart::kSeriesCollection);
        int result = 1;

        if (mask & kPresent) {
            if (DeleteSeries(collection.get(), series, rec->present == 0)) return 1;
        } else {
            rec->present = 1;
        }

        if (mask & kValuesBit) PutValues(ctx, collection.get(), series, rec->values);
        else if (!RangeTextIntoField(rec->values, RangeText(SeriesAt(collection.get(), series).get(), 0), "values"))
            result = 0;
        const Dispatch item = SeriesAt(collection.get(), series);

        if (mask & kXValues) PutXValues(ctx, item.get(), rec->x_values);
        else if (!RangeTextIntoField(rec->x_values, RangeText(item.get(), 1), "x values")) result = 0;

        if (mask & kName) platform::Put(item.get(), xl::kName, platform::Bstr::FromAnsi(rec->name));
        else XL__copy_into_field(rec->name, XL__excel_text(platform::Get(item.get(), xl::kName)));

        ApplyLegend(ctx, chart_sheet.get(), rec, mask);
        ApplyBorder(ctx, item.get(), rec, mask);

        if (mask & kChartTypeBit) {
            const long type = rec->chart_type == 0 ? chart::kXlXYScatter
                              : rec->chart_type == 2 ? chart::kXlXYScatterSmooth
                                                     : chart::kXlXYScatterLines;
            platform::Put(chart_sheet.get(), chart::kChartType, static_cast<int>(type));
        } else {
            const long type = ChartTypeOf(chart_sheet.get());
            rec->chart_type = type == chart::kXlXYScatter ? 0 : IsSmoothedXYType(type) ? 2 : 1;
        }

        if (!ApplyFill(ctx, chart_sheet.get(), item.get(), rec, mask)) result = 0;

        if (mask & kReserved1) result = 0;
        else rec->reserved_1 = 0;
        if (!(mask & kReserved2)) rec->reserved_2 = 0;

        // A marker on a chart without markers is a bit the chart does not support.
        if (mask & kMarker) {
            if (!PutMarker(chart_sheet.get(), item.get(), rec->marker)) result = 0;
        } else {
            rec->marker = MarkerOf(chart_sheet.get(), item.get());
        }
        return result;
    } XL_END_ENTRY;
}
