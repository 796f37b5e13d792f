// Interface 1, slots 13 to 18: column letters, address texts and the extent
// of a reference, asked by the host.
#include "shared/CellAddress.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/HostString.h"
#include "SPRDDisp.h"

using platform::Dispatch;

char* XL_ask_column_letters(XLContext* ctx, int column) {
    return XL_ENTRY(XL_FILE_TAG(SPRDDisp), static_cast<char*>(nullptr)) {
        return XL__column_index_to_letters(ctx, column);
    } XL_END_ENTRY;
}

int XL_ask_column_index(XLContext* ctx, const char* letters) {
    return XL_ENTRY(XL_FILE_TAG(SPRDDisp), 0) {
        return XL__column_letters_to_index(ctx, letters);
    } XL_END_ENTRY;
}

char* XL_ask_area_address(XLContext* ctx, const SPRD_area_t* area) {
    return XL_ENTRY(XL_FILE_TAG(SPRDDisp), static_cast<char*>(nullptr)) {
        return XL__area_to_address(ctx, area);
    } XL_END_ENTRY;
}

char* XL_ask_sheet_area_address(XLContext* ctx, const SPRD_area_t* area, int sheet) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    // The address is the host's once it exists, even when the sheet that was
    // active cannot be activated again afterwards.
    XL_host_string address;
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDDisp)) {
        const auto sheet_index = static_cast<std::uint16_t>(sheet);
        const SPRD_area3d_t area_3d{area->row1, area->row2, area->col1, area->col2,
                                    sheet_index, sheet_index, XL_area_flags};
        IDispatch* workbook = XL__session_workbook(ctx);
        const Dispatch active = XL__get_object(workbook, xl::kActiveSheet);
        const Dispatch sheets = XL__get_object(workbook, xl::kSheets);
        const Dispatch target = XL__get_object(sheets.get(), xl::kItem, sheet);
        platform::Call(target.get(), xl::kActivate);
        address.reset(XL__area_3d_to_address(ctx, &area_3d));
        platform::Call(active.get(), xl::kActivate);
    } XL_END_ENTRY;
    return address.release();
}

int XL_ask_range_extent(XLContext* ctx, const char* reference, SPRD_area_t* out) {
    return XL_ENTRY(XL_FILE_TAG(SPRDDisp), 0) {
        XL__range_to_area(XL__range_of_reference(ctx, reference), out);
        return 1;
    } XL_END_ENTRY;
}

int XL_ask_cell_position(XLContext* ctx, const char* reference, int* row, int* col) {
    return XL_ENTRY(XL_FILE_TAG(SPRDDisp), 0) {
        const Dispatch range = XL__range_of_reference(ctx, reference);
        *row = platform::Get(range.get(), xl::kRow).as_long();
        *col = platform::Get(range.get(), xl::kColumn).as_long() - 1;
        return 1;
    } XL_END_ENTRY;
}
