// Entries of host interface 4 (module SPRDWkbk).
#pragma once
#include "hostapi/host_records.h"
#include "hostapi/host_types.h"
#include "session/XLContext.h"

int XL_delete_sheets(XLContext* ctx, int first, int count);
int XL_ask_sheet_count(XLContext* ctx);
int XL_add_sheets(XLContext* ctx, int before, int count);
void XL_define_name(XLContext* ctx, const SPRD_area_t* area, const char* name);
void XL_define_name_3d(XLContext* ctx, const SPRD_area3d_t* area, const char* name);
void XL_delete_name(XLContext* ctx, const char* name);
int XL_ask_name_area(XLContext* ctx, SPRD_area_t* area_out, const char* name);
int XL_ask_name_area_3d(XLContext* ctx, SPRD_area3d_t* area_out, const char* name);
void XL_recalculate(XLContext* ctx);
int XL_wkbk_stub9();
