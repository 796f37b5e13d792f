// Interface 0, slots 8, 10 and 11: importing a workbook file in place of the
// session's worksheets, merging one into them, and exporting the workbook.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/ExcelSettings.h"
#include "shared/CellAddress.h"
#include "shared/HostString.h"
#include "SPRDCreate.h"
#include "WorkbookFiles.h"

using platform::Bstr;
using platform::Dispatch;
using platform::Variant;

namespace {

// Excel's Visible of a sheet.
constexpr DISPID kVisible = 0x22e;
constexpr long kSheetVisible = -1;  // xlSheetVisible

Variant PathVariant(const char* path) { return Variant(Bstr::FromAnsi(path ? path : "")); }

// A one-cell range written twice, as "C11:C11", at its full length whatever
// the column and row.
std::string TargetAddress(XLContext* ctx, long column_index, long row) {
    const XL_host_string letters(XL__column_index_to_letters(ctx, column_index));
    if (!letters) throw std::bad_alloc();
    const std::string cell = letters.get() + std::to_string(row);
    return cell + ":" + cell;
}

// Excel compares sheet and workbook names without regard to case.
bool SameName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool Contains(const std::vector<Bstr>& names, std::wstring_view name) {
    for (const Bstr& each : names)
        if (SameName(each.view(), name)) return true;
    return false;
}

// Excel hands out one object per workbook: two references name the same
// workbook when they are the same COM object.
bool SameObject(IDispatch* a, IDispatch* b) {
    if (!a || !b) return false;
    const platform::ComPtr<IUnknown> first = Dispatch(a).query<IUnknown>();
    const platform::ComPtr<IUnknown> second = Dispatch(b).query<IUnknown>();
    return first && first.get() == second.get();
}

// The workbook, when it is still among the open ones; none when it is not.
Dispatch StillOpen(IDispatch* workbooks, IDispatch* book) {
    const long count = platform::Get(workbooks, xl::kCount).as_long();
    for (long i = 1; i <= count; ++i) {
        Dispatch open = XL__get_object(workbooks, xl::kItem, i);
        if (SameObject(open.get(), book)) return open;
    }
    return {};
}

[[noreturn]] void Refuse(const std::wstring& why) { throw platform::ComError(E_FAIL, why); }

struct SheetState {
    Bstr name;
    bool visible = true;
};

SheetState ReadSheet(IDispatch* sheet, bool with_visibility) {
    SheetState state{platform::Get(sheet, xl::kName).as_bstr()};
    if (with_visibility) state.visible = platform::Get(sheet, kVisible).as_long() == kSheetVisible;
    return state;
}

// A sheet name that none of the names given has.
Bstr FreeSheetName(std::vector<Bstr>& taken) {
    for (long n = 1;; ++n) {
        Bstr name((L"~" + std::to_wstring(n)).c_str());
        if (Contains(taken, name.view())) continue;
        taken.push_back(name);
        return name;
    }
}

// What an import changed in the session before its first delete, and how
// it is taken back: the incoming worksheets go, the session's own sheets
// get their names back, the defined names the incoming sheets brought go,
// and the sheet that was active is active again.
class ImportUndo {
public:
    ImportUndo(IDispatch* workbook, IDispatch* own) : workbook_(workbook), own_(own) {
        active_ = XL__get_object(workbook, xl::kActiveSheet);
        const Dispatch names = XL__get_object(workbook, xl::file::kNames);
        const long count = platform::Get(names.get(), xl::kCount).as_long();
        for (long i = 1; i <= count; ++i)
            names_.push_back(platform::Get(XL__get_object(names.get(), xl::kItem, i, Variant::Missing(),
                                                          Variant::Missing()).get(),
                                           xl::kName)
                                 .as_bstr());
    }
    void Moved(long incoming) { incoming_ = incoming; }
    void Renamed(Dispatch sheet, Bstr old_name) { renamed_.push_back({std::move(sheet), std::move(old_name)}); }

