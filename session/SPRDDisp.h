// Entries of host interface 1 (module SPRDDisp).
#pragma once
#include "hostapi/host_records.h"
#include "hostapi/host_types.h"
#include "session/XLContext.h"

void XL_set_title(XLContext* ctx, const char* title);
void XL_set_status(XLContext* ctx, const char* text);
void XL_disp_stub2();
void XL_disp_stub3();
int XL_disp_stub4();
void XL_iconify(XLContext* ctx, char minimise);
void RunSpreadSheetLoop(XLContext* ctx);
void XL_show_spreadsheet(XLContext* ctx);
void XL_set_user_lock(XLContext* ctx, char lock);
void XL_ring_bell();
int XL_evaluate(XLContext* ctx, const char* expression, int unused, double* value, char* text);
char* XL_ask_column_letters(XLContext* ctx, int column);
int XL_ask_column_index(XLContext* ctx, const char* letters);
char* XL_ask_area_address(XLContext* ctx, const SPRD_area_t* area);
char* XL_ask_sheet_area_address(XLContext* ctx, const SPRD_area_t* area, int sheet);
int XL_ask_range_extent(XLContext* ctx, const char* reference, SPRD_area_t* out);
int XL_ask_cell_position(XLContext* ctx, const char* reference, int* row, int* col);
int XL_disp_stub19();
int XL_disp_stub20();
void XL_disp_stub21();
int XL_disp_stub22();

// The loop entry lets go of its session before it calls the host's
// end-of-loop callback.
template <>
inline constexpr bool XL__entry_holds_its_session<&RunSpreadSheetLoop> = true;
