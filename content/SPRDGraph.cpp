// Host interface 3: the table of entries the host calls, and its registration.
#include "SPRDGraph.h"

#include <iterator>

#include "bridge/SPRDInterface.h"
#include "module/init_order.h"

// Entries that later work replaces report nothing and return their failure value.
int XL_set_axis(XLContext*, int, int, XL_axis_t*, int) { return 0; }
int XL_delete_graph(XLContext*, int) { return 0; }
int XL_display_graph(XLContext*, int) { return 0; }
int XL_set_plot_area(XLContext*, int, int*, int) { return 0; }
int XL_rename_graph(XLContext*, int, const char*) { return 0; }
int XL_create_graph(XLContext*, int*) { return 0; }
int XL_graph_stub6() { return 0; }
int XL_set_series(XLContext*, int, int, XL_series_t*, int) { return 0; }
int XL_set_graph_attributes(XLContext*, int, int, XL_series_attributes_t*, int) { return 0; }
int XL_set_graph_type_title(XLContext*, int, XL_graph_type_t*, int) { return 0; }

namespace {

constinit const SPRD_entry_t kInterface3Table[] = {
    SPRD_slot(XL_set_axis),
    SPRD_slot(XL_delete_graph),
    SPRD_slot(XL_display_graph),
    SPRD_slot(XL_set_plot_area),
    SPRD_slot(XL_rename_graph),
    SPRD_slot(XL_create_graph),
    SPRD_slot(XL_graph_stub6),
    SPRD_slot(XL_set_series),
    SPRD_slot(XL_set_graph_attributes),
    SPRD_slot(XL_set_graph_type_title),
};
static_assert(std::size(kInterface3Table) == 10);

SHEETLNK_INIT_PRIORITY(SHEETLNK_PRIORITY_INTERFACE_3) SPRDInterface g_interface3(3, kInterface3Table);

}  // namespace
