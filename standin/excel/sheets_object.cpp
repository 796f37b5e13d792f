// Sheets and Worksheets: a workbook's sheets, all of them or the worksheets only.
#include "chart_objects.h"
#include "objects.h"
#include "workbook_files.h"
#include "standin_world.h"

namespace excel_standin {
namespace {

using platform::Variant;

class Sheets final : public Automation<Sheets> {
public:
    Sheets(AppPtr app, BookPtr book, bool worksheets_only)
        : Automation(worksheets_only ? L"Worksheets" : L"Sheets"),
          app_(std::move(app)),
          book_(std::move(book)),
          worksheets_only_(worksheets_only) {}
    static std::span<const Member<Sheets>> Members();

private:
    std::vector<SheetPtr> Listed() const {
        std::vector<SheetPtr> listed;
        for (const auto& sheet : book_->sheets) {
            if (!worksheets_only_ || sheet->kind == SheetModel::Kind::Worksheet) listed.push_back(sheet);
        }
        return listed;
    }
    SheetPtr Find(const Call& call, std::size_t i) const {
        const std::vector<SheetPtr> listed = Listed();
        const VARIANT& index = call.at(i);
        if (index.vt == VT_BSTR) {
            const std::wstring name = call.Text(i);
            for (const auto& sheet : listed) {
                if (SameName(sheet->name, name)) return sheet;
            }
            RaiseHresult(DISP_E_BADINDEX);
        }
        if (index.vt == VT_DISPATCH) {
            // A sheet object names itself: its Name.
            Variant name = InnerGet(index.pdispVal, 0x6e, {});
            for (const auto& sheet : listed) {
                if (SameName(sheet->name, ToText(name))) return sheet;
            }
            RaiseHresult(DISP_E_BADINDEX);
        }
        const long n = call.Long(i);
        if (n < 1 || n > static_cast<long>(listed.size())) RaiseHresult(DISP_E_BADINDEX);
        return listed[static_cast<std::size_t>(n - 1)];
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Parent(Call&) { return ObjectVariant(WorkbookObject(app_, book_)); }
    Variant Count(Call&) { return Variant(static_cast<long>(Listed().size())); }
    Variant Item(Call& call) { return ObjectVariant(SheetObject(app_, book_, Find(call, 0))); }
    std::wstring FreshName(SheetModel::Kind kind) const {
        const std::wstring stem = kind == SheetModel::Kind::Chart ? L"Chart" : L"Sheet";
        for (int n = 1;; ++n) {
            std::wstring name = stem + std::to_wstring(n);
            if (!book_->Sheet(name)) return name;
        }
    }
    // Add(Before, After, Count, Type): new sheets go before the active sheet
    // unless Before or After names a place; the last one added is returned
    // and becomes active.
    Variant Add(Call& call) {
        if (book_->protect_structure) RaiseExcelError(L"Method 'Add' of object 'Sheets' failed");
        long type = call.Long(3, -4167);  // xlWorksheet
        if (worksheets_only_ && type != -4167) RaiseExcelError(L"Method 'Add' of object 'Worksheets' failed");
        if (type != -4167 && type != -4109) RaiseExcelError(L"Method 'Add' of object 'Sheets' failed");
        const long count = call.Long(2, 1);
        if (count < 1) RaiseExcelError(L"Method 'Add' of object 'Sheets' failed");
        std::size_t position = book_->active_sheet ? static_cast<std::size_t>(book_->IndexOf(*book_->active_sheet) - 1) : 0;
        if (call.has(0)) position = static_cast<std::size_t>(book_->IndexOf(*Find(call, 0)) - 1);
        else if (call.has(1)) position = static_cast<std::size_t>(book_->IndexOf(*Find(call, 1)));
        const SheetPtr was_active = book_->active_sheet;
        SheetPtr added;
        for (long i = 0; i < count; ++i) {
            added = std::make_shared<SheetModel>();
            added->kind = type == -4109 ? SheetModel::Kind::Chart : SheetModel::Kind::Worksheet;
            added->name = FreshName(added->kind);
            if (added->kind == SheetModel::Kind::Chart) SetUpNewChart(*app_, was_active.get(), added->chart);
            book_->sheets.insert(book_->sheets.begin() + static_cast<std::ptrdiff_t>(position), added);
            ++position;
        }
        book_->active_sheet = added;
        book_->saved = false;
        return ObjectVariant(SheetObject(app_, book_, added));
    }

    Variant Move(Call& call) { return MoveSheets(app_, book_, Listed(), call); }
    Variant Copy(Call& call) { return MoveSheets(app_, book_, Listed(), call, /*copy=*/true); }

    AppPtr app_;
    BookPtr book_;
    bool worksheets_only_;
};

std::span<const Member<Sheets>> Sheets::Members() {
    using S = Sheets;
    static const Member<S> members[] = {
        {L"Application", 0x94, kGet, 0, &S::Application},
        {L"Parent", 0x96, kGet, 0, &S::Parent},
        {L"Count", 0x76, kGet, 0, &S::Count},
        {L"Item", 0xaa, kGet, 1, &S::Item},
        {L"_Default", 0, kGet, 1, &S::Item},
        {L"Add", 0xb5, kMethod, 4, &S::Add},
        {L"Move", 0x27d, kMethod, 2, &S::Move},
        {L"Copy", 0x227, kMethod, 2, &S::Copy},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> SheetsObject(const AppPtr& app, const BookPtr& book, bool worksheets_only) {
    return platform::MakeComObject<Sheets, IDispatch>(app, book, worksheets_only);
}

}  // namespace excel_standin
