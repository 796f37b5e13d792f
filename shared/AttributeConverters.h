// Converters between the host's attribute codes and Excel's constants (module
// SPRDUtil). Each direction is a fixed table with a default for values outside
// it, so a value that goes out and comes back need not return as itself.
// Converters that take the session context do not use it.
#pragma once
#include "platform/win.h"  // VARIANT_BOOL

#include "session/XLContext.h"

// Font name. The name handed out is a copy in host memory (the caller frees it
// with g_hostFree); both return 1. The name is matched exactly, case-sensitive;
// an unknown, empty or missing name gives 0.
int XL__font_index_to_name(XLContext* ctx, int font, char** name);
int XL__font_name_to_index(XLContext* ctx, const char* name, int* font);

// Font size: host size code and whole points.
void XL__font_size_to_points(XLContext* ctx, int size, int* points);
void XL__font_size_from_points(XLContext* ctx, int points, int* size);

// Font style (1 plain, 2 bold, 3 italic, 4 both) and Excel's Bold and Italic.
void XL__font_style_to_flags(int style, VARIANT_BOOL* bold, VARIANT_BOOL* italic);
void XL__font_style_from_flags(VARIANT_BOOL bold, VARIANT_BOOL italic, int* style);

// XlLineStyle.
void XL__line_style_to_excel(int style, int* excel);
void XL__line_style_from_excel(XLContext* ctx, int excel, int* style);

// XlBorderWeight.
void XL__border_weight_to_excel(int weight, int* excel);
void XL__border_weight_from_excel(XLContext* ctx, int excel, int* weight);

// XlMarkerStyle.
void XL__marker_to_excel(XLContext* ctx, int marker, int* excel);
void XL__marker_from_excel(XLContext* ctx, int excel, int* marker);

// The host's 16 colours and Excel's palette colour index.
void XL__color_to_excel(XLContext* ctx, int color, int* excel);
void XL__color_from_excel(XLContext* ctx, int excel, int* color);

// XlHAlign and XlVAlign.
void XL__halign_to_excel(XLContext* ctx, int align, int* excel);
void XL__halign_from_excel(XLContext* ctx, int excel, int* align);
void XL__valign_to_excel(XLContext* ctx, int align, int* excel);
void XL__valign_from_excel(XLContext* ctx, int excel, int* align);

// On/off attributes: host 2 is on, 1 is off; Excel takes VARIANT_BOOL.
void XL__locked_to_excel(XLContext* ctx, int flag, VARIANT_BOOL* excel);
void XL__locked_from_excel(XLContext* ctx, VARIANT_BOOL excel, int* flag);
void XL__wrap_to_excel(XLContext* ctx, int flag, VARIANT_BOOL* excel);
void XL__wrap_from_excel(XLContext* ctx, VARIANT_BOOL excel, int* flag);
void XL__strikethrough_to_excel(XLContext* ctx, int flag, VARIANT_BOOL* excel);
void XL__strikethrough_from_excel(XLContext* ctx, VARIANT_BOOL excel, int* flag);

// XlUnderlineStyle.
void XL__underline_to_excel(XLContext* ctx, int underline, int* excel);
void XL__underline_from_excel(XLContext* ctx, int excel, int* underline);

// XlOrientation.
void XL__orientation_to_excel(XLContext* ctx, int orientation, int* excel);
void XL__orientation_from_excel(XLContext* ctx, int excel, int* orientation);

// XlPattern.
void XL__pattern_to_excel(XLContext* ctx, int pattern, int* excel);
void XL__pattern_from_excel(XLContext* ctx, int excel, int* pattern);
