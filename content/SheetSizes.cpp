// Interface 5: column widths and row heights, in Excel's units, in units of
// 13 points, or in screen pixels, set and asked column by column and row by row.
#include <optional>

#include "CellAccess.h"
#include "SPRDWksht.h"
#include "SheetArguments.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "hostapi/hostgfx.h"

using platform::Dispatch;

namespace {

constexpr XL_size_option kSizeInUnits = 0;
constexpr XL_size_option kSizeAutoFit = 2;
constexpr XL_size_option kSizeInPixels = 6;

// The height unit of the host: 13 points, not Excel's standard 12.75.
constexpr double kHeightUnitPoints = 13.0;
// The double nearest 1/72: points to the inch.
constexpr double kInchPerPoint = 0.013888888888888888;

constexpr wchar_t kUnsupportedWidth[] = L"XL_set_width: Unsupported option for set width\n";
constexpr wchar_t kUnsupportedHeight[] = L"XL_set_height: Unsupported option for set height\n";

WINDOW_SYS_screen_dimensions_s ScreenDimensions() {
    WINDOW_SYS_screen_dimensions_s screen{};
    WINDOW_SYS_ask_screen_dimensions(1, &screen);
    return screen;
}

// Item(index) of the active sheet's Columns or Rows.
Dispatch SheetLine(XLContext* ctx, DISPID lines_member, int index) {
    const Dispatch sheet = XL__active_sheet(ctx);
    const Dispatch lines = XL__get_object(sheet.get(), lines_member);
    return XL__get_object(lines.get(), xl::kItem, index);
}

long OleIntegerOf(IDispatch* object, DISPID member) { return XL__ole_integer(platform::Get(object, member)); }

// The new ColumnWidth for a width in pixels: the column's characters per point
// times the points. Nothing when the column has no width (hidden) to scale by.
std::optional<int> PixelColumnWidth(IDispatch* column, int pixels) {
    const WINDOW_SYS_screen_dimensions_s screen = ScreenDimensions();
    const std::optional<int> points = XL__truncate(screen.width_in / screen.width_px * 72 * pixels + 0.5);
    const double width = platform::Get(column, xl::kWidth).as_double();
    const double column_width = platform::Get(column, xl::kColumnWidth).as_double();
    if (!points) return std::nullopt;
    return XL__truncate(column_width / width * *points + 0.5);
}

}  // namespace

void XL_set_width(XLContext* ctx, int first, int last, int value, XL_size_option option) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDWksht)) {
        const Dispatch sheet = XL__active_sheet(ctx);
        const Dispatch columns = XL__get_object(sheet.get(), xl::kColumns);
        for (long long c = first; c <= last; ++c) {
            const Dispatch column = XL__get_object(columns.get(), xl::kItem, static_cast<int>(c + 1));
            if (option == kSizeInUnits) {
                platform::Put(column.get(), xl::kColumnWidth, value);
            } else if (option == kSizeAutoFit) {
                platform::Call(column.get(), xl::kAutoFit);
            } else if (const std::optional<int> width = option == kSizeInPixels ? PixelColumnWidth(column.get(), value)
                                                                                  : std::nullopt) {
                platform::Put(column.get(), xl::kColumnWidth, *width);
            } else {
                // Also a column without a width to scale by: no NaN reaches Excel.
                OutputDebugStringW(kUnsupportedWidth);
            }
        }
    } XL_END_ENTRY;
}

void XL_set_height(XLContext* ctx, int first, int last, int value, XL_size_option option) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDWksht)) {
        const Dispatch sheet = XL__active_sheet(ctx);
        const Dispatch rows = XL__get_object(sheet.get(), xl::kRows);
        for (long long r = first; r <= last; ++r) {
            const Dispatch row = XL__get_object(rows.get(), xl::kItem, static_cast<int>(r));
            std::optional<int> height;
            if (option == kSizeInUnits) {
                height = XL__truncate(value * kHeightUnitPoints);
            } else if (option == kSizeInPixels) {
                const WINDOW_SYS_screen_dimensions_s screen = ScreenDimensions();
                height = XL__truncate(screen.height_in / screen.height_px * 72 * value + 0.5);
            } else if (option == kSizeAutoFit) {
                platform::Call(row.get(), xl::kAutoFit);
                continue;
            }
            if (height) {
                platform::Put(row.get(), xl::kRowHeight, *height);
            } else {
                OutputDebugStringW(kUnsupportedHeight);
            }
        }
    } XL_END_ENTRY;
}

void XL_ask_width(XLContext* ctx, int column, int* width_out) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDWksht)) {
        const Dispatch line = SheetLine(ctx, xl::kColumns, column + 1);
        *width_out = static_cast<int>(OleIntegerOf(line.get(), xl::kColumnWidth));
    } XL_END_ENTRY;
}

void XL_ask_width_pixels(XLContext* ctx, int column, int* pixels_out) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDWksht)) {
        const WINDOW_SYS_screen_dimensions_s screen = ScreenDimensions();
        const double per_point = screen.width_px / screen.width_in * kInchPerPoint;
        const Dispatch line = SheetLine(ctx, xl::kColumns, column + 1);
        const long width = OleIntegerOf(line.get(), xl::kWidth);
        if (const std::optional<int> pixels = XL__truncate(width * per_point + 0.5)) *pixels_out = *pixels;
    } XL_END_ENTRY;
}

void XL_ask_height(XLContext* ctx, int row, int* height_out) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDWksht)) {
        const Dispatch line = SheetLine(ctx, xl::kRows, row);
        const long height = OleIntegerOf(line.get(), xl::kRowHeight);
        *height_out = static_cast<int>((height + 0.5) / kHeightUnitPoints);
    } XL_END_ENTRY;
}

void XL_ask_height_pixels(XLContext* ctx, int row, int* pixels_out) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDWksht)) {
        const WINDOW_SYS_screen_dimensions_s screen = ScreenDimensions();
        const double per_point = screen.height_px / screen.height_in * kInchPerPoint;
        const Dispatch line = SheetLine(ctx, xl::kRows, row);
        const long height = OleIntegerOf(line.get(), xl::kRowHeight);
        if (const std::optional<int> pixels = XL__truncate(height * per_point + 0.5)) *pixels_out = *pixels;
    } XL_END_ENTRY;
}
