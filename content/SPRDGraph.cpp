// Host interface 3: the table of entries the host calls, and its registration.
#include "SPRDGraph.h"

#include <iterator>

#include "shared/SPRDInterface.h"
#include "module/init_order.h"

// Slot 6 has no entry: it reads nothing and fails.
int XL_graph_stub6() { return 0; }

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
