// Workbooks: the application's open workbooks.
#include "objects.h"
#include "storage_format.h"
#include "standin_world.h"

namespace excel_standin {
namespace {

using platform::Variant;

std::wstring FileNameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

class Workbooks final : public Automation<Workbooks> {
public:
    explicit Workbooks(AppPtr app) : Automation(L"Workbooks"), app_(std::move(app)) {}
    static std::span<const Member<Workbooks>> Members();

private:
    // Excel's Workbooks does not include open add-ins: they are neither
    // counted nor indexed, but one is returned by its file name. An embedded
    // workbook is among them only while its object runs in Excel.
    std::vector<BookPtr> Open(bool with_addins = false) const {
        std::vector<BookPtr> books;
        for (const auto& book : app_->workbooks) {
            if (book->closed || (book->embedded && !book->running)) continue;
            if (with_addins || !book->is_addin) books.push_back(book);
        }
        return books;
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Count(Call&) { return Variant(static_cast<long>(Open().size())); }
    Variant Item(Call& call) {
        const VARIANT& index = call.at(0);
        if (index.vt == VT_BSTR) {
            const std::wstring name = call.Text(0);
            for (const auto& book : Open(/*with_addins=*/true)) {
                if (SameName(book->name, name)) return ObjectVariant(WorkbookObject(app_, book));
            }
            RaiseHresult(DISP_E_BADINDEX);
        }
        const std::vector<BookPtr> books = Open();
        const long i = call.Long(0);
        if (i < 1 || i > static_cast<long>(books.size())) RaiseHresult(DISP_E_BADINDEX);
        return ObjectVariant(WorkbookObject(app_, books[static_cast<std::size_t>(i - 1)]));
    }
    Variant Add(Call& call) {
        int sheets = 3;
        bool chart = false;
        if (call.has(0)) {
            const long kind = call.Long(0);
            if (kind == -4167) sheets = 1;       // xlWBATWorksheet
            else if (kind == -4109) chart = true;  // xlWBATChart
            else RaiseExcelError(L"Method 'Add' of object 'Workbooks' failed");
        }
        BookPtr book = app_->AddWorkbook(chart ? 0 : sheets);
        if (chart) book->AddChartSheet(L"Chart1");
        return ObjectVariant(WorkbookObject(app_, book));
    }
    Variant OpenFile(Call& call) {
        const std::wstring path = call.Text(0);
        for (const auto& book : Open()) {
            if (SameName(book->full_name(), path)) return ObjectVariant(WorkbookObject(app_, book));
        }
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            RaiseExcelError(L"'" + path + L"' could not be found. Check the spelling of the file name, and verify that "
                            L"the file location is correct.");
        }
        auto book = std::make_shared<WorkbookModel>();
        const std::wstring name = FileNameOf(path);
        const bool addin = name.size() > 4 && SameName(name.substr(name.size() - 4), L".xla");
        if (!addin && !ReadWorkbookFile(path, book.get())) {
            RaiseExcelError(L"'" + name + L"' is not in a recognizable format.");
        }
        book->name = name;
        book->path = FolderOf(path);
        book->is_addin = addin;
        book->window = std::make_shared<WindowModel>();
        book->window->caption = name;
        book->window->visible = !addin;
        app_->workbooks.push_back(book);
        if (!addin) ActivateBook(*app_, book);
        if (addin && name.find(L"qv.xla") != std::wstring::npos) app_->addin_macros_available = true;
        return ObjectVariant(WorkbookObject(app_, book));
    }
    Variant Close(Call&) {
        for (const auto& book : Open()) book->closed = true;
        app_->active_workbook = nullptr;
        return {};
    }

    AppPtr app_;
};

std::span<const Member<Workbooks>> Workbooks::Members() {
    using W = Workbooks;
    static const Member<W> members[] = {
        {L"Application", 0x94, kGet, 0, &W::Application},
        {L"Parent", 0x96, kGet, 0, &W::Application},
        {L"Count", 0x76, kGet, 0, &W::Count},
        {L"Item", 0xaa, kGet, 1, &W::Item},
        {L"_Default", 0, kGet, 1, &W::Item},
        {L"Add", 0xb5, kMethod, 1, &W::Add},
        {L"Open", 0x2aa, kMethod, 13, &W::OpenFile},
        {L"Close", 0x115, kMethod, 0, &W::Close},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> WorkbooksObject(const AppPtr& app) { return platform::MakeComObject<Workbooks, IDispatch>(app); }

}  // namespace excel_standin
