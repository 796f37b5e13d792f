// Interface 4: the workbook's defined names: defining them for cell areas,
// deleting them, and asking which area a name refers to.
#include <string>

#include "SPRDWkbk.h"
#include "shared/CellAddress.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"

using platform::Bstr;
using platform::Dispatch;

namespace {

Dispatch Names(XLContext* ctx) { return XL__get_object(XL__session_workbook(ctx), xl::kNames); }

// Names.Item by index or by name; IndexLocal and RefersTo are omitted.
template <class Index>
Dispatch NameItem(XLContext* ctx, Index&& index) {
    const Dispatch names = Names(ctx);
    return XL__get_object(names.get(), xl::kItem, std::forward<Index>(index));
}

void AddName(XLContext* ctx, const char* name, const Dispatch& range) {
    platform::Call(Names(ctx).get(), xl::kAdd, Bstr::FromAnsi(name), range.get());
}

// The 3-D area of a name's range; a COM error (a name of a constant, say) gives
// false and is not reported.
bool NameArea3d(const Dispatch& name, SPRD_area3d_t* area_out) {
    try {
        XL__range_to_area_3d(XL__get_object(name.get(), xl::kRefersToRange), area_out);
        return true;
    } catch (const platform::ComError&) {
        return false;
    }
}

}  // namespace

void XL_define_name(XLContext* ctx, const SPRD_area_t* area, const char* name) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDWkbk)) {
        Dispatch range;
        XL__area_to_range(ctx, *area, range);
        AddName(ctx, name, range);
    } XL_END_ENTRY;
}

void XL_define_name_3d(XLContext* ctx, const SPRD_area3d_t* area, const char* name) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDWkbk)) {
        Dispatch range;
        XL__area_3d_to_range(ctx, *area, range);
        AddName(ctx, name, range);
    } XL_END_ENTRY;
}

void XL_delete_name(XLContext* ctx, const char* name) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDWkbk)) {
        platform::Call(NameItem(ctx, Bstr::FromAnsi(name)).get(), xl::kDelete);
    } XL_END_ENTRY;
}

int XL_ask_name_area(XLContext* ctx, SPRD_area_t* area_out, const char* name) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWkbk), 0) {
        const Dispatch item = NameItem(ctx, Bstr::FromAnsi(name));
        XL__range_to_area(XL__get_object(item.get(), xl::kRefersToRange), area_out);
        return 1;
    } XL_END_ENTRY;
}

int XL_ask_name_area_3d(XLContext* ctx, SPRD_area3d_t* area_out, const char* name) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWkbk), 0) {
        // Compared wide, as Excel holds the names: a name that only narrows to
        // the host's spelling (a letter outside the code page) is another name.
        const std::wstring wanted = platform::AnsiToWide(name ? name : "");
        // First the names that match exactly, whole names however long; the
        // last match decides.
        int found = 0;
        const Dispatch names = Names(ctx);
        const long count = platform::Get(names.get(), xl::kCount).as_long();
        for (long i = 1; i <= count; ++i) {
            const Dispatch item = XL__get_object(names.get(), xl::kItem, static_cast<int>(i));
            const Bstr item_name = platform::Get(item.get(), xl::kName).as_bstr();
            if (item_name.view() == wanted) {
                found = NameArea3d(item, area_out) ? 1 : 0;
            }
        }
        if (found) return found;
        // Then Excel's own lookup, which ignores case.
        try {
            return NameArea3d(NameItem(ctx, Bstr::FromAnsi(name)), area_out) ? 1 : 0;
        } catch (const platform::ComError&) {
            return 0;
        }
    } XL_END_ENTRY;
}
