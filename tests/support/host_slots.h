// Every slot of the nine host tables: its interface, its slot, the entry the
// DLL registers there and the entry's name. For tests that link the DLL's
// code (IN_PROCESS).
#pragma once

#include "shared/HostMemory.h"
#include "session/SPRDCreate.h"
#include "session/SPRDDisp.h"
#include "shared/SPRDInterface.h"
#include "session/SPRDUtil.h"
#include "callbacks/SPRDMenu.h"
#include "content/SPRDCell.h"
#include "content/SPRDConvert.h"
#include "content/SPRDGraph.h"
#include "content/SPRDRange.h"
#include "content/SPRDWkbk.h"
#include "content/SPRDWksht.h"

namespace testing_host {

struct HostSlot {
    int itf;
    int slot;
    SPRD_entry_t entry;
    const char* name;
};

#define SLOT(itf, slot, entry) {itf, slot, SPRD_slot(entry), #entry}

inline const HostSlot kHostSlots[] = {
    SLOT(0, 0, XL_set_memory_callbacks), SLOT(0, 1, XL_start_application), SLOT(0, 2, XL_quit),
    SLOT(0, 3, XL_close_session), SLOT(0, 4, XL_set_shutdown_callback), SLOT(0, 5, XL_is_open),
    SLOT(0, 6, XL_shutdown), SLOT(0, 7, XL_create_stub7), SLOT(0, 8, XL_import_workbook),
    SLOT(0, 9, XL_save_to_part), SLOT(0, 10, XL_merge_workbook), SLOT(0, 11, XL_export),
    SLOT(0, 12, XL_merge_part_spreadsheet), SLOT(0, 13, XL_merge_part_spreadsheet_as_text),
    SLOT(0, 14, XL_is_session_open),

    SLOT(1, 0, XL_set_title), SLOT(1, 1, XL_set_status), SLOT(1, 2, XL_disp_stub2), SLOT(1, 3, XL_disp_stub3),
    SLOT(1, 4, XL_disp_stub4), SLOT(1, 5, XL_iconify), SLOT(1, 6, XL_show_graph), SLOT(1, 7, RunSpreadSheetLoop),
    SLOT(1, 8, XL_show_spreadsheet), SLOT(1, 9, XLExitLoop), SLOT(1, 10, XL_set_user_lock),
    SLOT(1, 11, XL_ring_bell), SLOT(1, 12, XL_evaluate), SLOT(1, 13, XL_ask_column_letters),
    SLOT(1, 14, XL_ask_column_index), SLOT(1, 15, XL_ask_area_address), SLOT(1, 16, XL_ask_sheet_area_address),
    SLOT(1, 17, XL_ask_range_extent), SLOT(1, 18, XL_ask_cell_position), SLOT(1, 19, XL_disp_stub19),
    SLOT(1, 20, XL_disp_stub20), SLOT(1, 21, XL_disp_stub21), SLOT(1, 22, XL_disp_stub22),

    SLOT(2, 0, XL_set_menu_label), SLOT(2, 1, XL_set_menu_state), SLOT(2, 2, XL_enable_menu),
    SLOT(2, 3, XL_add_menu), SLOT(2, 4, XL_delete_menu), SLOT(2, 5, XL_rename_menu),
    SLOT(2, 6, XL_attach_builtin_menu_item), SLOT(2, 7, XL_set_builtin_menu_item_state),
    SLOT(2, 8, XL_enable_menu_item), SLOT(2, 9, XL_rename_menu_item), SLOT(2, 10, XL_menu_stub10),
    SLOT(2, 11, XL_delete_menu_item), SLOT(2, 12, XL_add_menu_item), SLOT(2, 13, XL_menu_stub13),
    SLOT(2, 14, XL_menu_stub14),

    SLOT(3, 0, XL_set_axis), SLOT(3, 1, XL_delete_graph), SLOT(3, 2, XL_display_graph),
    SLOT(3, 3, XL_set_plot_area), SLOT(3, 4, XL_rename_graph), SLOT(3, 5, XL_create_graph),
    SLOT(3, 6, XL_graph_stub6), SLOT(3, 7, XL_set_series), SLOT(3, 8, XL_set_graph_attributes),
    SLOT(3, 9, XL_set_graph_type_title),

    SLOT(4, 0, XL_delete_sheets), SLOT(4, 1, XL_ask_sheet_count), SLOT(4, 2, XL_add_sheets),
    SLOT(4, 3, XL_define_name), SLOT(4, 4, XL_define_name_3d), SLOT(4, 5, XL_delete_name),
    SLOT(4, 6, XL_ask_name_area), SLOT(4, 7, XL_ask_name_area_3d), SLOT(4, 8, XL_recalculate),
    SLOT(4, 9, XL_wkbk_stub9),

    SLOT(5, 0, XL_clear_sheet), SLOT(5, 1, XL_delete_columns), SLOT(5, 2, XL_delete_rows),
    SLOT(5, 3, XL_set_sheet_name), SLOT(5, 4, XL_ask_sheet_name), SLOT(5, 5, XL_activate_sheet),
    SLOT(5, 6, XL_ask_active_sheet), SLOT(5, 7, XL_set_sheet_defaults), SLOT(5, 8, XL_find_in_sheet),
    SLOT(5, 9, XL_set_width), SLOT(5, 10, XL_ask_width), SLOT(5, 11, XL_ask_width_pixels),
    SLOT(5, 12, XL_set_height), SLOT(5, 13, XL_ask_height), SLOT(5, 14, XL_ask_height_pixels),
    SLOT(5, 15, XL_copy_range),

    SLOT(6, 0, XL_extent), SLOT(6, 1, XL_extent_3d), SLOT(6, 2, XL_ask_selection), SLOT(6, 3, XL_ask_selection_3d),
    SLOT(6, 4, XL_find_in_range), SLOT(6, 5, XL_clear_range), SLOT(6, 6, XL_clear_range_3d),
    SLOT(6, 7, XL_set_range_font_style), SLOT(6, 8, XL_set_range_number_format),
    SLOT(6, 9, XL_ask_range_number_format),

    SLOT(7, 0, XL_ask_default_cell_format), SLOT(7, 1, XL_set_cell_format), SLOT(7, 2, XL_ask_active_cell),
    SLOT(7, 3, XL_set_cell_formula), SLOT(7, 4, XL_set_cell_text), SLOT(7, 5, XL_set_cell_number),
    SLOT(7, 6, XL_put_cell_string), SLOT(7, 7, XL_put_cell_number), SLOT(7, 8, XL_ask_cell_value),
    SLOT(7, 9, XL_ask_cell_formula), SLOT(7, 10, XL_ask_cell_text), SLOT(7, 11, XL_ask_cell_number),
    SLOT(7, 12, XL_set_active_cell), SLOT(7, 13, XL_ask_current_cell), SLOT(7, 14, XL_ask_sheet_cell_value),
    SLOT(7, 15, XL_set_cell_comment), SLOT(7, 16, XL_delete_cell_comment), SLOT(7, 17, XL_ask_cell_comment),
    SLOT(7, 18, XL_store_image), SLOT(7, 19, XL_ask_cell_text_extent),

    SLOT(8, 0, XL_convert_xs_file), SLOT(8, 1, XL_convert_excel_file),
};

#undef SLOT

}  // namespace testing_host
