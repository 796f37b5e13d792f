// Host interface 7: the table of entries the host calls, and its registration.
#include "SPRDCell.h"

#include <iterator>

#include "shared/SPRDInterface.h"
#include "module/init_order.h"
#include "platform/win.h"

// Formulas and comments live in CellFormulas.cpp and CellComments.cpp,
// formats in CellFormats.cpp.

// The cell entries of this interface live in CellValues.cpp, ActiveCell.cpp
// and CellTextExtent.cpp.

int XL_store_image() {
    OutputDebugStringW(L"XL_store_image has no Excel functionality\n");
    return 0;
}

namespace {

constinit const SPRD_entry_t kInterface7Table[] = {
    SPRD_slot(XL_ask_default_cell_format),
    SPRD_slot(XL_set_cell_format),
    SPRD_slot(XL_ask_active_cell),
    SPRD_slot(XL_set_cell_formula),
    SPRD_slot(XL_set_cell_text),
    SPRD_slot(XL_set_cell_number),
    SPRD_slot(XL_put_cell_string),
    SPRD_slot(XL_put_cell_number),
    SPRD_slot(XL_ask_cell_value),
    SPRD_slot(XL_ask_cell_formula),
    SPRD_slot(XL_ask_cell_text),
    SPRD_slot(XL_ask_cell_number),
    SPRD_slot(XL_set_active_cell),
    SPRD_slot(XL_ask_current_cell),
    SPRD_slot(XL_ask_sheet_cell_value),
    SPRD_slot(XL_set_cell_comment),
    SPRD_slot(XL_delete_cell_comment),
    SPRD_slot(XL_ask_cell_comment),
    SPRD_slot(XL_store_image),
    SPRD_slot(XL_ask_cell_text_extent),
};
static_assert(std::size(kInterface7Table) == 20);

SHEETLNK_INIT_PRIORITY(SHEETLNK_PRIORITY_INTERFACE_7) SPRDInterface g_interface7(7, kInterface7Table);

}  // namespace
