// Interface 0, slots 12 and 13: merging another part's spreadsheet into the
// session's workbook, through a secondary context and a temporary workbook file.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/ErrorReporting.h"
#include "ExcelContainer.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/ExcelSettings.h"
#include "PartMerge.h"
#include "PartStorage.h"
#include "SPRDCreate.h"
#include "SessionStart.h"
#include "WorkbookFiles.h"
#include "hostapi/hostsys.h"

using platform::Bstr;
using platform::ComError;
using platform::ComPtr;
using platform::Dispatch;
using platform::Variant;

namespace {

void Raise(HRESULT hr) {
    if (FAILED(hr)) platform::ThrowComError(hr);
}

// The client site may still be held by Excel: it must not reach the
// secondary context once that is gone.
void DetachClientSite(XLContext& ctx) {
    if (!ctx.clientSite) return;
    static_cast<CExcelContainer*>(ctx.clientSite.get())->SetContext(nullptr);
    CoDisconnectObject(ctx.clientSite.get(), 0);
}

// The secondary context's object is closed on every path that leaves it open.
class SecondaryObject {
public:
    explicit SecondaryObject(XLContext& ctx) : ctx_(ctx) {}
    ~SecondaryObject() {
        if (closed_) return;
        try {
            if (ctx_.workbook) XL__close_context_object(&ctx_);
        } catch (...) {
        }
        DetachClientSite(ctx_);
    }
    SecondaryObject(const SecondaryObject&) = delete;
    SecondaryObject& operator=(const SecondaryObject&) = delete;

    int Close() {
        closed_ = true;
        return XL__close_context_object(&ctx_);
    }

private:
    XLContext& ctx_;
    bool closed_ = false;
};

// Excel's Name.Visible.
constexpr DISPID kVisible = 0x22e;

struct DefinedName {
    Bstr name;
    Bstr refers_to;
    bool visible = true;
};

std::vector<DefinedName> ReadNames(IDispatch* names, bool with_visibility) {
    std::vector<DefinedName> read;
    const long count = platform::Get(names, xl::kCount).as_long();
    for (long j = 1; j <= count; ++j) {
        const Dispatch name = XL__get_object(names, xl::kItem, j, Variant::Missing(), Variant::Missing());
        DefinedName entry{platform::Get(name.get(), xl::kName).as_bstr(),
                          platform::Get(name.get(), xl::file::kRefersTo).as_bstr()};
        if (with_visibility) entry.visible = platform::Get(name.get(), kVisible).as_bool();
        read.push_back(std::move(entry));
    }
    return read;
}

void DeleteNames(IDispatch* names) {
    for (long i = platform::Get(names, xl::kCount).as_long(); i >= 1; --i) {
        const Dispatch name = XL__get_object(names, xl::kItem, i, Variant::Missing(), Variant::Missing());
        platform::Call(name.get(), xl::kDelete);
    }
}

// The session's defined names become those of the other workbook. All of
// the other's names are read, and the session's own remembered, before any
// of the session's is deleted; when one of the other's will not go in (a
// sheet's own name of a sheet the session lacks), the session gets its own
// names back and the failure goes on to be reported.
void ReplaceNames(IDispatch* session_workbook, IDispatch* other_workbook) {
    const std::vector<DefinedName> incoming = ReadNames(XL__get_object(other_workbook, xl::file::kNames).get(), false);
    const Dispatch own = XL__get_object(session_workbook, xl::file::kNames);
    const std::vector<DefinedName> kept = ReadNames(own.get(), true);
    try {
        DeleteNames(own.get());
        for (const auto& name : incoming)
            platform::Call(own.get(), xl::kAdd, Variant(name.name), Variant(name.refers_to));
    } catch (...) {
        try {
            DeleteNames(own.get());
        } catch (...) {
        }
        for (const auto& name : kept) {
            try {
                platform::Call(own.get(), xl::kAdd, Variant(name.name), Variant(name.refers_to), name.visible);
            } catch (...) {
            }
        }
        throw;
    }
}

int MergePartSpreadsheet(XLContext* ctx, const char* part_path, int row_offset, int col_offset, bool as_text) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    if (!part_path) return 0;
    return XL_ENTRY(XL_FILE_TAG(SPRDCreate), 0) {
        auto secondary = std::make_unique<XLContext>();
        // Named in the context at once, so that the file goes with the
        // context on every path, also while it is still empty.
        secondary->workingFile = XL__create_working_file();
        if (secondary->workingFile.empty()) platform::ThrowComError(E_FAIL);
        SecondaryObject object(*secondary);
        try {
            XL__open_storage_in_context(part_path, secondary.get());
            if (as_text) XL__formulas_to_text(secondary.get());
        } catch (const ComError& error) {
            // A part without a spreadsheet has nothing to merge.
            ERROR_lprintf("ERROR: merging the spreadsheet of %s failed with code %08x\n", part_path,
                          static_cast<unsigned>(error.Error()));
            return 1;
        }

        XL_application_settings settings(secondary->application);
        settings.Remember(xl::kDisplayAlerts);
        settings.Change(xl::kDisplayAlerts, false);
        settings.Remember(xl::kCalculateBeforeSave);
        settings.Remember(xl::kCalculation);
        settings.Change(xl::kCalculateBeforeSave, false);
        settings.Change(xl::kCalculation, xl::kCalculationManual);

        platform::Call(secondary->workbook.get(), xl::file::kSaveCopyAs, Bstr(secondary->workingFile.c_str()));
        // The path goes to Excel as it is: a temporary folder whose name holds
        // characters outside the ANSI code page still opens. A failure has
        // been reported by the merge, which closed the temporary workbook;
        // the entry then reports it too.
        const int merged = XL__merge_workbook_file(ctx, Variant(Bstr(secondary->workingFile.c_str())), row_offset,
                                                   col_offset);
        ReplaceNames(XL__session_workbook(ctx), secondary->workbook.get());

        settings.Restore({xl::kCalculateBeforeSave, xl::kCalculation, xl::kDisplayAlerts});
        const int closed = object.Close();
        return merged ? closed : 0;
    } XL_END_ENTRY;
}

}  // namespace