    void Run() noexcept {
        for (long i = incoming_; i >= 1; --i) {
            try {
                platform::Call(XL__get_object(own_, xl::kItem, i).get(), xl::kDelete);
            } catch (...) {
            }
        }
        for (auto it = renamed_.rbegin(); it != renamed_.rend(); ++it) {
            try {
                platform::Put(it->sheet.get(), xl::kName, it->old_name);
            } catch (...) {
            }
        }
        try {
            const Dispatch names = XL__get_object(workbook_, xl::file::kNames);
            for (long i = platform::Get(names.get(), xl::kCount).as_long(); i >= 1; --i) {
                const Dispatch name = XL__get_object(names.get(), xl::kItem, i, Variant::Missing(), Variant::Missing());
                if (!Contains(names_, platform::Get(name.get(), xl::kName).as_bstr().view()))
                    platform::Call(name.get(), xl::kDelete);
            }
        } catch (...) {
        }
        try {
            platform::Call(active_.get(), xl::kActivate);
        } catch (...) {
        }
    }

private:
    struct Rename {
        Dispatch sheet;
        Bstr old_name;
    };
    IDispatch* workbook_;
    IDispatch* own_;
    Dispatch active_;
    std::vector<Bstr> names_;
    long incoming_ = 0;
    std::vector<Rename> renamed_;
};

}  // namespace

XL_opened_workbook XL__open_workbook_by_identity(IDispatch* application, const Variant& path) {
    const Dispatch workbooks = XL__get_object(application, xl::kWorkbooks);
    std::vector<Dispatch> open_before;
    const long count = platform::Get(workbooks.get(), xl::kCount).as_long();
    for (long i = 1; i <= count; ++i) open_before.push_back(XL__get_object(workbooks.get(), xl::kItem, i));
    XL_opened_workbook opened;
    opened.book = XL__get_object(workbooks.get(), xl::file::kOpen, path);
    opened.opened_here = true;
    for (const Dispatch& book : open_before) opened.opened_here = opened.opened_here && !SameObject(book.get(), opened.book.get());
    return opened;
}

void XL_opened_workbook_closer::Close() noexcept {
    if (done_ || !opened_.opened_here) return;
    done_ = true;
    try {
        const Dispatch workbooks = XL__get_object(application_, xl::kWorkbooks);
        const Dispatch book = StillOpen(workbooks.get(), opened_.book.get());
        if (book) platform::Call(book.get(), xl::kClose, false);
    } catch (...) {
        // Excel refuses: nothing more the entry can do.
    }
}

long XL__export_file_format(int format_code) {
    switch (format_code) {
        case 5: return xl::file::kCSV;
        case 6: return xl::file::kCurrentPlatformText;
        default: return xl::file::kWorkbookNormal;
    }
}

