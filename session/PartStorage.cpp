#include "PartStorage.h"

#include "hostapi/hostsheet.h"
#include "platform/bstr.h"

using platform::ComPtr;

std::wstring XL__create_working_file() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return {};
    return XL__create_unique_file(folder);
}

namespace {

// Writes the workbook into a new compound file at path. 0 or 1.
int SaveInto(IPersistStorage* persist, const std::wstring& path) {
    ComPtr<IStorage> root;
    if (FAILED(StgCreateDocfile(path.c_str(), XL_storage_create_mode, 0, root.put()))) return 1;
    ComPtr<IStorage> sheet;
    if (FAILED(root->CreateStorage(XL_sheet_storage_name, XL_storage_create_mode, 0, 0, sheet.put()))) return 1;
    if (FAILED(OleSave(persist, sheet.get(), FALSE))) return 1;
    if (FAILED(persist->SaveCompleted(nullptr))) return 1;
    if (FAILED(sheet->Commit(STGC_ONLYIFCURRENT))) return 1;
    return 0;
}

}  // namespace

int XL_save_to_part(XLContext* ctx) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    try {
        if (!ctx || !ctx->workbook) return 1;
        ComPtr<IPersistStorage> persist = ctx->workbook.query<IPersistStorage>();
        if (!persist) return 1;
        const char* name = SPRD_get_filename(ctx->port);
        const std::wstring part = platform::AnsiToWide(name);
        if (part.empty()) return 1;

        // The new storage goes to a file beside the part, which replaces the
        // part only once the whole save has succeeded.
        const std::wstring folder = XL__folder_of(part);
        const std::wstring temporary = XL__create_unique_file(folder);
        if (temporary.empty()) return 1;
        const int result = SaveInto(persist.get(), temporary);
        if (result == 0 && MoveFileExW(temporary.c_str(), part.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
        DeleteFileW(temporary.c_str());
        return 1;
    } catch (...) {
        return 1;
    }
}