int XL__open_storage_in_context(const char* part_path, XLContext* ctx) {
    const std::wstring path = platform::AnsiToWide(part_path);
    // Transacted and never committed: whatever Excel or the client site
    // writes into the storage never reaches the other part's file.
    ctx->rootStorage.reset();
    Raise(StgOpenStorage(path.c_str(), nullptr, XL_storage_open_mode | STGM_TRANSACTED, nullptr, 0,
                         ctx->rootStorage.put()));
    ctx->sheetStorage.reset();
    Raise(ctx->rootStorage->OpenStorage(XL_sheet_storage_name, nullptr, XL_storage_open_mode, nullptr, 0,
                                        ctx->sheetStorage.put()));

    auto site = platform::MakeComObject<CExcelContainer, IOleClientSite>();
    static_cast<CExcelContainer*>(site.get())->SetContext(ctx);
    ctx->clientSite = site;

    ComPtr<IOleObject> object;
    Raise(OleLoad(ctx->sheetStorage.get(), IID_IOleObject, ctx->clientSite.get(), object.put_void()));
    if (!object) platform::ThrowComError(E_POINTER);
    try {
        Raise(OleRun(object.get()));
        ctx->workbook = object.query_or_throw<IDispatch>();
    } catch (...) {
        // Loaded but not handed to the context: nobody else would close it.
        object->Close(OLECLOSE_NOSAVE);
        throw;
    }
    ctx->application = XL__get_object(ctx->workbook.get(), xl::kApplication);

    // The first failing link change ends the repair.
    XL__repair_workbook_links(ctx->workbook, /*each_link_guarded=*/false);
    object->DoVerb(OLEIVERB_OPEN, nullptr, ctx->clientSite.get(), 0, nullptr, nullptr);
    return 1;
}

int XL__close_context_object(XLContext* ctx) {
    if (!ctx || !ctx->workbook) platform::ThrowComError(E_POINTER);
    const ComPtr<IOleObject> object = ctx->workbook.query_or_throw<IOleObject>();
    // The other part's site answers the close without a session: it may not
    // end the loop the user's session runs, whatever loop is current.
    if (ctx->clientSite) static_cast<CExcelContainer*>(ctx->clientSite.get())->SetContext(nullptr);
    object->Close(OLECLOSE_NOSAVE);
    ctx->rootStorage.reset();
    ctx->sheetStorage.reset();
    DetachClientSite(*ctx);
    ctx->clientSite.reset();
    ctx->workbook.reset();
    ctx->application.reset();
    return 1;
}

void XL__formulas_to_text(XLContext* ctx) {
    IDispatch* workbook = XL__session_workbook(ctx);
    const Dispatch worksheets = XL__get_object(workbook, xl::kWorksheets);
    const long sheets = platform::Get(worksheets.get(), xl::kCount).as_long();
    for (long i = 1; i <= sheets; ++i) {
        const Dispatch sheet = XL__get_object(worksheets.get(), xl::kItem, i);
        const Dispatch used = XL__get_object(sheet.get(), xl::kUsedRange);
        const Dispatch areas = XL__get_object(used.get(), xl::kAreas);
        const long area_count = platform::Get(areas.get(), xl::kCount).as_long();
        for (long a = 1; a <= area_count; ++a) {
            const Dispatch area = XL__get_object(areas.get(), xl::kItem, a);
            const long columns = platform::Get(XL__get_object(area.get(), xl::kColumns).get(), xl::kCount).as_long();
            const long rows = platform::Get(XL__get_object(area.get(), xl::kRows).get(), xl::kCount).as_long();
            for (long c = 1; c <= columns; ++c) {
                for (long r = 1; r <= rows; ++r) {
                    const Dispatch cell = XL__get_object(area.get(), xl::kCells, r, c);
                    if (!platform::Get(cell.get(), xl::file::kHasFormula).as_bool()) continue;
                    // Wide from end to end: no character is lost to the ANSI code page.
                    const Bstr formula = platform::Get(cell.get(), xl::kFormula).as_bstr();
                    const std::wstring_view text = formula.view().empty() ? formula.view() : formula.view().substr(1);
                    platform::Put(cell.get(), xl::kNumberFormat, L"@");
                    platform::Put(cell.get(), xl::kValue, Bstr(text));
                }
            }
        }
    }
}

int XL_merge_part_spreadsheet(XLContext* ctx, const char* part_path, int row_offset, int col_offset) {
    return MergePartSpreadsheet(ctx, part_path, row_offset, col_offset, false);
}

int XL_merge_part_spreadsheet_as_text(XLContext* ctx, const char* part_path, int row_offset, int col_offset) {
    return MergePartSpreadsheet(ctx, part_path, row_offset, col_offset, true);
}
