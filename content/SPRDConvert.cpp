// Host interface 8: the table of entries the host calls, and its registration.
#include "SPRDConvert.h"

#include <iterator>

#include "shared/SPRDInterface.h"
#include "module/init_order.h"

namespace {

constinit const SPRD_entry_t kInterface8Table[] = {
    SPRD_slot(XL_convert_xs_file),
    SPRD_slot(XL_convert_excel_file),
};
static_assert(std::size(kInterface8Table) == 2);

SHEETLNK_INIT_PRIORITY(SHEETLNK_PRIORITY_INTERFACE_8) SPRDInterface g_interface8(8, kInterface8Table);

}  // namespace
