#include "ChartAccess.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>
#include <new>

#include "shared/AttributeConverters.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/HostString.h"
#include "shared/HostText.h"
#include "hostapi/hostsys.h"

using platform::Dispatch;
using platform::Variant;

int XL__translate_graphid_to_chartobject(XLContext* ctx, int graph_id, Dispatch& chart) {
    const Dispatch sheets = XL__get_object(XL__session_workbook(ctx), xl::kSheets);
    const long count = platform::Get(sheets.get(), xl::kCount).as_long();
    if (count < graph_id) {
        wchar_t text[128];
        std::swprintf(text, std::size(text), L"XL__translate_graphid_to_chartobject:  invalid chart for graph id = %d\n",
                      graph_id);
        OutputDebugStringW(text);
        return 0;
    }
    chart = XL__get_object(sheets.get(), xl::kItem, graph_id);
    return 1;
}

bool XL__is_true(const Variant& value) {
    Variant converted;
    if (XL__change_type(converted, value, VT_I4) != S_OK) return false;
    return converted.lVal == -1;
}

int XL__truncate_to_int(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(value < kLow ? kLow : value > kHigh ? kHigh : value));
}

std::string XL__excel_text(const Variant& value) {
    if (value.vt == VT_BSTR && !value.bstrVal) return {};
    return value.as_bstr().ToAnsi();
}

char* XL__sm_text(std::string_view text) {
    auto* block = static_cast<char*>(SM_alloc(static_cast<unsigned>(text.size() + 1)));
    if (!block) throw std::bad_alloc();
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    return block;
}

void XL__copy_into_field(char* field, std::size_t size, std::string_view text) {
    if (size == 0) return;
    // Cut at a character's end: half a double-byte character would turn the
    // field's last character into another one.
    std::size_t n = 0;
    while (n < text.size()) {
        const std::size_t next = n + XL__host_char_size(text, n);
        if (next > size - 1) break;
        n = next;
    }
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

bool XL__copy_reference_into_field(char* field, std::size_t size, std::string_view text) {
    if (size == 0) return text.empty();
    const bool fits = text.size() < size;
    const std::size_t n = fits ? text.size() : 0;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
    return fits;
}

int XL__font_code_of(const Variant& name) {
    char buffer[100];
    XL__copy_into_field(buffer, XL__excel_text(name));
    int code = 0;
    XL__font_name_to_index(nullptr, buffer, &code);
    return code;
}

XL_host_string XL__host_font_name(int font_code) {
    char* name = nullptr;
    XL__font_index_to_name(nullptr, font_code, &name);
    XL_host_string owned(name);
    if (!owned) throw std::bad_alloc();
    return owned;
}
