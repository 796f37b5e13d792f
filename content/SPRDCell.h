// Entries of host interface 7 (module SPRDCell).
#pragma once
#include "hostapi/host_records.h"
#include "hostapi/host_types.h"
#include "session/XLContext.h"

void XL_ask_default_cell_format(XLContext* ctx, XL_default_cell_format_t* defaults);
void XL_set_cell_format(XLContext* ctx, SPRD_area_t area, XL_cell_format_t* format, int mask);
int XL_ask_active_cell(XLContext* ctx, int* sheet, int* row, int* col);
int XL_set_cell_formula(XLContext* ctx, int row, int col, const char* formula);
int XL_set_cell_text(XLContext* ctx, int row, int col, const char* text);
int XL_set_cell_number(XLContext* ctx, int row, int col, double value);
void XL_put_cell_string(XLContext* ctx, int row, int col, const char* text);
void XL_put_cell_number(XLContext* ctx, int row, int col, double value);
XL_cell_type XL_ask_cell_value(XLContext* ctx, int row, int col, double* number, char** text);
XL_cell_type XL_ask_cell_formula(XLContext* ctx, int row, int col, char** text);
XL_cell_type XL_ask_cell_text(XLContext* ctx, int row, int col, char** text);
XL_cell_type XL_ask_cell_number(XLContext* ctx, int row, int col, double* number);
void XL_set_active_cell(XLContext* ctx, int row, int col, int scroll);
void XL_ask_current_cell(XLContext* ctx, int* row, int* col);
XL_cell_type XL_ask_sheet_cell_value(XLContext* ctx, int row, int col, int sheet, double* number, char** text);
int XL_set_cell_comment(XLContext* ctx, int unused1, int row, int col, int unused2, const char* text);
int XL_delete_cell_comment(XLContext* ctx, int unused, int row, int col);
XL_cell_type XL_ask_cell_comment(XLContext* ctx, int unused1, int row, int col, int unused2, char** text);
int XL_store_image();
int XL_ask_cell_text_extent(XLContext* ctx, int row, int col, int sheet, int* width, int* height);
