// Entries of host interface 5 (module SPRDWksht).
#pragma once
#include "hostapi/host_records.h"
#include "hostapi/host_types.h"
#include "session/XLContext.h"

int XL_clear_sheet(XLContext* ctx);
int XL_delete_columns(XLContext* ctx, int first, int last);
int XL_delete_rows(XLContext* ctx, int first, int last);
int XL_set_sheet_name(XLContext* ctx, int sheet, const char* name);
int XL_ask_sheet_name(XLContext* ctx, int sheet, char** name_out);
int XL_activate_sheet(XLContext* ctx, int sheet);
int XL_ask_active_sheet(XLContext* ctx);
void XL_set_sheet_defaults(XLContext* ctx, XL_sheet_defaults_t* defaults, int mask);
int XL_find_in_sheet(XLContext* ctx, const char* text, int flag, int unused, SPRD_cellref_t* found);
void XL_set_width(XLContext* ctx, int first, int last, int value, XL_size_option option);
void XL_ask_width(XLContext* ctx, int column, int* width_out);
void XL_ask_width_pixels(XLContext* ctx, int column, int* pixels_out);
void XL_set_height(XLContext* ctx, int first, int last, int value, XL_size_option option);
void XL_ask_height(XLContext* ctx, int row, int* height_out);
void XL_ask_height_pixels(XLContext* ctx, int row, int* pixels_out);
int XL_copy_range(XLContext* ctx, SPRD_area_t area, int row, int column);