int XL_import_workbook(XLContext* ctx, const char* path) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    return XL_ENTRY(XL_FILE_TAG(SPRDCreate), 0) {
        IDispatch* workbook = XL__session_workbook(ctx);
        const Dispatch application = XL__get_object(workbook, xl::kApplication);
        XL_application_settings settings(application);
        settings.Remember(xl::kDisplayAlerts);
        const Dispatch own = XL__get_object(workbook, xl::kWorksheets);
        const long count = platform::Get(own.get(), xl::kCount).as_long();
        settings.Change(xl::kDisplayAlerts, false);

        // A file the import opened itself goes again unsaved, on every path:
        // the file on disk keeps its worksheets. A workbook the user has open
        // gives copies of its worksheets and stays as it was.
        const XL_opened_workbook opened = XL__open_workbook_by_identity(application.get(), PathVariant(path));
        XL_opened_workbook_closer closer(application.get(), opened);
        const Dispatch incoming = XL__get_object(opened.book.get(), xl::kWorksheets);
        const long incoming_count = platform::Get(incoming.get(), xl::kCount).as_long();
        std::vector<Bstr> wanted;
        bool incoming_visible = false;
        for (long i = 1; i <= incoming_count; ++i) {
            SheetState sheet = ReadSheet(XL__get_object(incoming.get(), xl::kItem, i).get(), true);
            incoming_visible = incoming_visible || sheet.visible;
            wanted.push_back(std::move(sheet.name));
        }

        // Everything that could make a step fail after the first delete is
        // checked before anything changes: the sheets that stay (chart
        // sheets) take no incoming name, and one visible sheet remains.
        std::vector<Bstr> own_names;
        for (long i = 1; i <= count; ++i)
            own_names.push_back(platform::Get(XL__get_object(own.get(), xl::kItem, i).get(), xl::kName).as_bstr());
        const Dispatch sheets = XL__get_object(workbook, xl::kSheets);
        const long sheet_count = platform::Get(sheets.get(), xl::kCount).as_long();
        std::vector<Bstr> staying;
        bool staying_visible = false;
        for (long i = 1; i <= sheet_count; ++i) {
            const Dispatch sheet = XL__get_object(sheets.get(), xl::kItem, i);
            const Bstr name = platform::Get(sheet.get(), xl::kName).as_bstr();
            if (Contains(own_names, name.view())) continue;
            staying_visible = staying_visible || ReadSheet(sheet.get(), true).visible;
            staying.push_back(name);
        }
        if (incoming_count == 0) Refuse(L"The file cannot be imported: it has no worksheet.");
        for (const Bstr& name : wanted) {
            if (Contains(staying, name.view()))
                Refuse(L"The worksheet \"" + std::wstring(name.view()) +
                       L"\" cannot be imported: the workbook keeps a chart sheet of that name.");
        }
        if (!incoming_visible && !staying_visible)
            Refuse(L"The file cannot be imported: all its worksheets are hidden, and the workbook would keep no "
                   L"visible sheet.");

        // The incoming worksheets come in before any of the session's goes:
        // a file whose worksheets will not come (its structure protected)
        // leaves the workbook as it was.
        ImportUndo undo(workbook, own.get());
        const Dispatch first = XL__get_object(sheets.get(), xl::kItem, 1L);
        platform::Call(incoming.get(), opened.opened_here ? xl::file::kMove : xl::file::kCopy, Variant(first.get()),
                       Variant::Missing());
        undo.Moved(incoming_count);
        try {
            // A name the session's worksheets had was given a suffix on the
            // way in: the session's sheet of that name steps aside, and the
            // incoming sheet takes its own name back.
            std::vector<Bstr> taken = own_names;
            taken.insert(taken.end(), staying.begin(), staying.end());
            taken.insert(taken.end(), wanted.begin(), wanted.end());
            std::vector<std::pair<Dispatch, std::size_t>> renaming;  // an incoming sheet, its own name
            for (long i = 1; i <= incoming_count; ++i) {
                const std::size_t at = static_cast<std::size_t>(i - 1);
                const Dispatch sheet = XL__get_object(own.get(), xl::kItem, i);
                const Bstr name = platform::Get(sheet.get(), xl::kName).as_bstr();
                taken.push_back(name);
                if (name.view() == wanted[at].view()) continue;
                platform::Put(sheet.get(), xl::kName, FreeSheetName(taken));
                renaming.emplace_back(sheet, at);
            }
            if (!renaming.empty()) {
                for (long i = 1; i <= count; ++i) {
                    const Bstr& name = own_names[static_cast<std::size_t>(i - 1)];
                    if (!Contains(wanted, name.view())) continue;
                    const Dispatch sheet = XL__get_object(own.get(), xl::kItem, incoming_count + i);
                    platform::Put(sheet.get(), xl::kName, FreeSheetName(taken));
                    undo.Renamed(sheet, name);
                }
            }
            for (const auto& [sheet, at] : renaming) platform::Put(sheet.get(), xl::kName, wanted[at]);
            // The session's own worksheets now follow the incoming ones;
            // after the first has gone, nothing can be taken back.
            if (count > 0) platform::Call(XL__get_object(own.get(), xl::kItem, incoming_count + 1).get(), xl::kDelete);
        } catch (...) {
            undo.Run();
            throw;
        }
        for (long i = 2; i <= count; ++i)
            platform::Call(XL__get_object(own.get(), xl::kItem, incoming_count + 1).get(), xl::kDelete);

        closer.Close();
        settings.Restore({xl::kDisplayAlerts});
        return 1;
    } XL_END_ENTRY;
}

int XL_merge_workbook(XLContext* ctx, int, const char* path, int row_offset, int col_offset) {
#ifdef SHEETLNK_LEGACY
    if (!path || (!std::strstr(path, ".xls") && !std::strstr(path, ".tmp"))) return 0;
#endif
    return XL__merge_workbook_file(ctx, PathVariant(path), row_offset, col_offset);
}

