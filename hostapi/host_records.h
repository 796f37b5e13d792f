// Records the host passes to and receives from the entries of the interface
// tables. Their 32-bit layouts are the host's binary contract.
#pragma once
#include <cstddef>
#include <cstdint>

// Content code of a cell query.
using XL_cell_type = std::int32_t;
// Unit option of the width and height entries.
using XL_size_option = std::int32_t;

// A block of cells: rows 1-based, columns 0-based.
struct SPRD_area_t {
    std::uint16_t row1;
    std::uint16_t row2;
    std::uint16_t col1;
    std::uint16_t col2;
    std::uint8_t flags;
};

// A block of cells on a sheet.
struct SPRD_area3d_t {
    std::int32_t row1;
    std::int32_t row2;
    std::uint16_t col1;
    std::uint16_t col2;
    std::uint16_t sheet1;
    std::uint16_t sheet2;
    std::uint8_t flags;
};

// A single cell found by a search.
struct SPRD_cellref_t {
    std::uint16_t row;
    std::uint16_t col;
    std::uint8_t flags;
};

// Cell format, in and out; the mask of the call says which members act.
struct XL_cell_format_t {
    std::int32_t font;
    std::int32_t size;
    std::int32_t style;
    std::int32_t text_color;
    std::int32_t fill_color;
    std::int32_t h_align;
    std::int32_t locked;
    std::int32_t wrap;
    std::int32_t underline;
    std::int32_t number_format;
    std::int32_t digits;
    std::int32_t strikethrough;
    std::int32_t orientation;
    std::int32_t pattern_color;
    std::int32_t pattern;
    std::int32_t border_top_color;
    std::int32_t border_top_style;
    std::int32_t border_left_color;
    std::int32_t border_left_style;
    std::int32_t border_right_color;
    std::int32_t border_right_style;
    std::int32_t border_bottom_color;
    std::int32_t border_bottom_style;
    std::int32_t v_align;
    std::int32_t reserved24;
    std::int32_t reserved25;
};

// Default cell format: 26 codes, of which element 2 is the font and 4 the size.
struct XL_default_cell_format_t {
    std::int32_t element[26];
};

// Sheet defaults and protection.
struct XL_sheet_defaults_t {
    double column_width;
    double row_height;
    std::uint8_t borders;
    std::int32_t preset_1;
    std::int32_t preset_2;
    std::uint8_t protect;
    std::uint8_t preset_3;
    std::int32_t preset_4;
    std::int32_t preset_5;
    std::int32_t preset_6;
    std::uint8_t preset_7;
};

// A chart axis.
struct XL_axis_t {
    char* title;
    std::int32_t font;
    std::int32_t divisions;
    double minimum;
    double maximum;
    std::int32_t logarithmic;
    std::int32_t auto_unit;
    std::int32_t auto_scale;
    std::int32_t tick_marks;
    std::int32_t reserved;
    std::int32_t gridlines;
};

// A chart series.
struct XL_series_t {
    char* x_values;
    char* values;
    std::int32_t spare;
    std::int32_t marker;
    std::int32_t line_style;
    std::int32_t curve_type;
    char* name;
    std::int32_t delete_series;
};

// Series and legend attributes, with their texts inline.
struct XL_series_attributes_t {
    char x_values[32];
    char values[256];
    char name[512];
    std::int32_t legend_color;
    std::int32_t legend_font;
    std::int32_t legend_style;
    std::int32_t legend_size;
    std::int32_t spare[4];
    std::int32_t marker;
    std::int32_t border_style;
    std::int32_t border_weight;
    std::int32_t border_color;
    std::int32_t chart_type;
    std::int32_t present;
    std::int32_t pattern;
    std::int32_t fill_color;
    std::int32_t reserved_1;
    std::int32_t reserved_2;
};

// Chart type, legend and title.
struct XL_graph_type_t {
    std::int32_t kind;
    std::int32_t reserved_1;
    std::int32_t reserved_2;
    std::int32_t legend;
    char* title;
    std::int32_t title_font;
};

// Layouts that hold on every target.
static_assert(sizeof(SPRD_area_t) == 10);
static_assert(offsetof(SPRD_area_t, col1) == 4 && offsetof(SPRD_area_t, flags) == 8);
static_assert(sizeof(SPRD_area3d_t) == 20);
static_assert(offsetof(SPRD_area3d_t, col1) == 8 && offsetof(SPRD_area3d_t, sheet1) == 12);
static_assert(offsetof(SPRD_area3d_t, flags) == 16);
static_assert(sizeof(SPRD_cellref_t) == 6 && offsetof(SPRD_cellref_t, flags) == 4);
static_assert(sizeof(XL_cell_format_t) == 104 && offsetof(XL_cell_format_t, v_align) == 92);
static_assert(sizeof(XL_default_cell_format_t) == 104);
static_assert(offsetof(XL_cell_format_t, number_format) == 36 && offsetof(XL_cell_format_t, pattern_color) == 52);
static_assert(offsetof(XL_cell_format_t, border_top_color) == 60 && offsetof(XL_cell_format_t, reserved25) == 100);
static_assert(offsetof(XL_default_cell_format_t, element[2]) == 8 && offsetof(XL_default_cell_format_t, element[4]) == 16);
static_assert(offsetof(XL_sheet_defaults_t, borders) == 16 && offsetof(XL_sheet_defaults_t, preset_1) == 20);
static_assert(offsetof(XL_sheet_defaults_t, protect) == 28 && offsetof(XL_sheet_defaults_t, preset_3) == 29);
static_assert(offsetof(XL_sheet_defaults_t, preset_4) == 32 && offsetof(XL_sheet_defaults_t, preset_7) == 44);
static_assert(offsetof(XL_sheet_defaults_t, column_width) == 0 && offsetof(XL_sheet_defaults_t, row_height) == 8);
static_assert(sizeof(XL_sheet_defaults_t) == 48);
static_assert(offsetof(XL_series_attributes_t, legend_color) == 800);
static_assert(offsetof(XL_series_attributes_t, marker) == 832);
static_assert(offsetof(XL_series_attributes_t, reserved_2) == 868 && sizeof(XL_series_attributes_t) == 872);

// Layouts with pointers: the host's 32-bit contract.
#if defined(__i386__)
static_assert(sizeof(XL_axis_t) == 56);
static_assert(offsetof(XL_axis_t, minimum) == 16 && offsetof(XL_axis_t, gridlines) == 52);
static_assert(sizeof(XL_series_t) == 32 && offsetof(XL_series_t, name) == 24);
static_assert(offsetof(XL_series_t, delete_series) == 28);
static_assert(sizeof(XL_graph_type_t) == 24 && offsetof(XL_graph_type_t, title) == 16);
static_assert(offsetof(XL_graph_type_t, title_font) == 20);
#endif
