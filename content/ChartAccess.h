// What the chart entries share: the graph-id lookup, and the texts and values
// they exchange with Excel and the host.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "shared/HostString.h"
#include "session/XLContext.h"
#include "platform/dispatch_call.h"

// The chart for a graph id: the 1-based position in Workbook.Sheets, looked up
// anew on each call. 1 with chart set; 0 (chart left empty) when the id is
// beyond the last sheet. Excel's failures are raised.
int XL__translate_graphid_to_chartobject(XLContext* ctx, int graph_id, platform::Dispatch& chart);

// A boolean read from Excel counts as true only when it is -1.
bool XL__is_true(const platform::Variant& value);

// A number of Excel's, truncated toward zero into an int (clamped to the int range).
int XL__truncate_to_int(double value);

// Excel's text in the ANSI code page; a null text is empty.
std::string XL__excel_text(const platform::Variant& value);

// A new block of strlen + 1 bytes from SM_alloc holding text; the host owns
// it. std::bad_alloc when the host cannot allocate.
char* XL__sm_text(std::string_view text);

// text copied into a fixed host field of size bytes, cut to fit and always
// NUL-terminated.
void XL__copy_into_field(char* field, std::size_t size, std::string_view text);
template <std::size_t N>
void XL__copy_into_field(char (&field)[N], std::string_view text) {
    XL__copy_into_field(field, N, text);
}

// A reference text copied whole into a fixed host field of size bytes. A cut
// reference would name other cells, so a text that does not fit leaves the
// field empty and gives false.
bool XL__copy_reference_into_field(char* field, std::size_t size, std::string_view text);
template <std::size_t N>
bool XL__copy_reference_into_field(char (&field)[N], std::string_view text) {
    return XL__copy_reference_into_field(field, N, text);
}

// The host font code of a font name read from Excel, taken through the
// 100-byte buffer the host's font tables use.
int XL__font_code_of(const platform::Variant& name);

// The font name for a host font code, in host memory freed once put.
XL_host_string XL__host_font_name(int font_code);
