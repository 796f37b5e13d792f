// Entries of host interface 6 (module SPRDRange).
#pragma once
#include "hostapi/host_records.h"
#include "hostapi/host_types.h"
#include "session/XLContext.h"

int XL_extent(XLContext* ctx, int* row1, int* col1, int* row2, int* col2);
int XL_extent_3d();
int XL_ask_selection(XLContext* ctx, int* count, SPRD_area_t** areas);
int XL_ask_selection_3d(XLContext* ctx, SPRD_area3d_t* out);
int XL_find_in_range(XLContext* ctx, const char* text, int flag, int unused, SPRD_area_t area, SPRD_cellref_t* found);
int XL_clear_range(XLContext* ctx, SPRD_area_t area);
int XL_clear_range_3d(XLContext* ctx, SPRD_area3d_t area);
void XL_set_range_font_style(XLContext* ctx, int style, SPRD_area_t area);
void XL_set_range_number_format(XLContext* ctx, int character, int digits, SPRD_area_t area);
int XL_ask_range_number_format(XLContext* ctx, SPRD_area_t area, char** out);