int XL__merge_workbook_file(XLContext* ctx, const Variant& path, int row_offset, int col_offset) {
    // What the session owns lives until the entry returns (see XLContext.h).
    const XLSessionHold hold(ctx);
    return XL_ENTRY(XL_FILE_TAG(SPRDCreate), 0) {
        IDispatch* workbook = XL__session_workbook(ctx);
        const Dispatch application = XL__get_object(workbook, xl::kApplication);
#ifndef SHEETLNK_LEGACY
        XL_application_settings settings(application);
        settings.Remember(xl::kDisplayAlerts);
        settings.Change(xl::kDisplayAlerts, false);
#endif
        const Dispatch active = XL__get_object(workbook, xl::kActiveSheet);
        // Excel hands back a workbook the user already has open, with the
        // user's unsaved changes: only a workbook this merge opened is
        // closed, also when the merge fails.
        const XL_opened_workbook opened = XL__open_workbook_by_identity(application.get(), path);
        XL_opened_workbook_closer closer(application.get(), opened);
        const Dispatch& source = opened.book;
        const Dispatch source_sheets = XL__get_object(source.get(), xl::kWorksheets);
        const long count = platform::Get(source_sheets.get(), xl::kCount).as_long();
        const Dispatch target_sheets = XL__get_object(workbook, xl::kWorksheets);

        for (long i = 1; i <= count; ++i) {
            const long targets = platform::Get(target_sheets.get(), xl::kCount).as_long();
            if (targets < i) {
                const Dispatch last = XL__get_object(target_sheets.get(), xl::kItem, targets);
                platform::Call(target_sheets.get(), xl::kAdd, Variant::Missing(), Variant(last.get()), 1L,
                               Variant::Missing());
            }
            const Dispatch sheet = XL__get_object(source_sheets.get(), xl::kItem, i);
            const Dispatch used = XL__get_object(sheet.get(), xl::kUsedRange);
            const long row = row_offset + platform::Get(used.get(), xl::kRow).as_long() - 1;
            const long column = col_offset + platform::Get(used.get(), xl::kColumn).as_long() - 1;
            const std::string address = TargetAddress(ctx, column, row);

            platform::Call(used.get(), xl::file::kCopy, Variant::Missing());
            const Dispatch target = XL__get_object(target_sheets.get(), xl::kItem, i);
            platform::Call(target.get(), xl::kActivate);
            const Dispatch cell = XL__get_object(target.get(), xl::kRange, Bstr::FromAnsi(address.c_str()));
            Variant skip_blanks;
            skip_blanks.vt = VT_I2;
            skip_blanks.iVal = -1;
            platform::Call(cell.get(), xl::file::kPasteSpecial, xl::file::kPasteAll, xl::file::kPasteOperationNone,
                           skip_blanks, Variant::Missing());
        }

        if (opened.opened_here) {
            platform::Call(source.get(), xl::kClose, Variant::Missing(), Variant::Missing(), Variant::Missing());
            closer.Dismiss();
        }
        platform::Call(active.get(), xl::kActivate);
#ifndef SHEETLNK_LEGACY
        settings.Restore({xl::kDisplayAlerts});
#endif
        return 1;
    } XL_END_ENTRY;
}

int XL_export(XLContext* ctx, int format_code, const char* path) {
#ifdef SHEETLNK_LEGACY
    (void)ctx;
    (void)format_code;
    (void)path;
    OutputDebugStringA("XL_export is still empty\n");
    return 0;
#else
    return XL_ENTRY(XL_FILE_TAG(SPRDCreate), 0) {
        const long file_format = XL__export_file_format(format_code);
        IDispatch* workbook = XL__session_workbook(ctx);
        XL_application_settings settings(XL__get_object(workbook, xl::kApplication));
        settings.Remember(xl::kDisplayAlerts);
        settings.Change(xl::kDisplayAlerts, false);
        platform::Call(workbook, xl::kSaveAs, PathVariant(path), file_format, Variant::Missing(), Variant::Missing(),
                       Variant::Missing(), Variant::Missing(), xl::file::kNoChange);
        settings.Restore({xl::kDisplayAlerts});
        return 1;
    } XL_END_ENTRY;
#endif
}
