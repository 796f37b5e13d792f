// Entries of host interface 3 (module SPRDGraph).
#pragma once
#include "hostapi/host_records.h"
#include "hostapi/host_types.h"
#include "session/XLContext.h"

int XL_set_axis(XLContext* ctx, int graph_id, int axis, XL_axis_t* rec, int mask);
int XL_delete_graph(XLContext* ctx, int graph_id);
int XL_display_graph(XLContext* ctx, int graph_id);
int XL_set_plot_area(XLContext* ctx, int graph_id, int* rect, int mask);
int XL_rename_graph(XLContext* ctx, int graph_id, const char* name);
int XL_create_graph(XLContext* ctx, int* graph_id);
int XL_graph_stub6();
int XL_set_series(XLContext* ctx, int graph_id, int series, XL_series_t* rec, int mask);
int XL_set_graph_attributes(XLContext* ctx, int graph_id, int series, XL_series_attributes_t* rec, int mask);
int XL_set_graph_type_title(XLContext* ctx, int graph_id, XL_graph_type_t* rec, int mask);

// Interface 1, slot 7: shows a chart sheet (in the display table, made here).
bool XL_show_graph(XLContext* ctx, int graph_id);
