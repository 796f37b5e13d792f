// Converting between the host's cell records, A1 address texts, column letters
// and Excel ranges. The helpers never catch: a failed Excel call reaches the
// entry that called them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "session/XLContext.h"
#include "hostapi/host_records.h"
#include "platform/dispatch_call.h"

// Rows 1..0x7FFF of an area stand for whole columns.
inline constexpr std::uint16_t XL_whole_column_last_row = 0x7FFF;
// The flags of every area this system fills, and of a search result.
inline constexpr std::uint8_t XL_area_flags = 0x1E;
inline constexpr std::uint8_t XL_cellref_flags = 3;

// The last row a 16-bit row field of the host's records holds.
inline constexpr long XL_area_last_row = 0xFFFF;

// A range's extent in Excel's own numbers (1-based rows and columns).
struct XL_range_extent {
    long row1, row2, col1, col2;
};
XL_range_extent XL__range_extent(IDispatch* range);

// Raises DISP_E_OVERFLOW for a row that a 16-bit row field cannot hold.
void XL__check_area_row(long row);

// The range's extent (rows 1-based, columns 0-based); the range is released.
// Rows from 1 to the sheet's last row (a whole column) come as rows 1 to
// 0x7FFF; any other row past 0xFFFF is refused with DISP_E_OVERFLOW.
void XL__range_to_area(platform::Dispatch range, SPRD_area_t* out);
void XL__range_to_area_3d(platform::Dispatch range, SPRD_area3d_t* out);

// A1 address texts in host memory (g_hostAlloc): A1:B2, or A:B for whole columns.
// A 3-D area's rows are used whole, up to the last row of the largest grid.
char* XL__area_to_address(XLContext* ctx, const SPRD_area_t* area);
// 'Sheet'!A1:B2, the sheet's name quoted with any apostrophe doubled.
char* XL__area_3d_to_address(XLContext* ctx, const SPRD_area3d_t* area);

// The Excel range of an area, always in the session's workbook: on its active
// sheet, or on the area's sheet.
void XL__area_to_range(XLContext* ctx, SPRD_area_t area, platform::Dispatch& out);
void XL__area_3d_to_range(XLContext* ctx, SPRD_area3d_t area, platform::Dispatch& out);

// The Excel range of a reference text, always in the session's workbook:
// Sheet1!$B$2:$B$10 or 'O''Brien'!A1 on that sheet, an address without a sheet
// on the workbook's active sheet, a defined name of the workbook. A reference
// naming a workbook ([Book2]Sheet1!A1) or several sheets (Sheet1:Sheet3!A1)
// names no sheet of the session's workbook and fails, as an unknown sheet does.
platform::Dispatch XL__range_of_reference(XLContext* ctx, const char* reference);

// A reference text split at the last "!" outside apostrophes; the sheet name
// without its quotes, doubled apostrophes made single.
struct XL_reference_parts {
    bool has_sheet;
    std::wstring sheet;
    std::wstring address;
};
XL_reference_parts XL__split_reference(std::wstring_view reference);

// Column letters of a 0-based column, as Excel names it, in host memory.
char* XL__column_index_to_letters(XLContext* ctx, std::int32_t column);
// The 0-based column of up to three leading letters (A 0, IV 255, XFD 16383),
// any case; -1 for a text that starts with no letter.
std::int32_t XL__column_letters_to_index(XLContext* ctx, const char* letters);
// The same lettering without Excel.
std::int32_t XL__column_of_letters(const char* letters);
// Excel's letters of a 1-based column (1 A, 27 AA), without Excel.
std::string XL__letters_of_column(long column);

// Finds text in a range (flag 0 matches case); out gets the found cell's row
// and 1-based column, or zeros. 1 found, 0 not found. The range is released.
// A found row past 0xFFFF is refused with DISP_E_OVERFLOW, out untouched.
std::int32_t XL__find_text_in_range(XLContext* ctx, const char* text, std::int32_t flag, std::int32_t unused,
                                    platform::Dispatch range, SPRD_cellref_t* out);
