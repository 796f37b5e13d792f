// Interface 4: the session workbook as a whole: deleting, counting and adding
// sheets, and recalculating the active sheet.
#include <cstdint>

#include "CellAccess.h"
#include "SPRDWkbk.h"
#include "SavedSetting.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"

using platform::Dispatch;
using platform::Variant;

namespace {

Dispatch Application(XLContext* ctx) { return XL__get_object(XL__session_workbook(ctx), xl::kApplication); }
Dispatch Sheets(XLContext* ctx) { return XL__get_object(XL__session_workbook(ctx), xl::kSheets); }

// Calculate on the active sheet's used range. The current build ignores a
// failure of the calculation itself; the legacy build reports it.
void CalculateUsedRange(XLContext* ctx) {
    const Dispatch used = XL__get_object(XL__active_sheet(ctx).get(), xl::kUsedRange);
#ifdef SHEETLNK_LEGACY
    platform::Call(used.get(), xl::kCalculate);
#else
    try {
        platform::Call(used.get(), xl::kCalculate);
    } catch (const platform::ComError&) {
    }
#endif
}

}  // namespace

int XL_delete_sheets(XLContext* ctx, int first, int count) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWkbk), 0) {
        const Dispatch application = Application(ctx);
        // Without alerts Excel deletes without asking; they come back on every path.
        XL_saved_setting alerts(application.get(), xl::kDisplayAlerts);
        platform::Put(application.get(), xl::kDisplayAlerts, false);
        const Dispatch sheets = Sheets(ctx);
        // The sheets behind each deleted one move up: first names the next one to go.
        for (std::int64_t i = first; i < std::int64_t{first} + count; ++i) {
            platform::Call(XL__get_object(sheets.get(), xl::kItem, first).get(), xl::kDelete);
        }
        alerts.Restore();
        return 1;
    } XL_END_ENTRY;
}

int XL_ask_sheet_count(XLContext* ctx) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWkbk), 0) {
        return static_cast<int>(platform::Get(Sheets(ctx).get(), xl::kCount).as_long());
    } XL_END_ENTRY;
}

int XL_add_sheets(XLContext* ctx, int before, int count) {
    return XL_ENTRY(XL_FILE_TAG(SPRDWkbk), 0) {
        const Dispatch sheets = Sheets(ctx);
        const Dispatch before_sheet = XL__get_object(sheets.get(), xl::kItem, before);
        const Variant missing = Variant::Missing();
        (void)platform::Call(sheets.get(), xl::kAdd, before_sheet.get(), missing, count);
        return 1;
    } XL_END_ENTRY;
}

void XL_recalculate(XLContext* ctx) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDWkbk)) {
        const Dispatch application = Application(ctx);
        // Manual while the used range calculates; the mode comes back on every path.
        XL_saved_setting calculation(application.get(), xl::kCalculation);
        platform::Put(application.get(), xl::kCalculation, xl::kCalculationManual);
        CalculateUsedRange(ctx);
        calculation.Restore();
    } XL_END_ENTRY;
}

int XL_wkbk_stub9() { return 1; }
