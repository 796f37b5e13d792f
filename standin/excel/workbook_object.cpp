// Workbook: a workbook's automation object, which is also its embedded OLE
// object and its event source.
#include <memory>

#include "object_handover.h"
#include "ole_embedding.h"
#include "objects.h"
#include "standin_world.h"
#include "storage_format.h"
#include "workbook_files.h"
#include "workbook_events.h"

namespace excel_standin {
namespace {

using platform::Variant;

class Workbook final : public Automation<Workbook> {
public:
    Workbook(AppPtr app, BookPtr book)
        : Automation(L"Workbook"),
          app_(std::move(app)),
          book_(std::move(book)),
          ole_(*static_cast<IDispatch*>(this), app_, book_),
          events_(*static_cast<IDispatch*>(this), book_),
          handover_(*static_cast<IDispatch*>(this)) {
        book_->com_object = this;
    }
    ~Workbook() override {
        if (book_->com_object == this) book_->com_object = nullptr;
    }

    static std::span<const Member<Workbook>> Members();

protected:
    void* QueryMore(REFIID iid) noexcept override {
        if (void* found = ole_.Query(iid)) return found;
        if (void* found = handover_.Query(iid)) return found;
        return events_.Query(iid);
    }

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Parent(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Name(Call&) { return TextVariant(book_->name); }
    Variant FullName(Call&) { return TextVariant(book_->full_name()); }
    Variant Path(Call&) { return TextVariant(book_->path); }
    Variant Collection(Call& call, bool worksheets_only) {
        auto sheets = SheetsObject(app_, book_, worksheets_only);
        if (call.has(0)) return InnerGet(sheets.get(), 0xaa, {call.at(0)});
        return ObjectVariant(sheets);
    }
    Variant Worksheets(Call& call) { return Collection(call, true); }
    Variant Sheets(Call& call) { return Collection(call, false); }
    Variant ActiveSheet(Call&) {
        if (!book_->active_sheet) return ObjectVariant(nullptr);
        return ObjectVariant(SheetObject(app_, book_, book_->active_sheet));
    }
    Variant Names(Call& call) {
        auto names = NamesObject(app_, book_);
        if (call.has(0)) return InnerGet(names.get(), 0xaa, {call.at(0)});
        return ObjectVariant(names);
    }
    Variant Windows(Call& call) {
        auto windows = WindowsObject(app_, book_);
        if (call.has(0)) return InnerGet(windows.get(), 0xaa, {call.at(0)});
        return ObjectVariant(windows);
    }
    Variant LinkSources(Call& call) {
        const long type = call.Long(0, 1);  // xlExcelLinks
        if (type != 1 || book_->link_sources.empty()) return {};
        const VARTYPE element_type = app_->link_sources_element == VT_BSTR ? VT_BSTR : VT_VARIANT;
        SAFEARRAYBOUND bound{static_cast<ULONG>(book_->link_sources.size()), 1};
        SAFEARRAY* array = SafeArrayCreate(element_type, 1, &bound);
        if (!array) throw std::bad_alloc();
        Variant result;
        result.vt = VT_ARRAY | element_type;
        result.parray = array;
        for (LONG i = 0; i < static_cast<LONG>(book_->link_sources.size()); ++i) {
            Variant element = TextVariant(book_->link_sources[static_cast<std::size_t>(i)]);
            LONG index = i + 1;
            // SafeArrayPutElement copies what it is given: the VARIANT, or its string.
            void* value = element_type == VT_BSTR ? static_cast<void*>(element.bstrVal) : static_cast<void*>(&element);
            if (FAILED(SafeArrayPutElement(array, &index, value))) throw std::bad_alloc();
        }
        return result;
    }
    Variant ChangeLink(Call& call) {
        const std::wstring name = call.Text(0);
        const std::wstring new_name = call.Text(1);
        if (call.Long(2, 1) != 1) RaiseExcelError(L"Method 'ChangeLink' of object '_Workbook' failed");
        for (std::wstring& link : book_->link_sources) {
            if (!SameName(link, name)) continue;
            if (!book_->failing_link.empty() && SameName(book_->failing_link, name)) break;
            book_->changed_links.emplace_back(name, new_name);
            link = new_name;
            return {};
        }
        RaiseExcelError(L"Method 'ChangeLink' of object '_Workbook' failed");
    }
    // Close(SaveChanges, Filename, RouteWorkbook): SaveChanges counts only for
    // a workbook with unsaved changes; True saves it to its file, or to
    // Filename when it has none yet.
    Variant Close(Call& call) {
        if (call.has(0) && call.Bool(0) && !book_->saved) {
            const std::wstring file = book_->path.empty() ? call.Text(1, L"") : book_->full_name();
            if (file.empty()) RaiseExcelError(L"Close method of Workbook class failed");
            WriteFile(file, nullptr);
            book_->saved = true;
        }
        VARIANT_BOOL cancel = VARIANT_FALSE;
        VARIANT cancel_arg;
        cancel_arg.vt = VT_BYREF | VT_BOOL;
        cancel_arg.pboolVal = &cancel;
        FireWorkbookEvent(*book_, workbook_event::kBeforeClose, {cancel_arg});
        if (cancel != VARIANT_FALSE) return {};
        book_->closed = true;
        if (app_->active_workbook == book_) app_->active_workbook = nullptr;
        if (OleEmbedding* ole = EmbeddingOf(*book_)) ole->UserClosesObject();
        return {};
    }
    Variant Save(Call&) {
        book_->saved = true;
        return {};
    }
    void WriteFile(const std::wstring& file, const VARIANT* file_format) {
        if (file.empty() || !WriteInFormat(file, *book_, file_format)) {
            RaiseExcelError(L"Cannot access '" + file + L"'.");
        }
        book_->saved_as.push_back(file);
    }
    // SaveAs(Filename, FileFormat, ...): with alerts on, Excel would ask before
    // replacing a file; the stand-in answers No, as Excel then fails the call.
    Variant SaveAs(Call& call) {
        const std::wstring file = call.Text(0);
        if (app_->display_alerts && GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
            RaiseExcelError(L"Method 'SaveAs' of object '_Workbook' failed");
        WriteFile(file, call.has(1) ? &call.at(1) : nullptr);
        const std::size_t slash = file.find_last_of(L"\\/");
        book_->name = slash == std::wstring::npos ? file : file.substr(slash + 1);
        book_->path = slash == std::wstring::npos ? std::wstring() : file.substr(0, slash);
        book_->saved = true;
        return {};
    }
    Variant SaveCopyAs(Call& call) {
        WriteFile(call.Text(0), nullptr);
        return {};
    }
    Variant Saved(Call& call) {
        if (call.is_put()) {
            book_->saved = call.ValueBool();
            return {};
        }
        return Variant(book_->saved);
    }
    Variant Activate(Call&) {
        ActivateBook(*app_, book_);
        return {};
    }
    Variant Protect(Call& call) {
        book_->protect_structure = call.Bool(1, true);
        book_->protect_windows = call.Bool(2, false);
        return {};
    }
    Variant Unprotect(Call&) {
        book_->protect_structure = false;
        book_->protect_windows = false;
        return {};
    }
    Variant ProtectStructure(Call&) { return Variant(book_->protect_structure); }
    Variant ProtectWindows(Call&) { return Variant(book_->protect_windows); }
    Variant IsAddin(Call& call) {
        if (call.is_put()) {
            book_->is_addin = call.ValueBool();
            return {};
        }
        return Variant(book_->is_addin);
    }

    AppPtr app_;
    BookPtr book_;
    OleEmbedding ole_;
    WorkbookEventSource events_;
    ObjectHandover handover_;
};

std::span<const Member<Workbook>> Workbook::Members() {
    using W = Workbook;
    static const Member<W> members[] = {
        {L"Application", 0x94, kGet, 0, &W::Application},
        {L"Parent", 0x96, kGet, 0, &W::Parent},
        {L"Name", 0x6e, kGet, 0, &W::Name},
        {L"FullName", 0x121, kGet, 0, &W::FullName},
        {L"Path", 0x123, kGet, 0, &W::Path},
        {L"Worksheets", 0x1ee, kGet, 1, &W::Worksheets},
        {L"Sheets", 0x1e5, kGet, 1, &W::Sheets},
        {L"ActiveSheet", 0x133, kGet, 0, &W::ActiveSheet},
        {L"Names", 0x1ba, kGet, 1, &W::Names},
        {L"Windows", 0x1ae, kGet, 1, &W::Windows},
        {L"LinkSources", 0x328, kGet | kMethod, 1, &W::LinkSources},
        {L"ChangeLink", 0x322, kMethod, 3, &W::ChangeLink},
        {L"Close", 0x115, kMethod, 3, &W::Close},
        {L"Save", 0x11b, kMethod, 0, &W::Save},
        {L"SaveAs", 0x11c, kMethod, 12, &W::SaveAs},
        {L"SaveCopyAs", 0xaf, kMethod, 1, &W::SaveCopyAs},
        {L"Saved", 0x12a, kProperty, 0, &W::Saved},
        {L"Activate", 0x130, kMethod, 0, &W::Activate},
        {L"Protect", 0x11a, kMethod, 3, &W::Protect},
        {L"Unprotect", 0x11d, kMethod, 1, &W::Unprotect},
        {L"ProtectStructure", 0x24c, kGet, 0, &W::ProtectStructure},
        {L"ProtectWindows", 0x127, kGet, 0, &W::ProtectWindows},
        {L"IsAddin", 0x5a5, kProperty, 0, &W::IsAddin},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> WorkbookObject(const AppPtr& app, const BookPtr& book) {
    if (book->com_object) return ComPtr<IDispatch>(book->com_object);
    return platform::MakeComObject<Workbook, IDispatch>(app, book);
}

}  // namespace excel_standin
