// Host interface 0: the table of entries the host calls, and its registration.
#include "SPRDCreate.h"

#include <iterator>

#include "shared/SPRDInterface.h"
#include "module/init_order.h"
#include "shared/HostMemory.h"

// Slot 7 of interface 0 does nothing by design: it only fills its slot, so a
// host that calls it gets no Excel call and no failure.
void XL_create_stub7() {}

namespace {

constinit const SPRD_entry_t kInterface0Table[] = {
    SPRD_slot(XL_set_memory_callbacks),
    SPRD_slot(XL_start_application),
    SPRD_slot(XL_quit),
    SPRD_slot(XL_close_session),
    SPRD_slot(XL_set_shutdown_callback),
    SPRD_slot(XL_is_open),
    SPRD_slot(XL_shutdown),
    SPRD_slot(XL_create_stub7),
    SPRD_slot(XL_import_workbook),
    SPRD_slot(XL_save_to_part),
    SPRD_slot(XL_merge_workbook),
    SPRD_slot(XL_export),
    SPRD_slot(XL_merge_part_spreadsheet),
    SPRD_slot(XL_merge_part_spreadsheet_as_text),
    SPRD_slot(XL_is_session_open),
};
static_assert(std::size(kInterface0Table) == 15);

SHEETLNK_INIT_PRIORITY(SHEETLNK_PRIORITY_INTERFACE_0) SPRDInterface g_interface0(0, kInterface0Table);

}  // namespace
