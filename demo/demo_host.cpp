// A small host: loads the DLL the way the host application does, hands over
// its allocator, and drives whole sessions against the stand-in Excel: it
// writes numbers and texts into a part's workbook, reads them back, runs the
// modal loop with a confirmation, saves into the part and opens it again.
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/bstr.h"
#include "standin/excel/excel_standin.h"
#include "standin/host/host_state.h"

// The session record is opaque to the host.
class XLContext;

namespace {

constexpr int kSlotCounts[9] = {15, 23, 15, 10, 10, 16, 10, 20, 2};
const char* const kInterfaceNames[9] = {"session", "display and loop", "menus", "charts", "workbooks",
                                        "worksheets", "ranges", "cells", "conversion"};
const char* const kTypeNames[6] = {"empty", "number", "string", "error", "formula", "text"};

void* HostAlloc(std::size_t size) { return std::malloc(size); }
void HostFree(void* block) { std::free(block); }

const SPRD_entry_t* g_tables[9] = {};

template <class F>
F Entry(int itf, int slot) {
    return reinterpret_cast<F>(g_tables[itf][slot]);
}

XLContext* ContextOf(int port) { return static_cast<XLContext*>(hoststub::State().ports[port].context); }

int Start(const std::string& part, bool create_new) {
    const int port = Entry<int (*)(XS_application_id_t, const char*, bool)>(0, 1)(1, part.c_str(), create_new);
    if (port > 0) hoststub::State().filenames[port] = part;
    std::printf("XL_start_application(%s, %s) -> %d\n", part.c_str(), create_new ? "new" : "stored", port);
    return port;
}

void ShowCell(XLContext* ctx, int row, int col) {
    double number = 0;
    char* text = nullptr;
    const int type = Entry<int (*)(XLContext*, int, int, double*, char**)>(7, 8)(ctx, row, col, &number, &text);
    std::printf("  cell (%d, %d): type %d (%s)", row, col, type, type >= 0 && type < 6 ? kTypeNames[type] : "?");
    if (type == 1) std::printf(", number %g", number);
    if (text) std::printf(", text \"%s\"", text);
    std::printf("\n");
    HostFree(text);
}

void ShowCells(int port) {
    for (int row = 1; row <= 3; ++row) ShowCell(ContextOf(port), row, 0);
}

void Close(int port) {
    Entry<void (*)(XLContext*)>(0, 3)(ContextOf(port));
    std::printf("XL_close_session(port %d)\n", port);
}

std::string DemoFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"sheetlnk-demo";
    CreateDirectoryW(folder.c_str(), nullptr);
    return platform::WideToAnsi(folder);
}

}  // namespace

int main() {
    OleInitialize(nullptr);
    // The add-in the session start looks for beside the DLL.
    HANDLE addin = CreateFileW(L"qv.xla", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (addin != INVALID_HANDLE_VALUE) CloseHandle(addin);

    std::printf("Loading sheetlnk.dll into the host\n");
    HMODULE dll = LoadLibraryW(L"sheetlnk.dll");
    if (!dll) {
        std::printf("LoadLibrary failed: %lu\n", GetLastError());
        return 1;
    }
    std::printf("The DLL registered %zu tables:\n", hoststub::State().registrations.size());
    for (const auto& r : hoststub::State().registrations) {
        std::printf("  interface %d (%s): application %d, %d slots\n", r.itf, kInterfaceNames[r.itf], r.app,
                    kSlotCounts[r.itf]);
        g_tables[r.itf] = r.table;
    }
    Entry<void (*)(void* (*)(std::size_t), void (*)(void*))>(0, 0)(HostAlloc, HostFree);
    std::printf("Handed the host allocator to interface 0, slot 0\n\n");

    int status = 0;
    {
        excel_standin::Server excel;  // the stand-in Excel serves from this process
        const std::string part = DemoFolder() + "\\sample.prt";
        DeleteFileA(part.c_str());

        std::printf("-- A new part: the typical request, then a save into the part\n");
        int port = Start(part, true);
        if (port <= 0) return 1;
        XLContext* ctx = ContextOf(port);
        std::printf("XL_set_cell_number(1, A, 42.5) -> %d\n",
                    Entry<int (*)(XLContext*, int, int, double)>(7, 5)(ctx, 1, 0, 42.5));
        std::printf("XL_set_cell_text(2, A, \"bracket\") -> %d\n",
                    Entry<int (*)(XLContext*, int, int, const char*)>(7, 4)(ctx, 2, 0, "bracket"));
        std::printf("XL_set_cell_number(3, A, 7) -> %d\n",
                    Entry<int (*)(XLContext*, int, int, double)>(7, 5)(ctx, 3, 0, 7));
        ShowCells(port);
        const int saved = Entry<int (*)(XLContext*)>(0, 9)(ctx);
        std::printf("XL_save_to_part -> %d (0 is success)\n", saved);
        Close(port);
        status |= saved;

        std::printf("\n-- The stored part again, edited in the modal loop; the host keeps the edits\n");
        port = Start(part, false);
        if (port <= 0) return 1;
        ctx = ContextOf(port);
        ShowCells(port);
        hoststub::State().loop_body = [ctx, &excel](EVT_loop_attributes_s&) {
            // The user works in Excel while the host's loop runs, saves (Excel
            // saves into the session's working copy) and closes the workbook,
            // whose hidden window ends the loop.
            Entry<int (*)(XLContext*, int, int, const char*)>(7, 4)(ctx, 3, 0, "edited in the loop");
            auto& book = *excel.Excel().workbooks.back();
            const HRESULT saved_in_excel = excel_standin::UserSavesObject(book);
            std::printf("  the user saves in Excel (0x%08lx) and closes the workbook\n", static_cast<unsigned long>(saved_in_excel));
            excel_standin::UserClosesObject(book);
        };
        hoststub::State().confirmation_responses[port] = 1;
        Entry<void (*)(XLContext*)>(1, 7)(ctx);
        std::printf("RunSpreadSheetLoop returned; confirmation response 1 copies the working copy over the part\n");
        hoststub::State().loop_body = nullptr;
        Entry<int (*)(XLContext*)>(0, 2)(ctx);
        Close(port);

        std::printf("\n-- The part once more: the workbook came back with the loop's edit\n");
        port = Start(part, false);
        if (port <= 0) return 1;
        ShowCells(port);
        Close(port);
        std::printf("\nThe stand-in Excel answered %zu calls; %d Quit\n", excel.Log().Calls().size(),
                    excel.Excel().quit_calls);
    }
    FreeLibrary(dll);
    OleUninitialize();
    return status;
}
