// Worksheet: one worksheet of a workbook.
#include <algorithm>

#include "a1_address.h"
#include "objects.h"
#include "sheet_layout.h"
#include "standin_world.h"

namespace excel_standin {
namespace {

using platform::Variant;

constexpr wchar_t kBadNameCharacters[] = L"[]:*?/\\";

class Worksheet final : public Automation<Worksheet> {
public:
    Worksheet(AppPtr app, BookPtr book, SheetPtr sheet)
        : Automation(L"Worksheet"), app_(std::move(app)), book_(std::move(book)), sheet_(std::move(sheet)) {}
    static std::span<const Member<Worksheet>> Members();

private:
    RangeRef Whole(RangeMode mode = RangeMode::Cells) const {
        return {app_, book_, sheet_, {Rect{1, 1, SheetRows(), SheetColumns()}}, mode};
    }
    Variant Indexed(const RangeRef& range, Call& call) {
        auto object = RangeObject(range);
        if (call.count() == 0) return ObjectVariant(object);
        std::vector<VARIANT> args;
        for (std::size_t i = 0; i < call.count(); ++i) {
            args.push_back(call.has(i) ? call.at(i) : static_cast<const VARIANT&>(Variant::Missing()));
        }
        return InnerGet(object.get(), 0xaa, args);
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Parent(Call&) { return ObjectVariant(WorkbookObject(app_, book_)); }
    Variant Name(Call& call) {
        if (!call.is_put()) return Variant(platform::Bstr(std::wstring_view(sheet_->name)));
        const std::wstring name = call.ValueText();
        const auto same = book_->Sheet(name);
        // Excel also refuses a name that begins or ends with an apostrophe.
        const bool apostrophe_at_end = !name.empty() && (name.front() == L'\'' || name.back() == L'\'');
        if (name.empty() || name.size() > 31 || name.find_first_of(kBadNameCharacters) != std::wstring::npos ||
            apostrophe_at_end || (same && same != sheet_) || book_->protect_structure) {
            RaiseExcelError(L"Cannot rename a sheet to the same name as another sheet, a referenced object library "
                            L"or a workbook referenced by Visual Basic.");
        }
        sheet_->name = name;
        book_->saved = false;
        return {};
    }
    Variant Index(Call&) { return Variant(book_->IndexOf(*sheet_)); }
    Variant Cells(Call& call) { return Indexed(Whole(), call); }
    Variant Rows(Call& call) { return Indexed(Whole(RangeMode::Rows), call); }
    Variant Columns(Call& call) { return Indexed(Whole(RangeMode::Columns), call); }
    Variant Range(Call& call) {
        return ObjectVariant(RangeObject(ResolveRange(app_, book_, sheet_, call, false, L"_Worksheet")));
    }
    Variant UsedRange(Call&) {
        Rect used{0, 0, 0, 0};
        bool any = false;
        for (const auto& [key, cell] : sheet_->cells) {
            if (cell.blank()) continue;
            if (!any) {
                used = {key.first, key.second, key.first, key.second};
                any = true;
                continue;
            }
            used.row1 = std::min(used.row1, key.first);
            used.row2 = std::max(used.row2, key.first);
            used.col1 = std::min(used.col1, key.second);
            used.col2 = std::max(used.col2, key.second);
        }
        if (!any) used = {1, 1, 1, 1};
        return ObjectVariant(RangeObject({app_, book_, sheet_, {used}}));
    }
    Variant Activate(Call&) {
        if (!sheet_->visible) RaiseExcelError(L"Activate method of Worksheet class failed");
        book_->active_sheet = sheet_;
        return {};
    }
    Variant Select(Call& call) {
        if (!sheet_->visible) RaiseExcelError(L"Select method of Worksheet class failed");
        (void)call;
        book_->active_sheet = sheet_;
        return {};
    }
    // Protect(Password, DrawingObjects, Contents, Scenarios, UserInterfaceOnly)
    Variant Protect(Call& call) {
        if (sheet_->protect_contents && call.has(0) && call.Text(0) != sheet_->password) {
            RaiseExcelError(L"Method 'Protect' of object '_Worksheet' failed");
        }
        sheet_->password = call.Text(0, sheet_->password);
        sheet_->protect_drawing_objects = call.Bool(1, true);
        sheet_->protect_contents = call.Bool(2, true);
        sheet_->protect_scenarios = call.Bool(3, true);
        sheet_->protection_mode = call.Bool(4, false);
        return {};
    }
    Variant Unprotect(Call& call) {
        if (!sheet_->password.empty() && call.Text(0, L"") != sheet_->password) {
            RaiseExcelError(L"The password you supplied is not correct. Verify that the CAPS LOCK key is off and be "
                            L"sure to use the correct capitalization.");
        }
        sheet_->protect_contents = sheet_->protect_drawing_objects = sheet_->protect_scenarios = false;
        sheet_->protection_mode = false;
        sheet_->password.clear();
        return {};
    }
    Variant ProtectContents(Call&) { return Variant(sheet_->protect_contents); }
    Variant ProtectDrawingObjects(Call&) { return Variant(sheet_->protect_drawing_objects); }
    Variant ProtectScenarios(Call&) { return Variant(sheet_->protect_scenarios); }
    Variant ProtectionMode(Call&) { return Variant(sheet_->protection_mode); }
    Variant Delete(Call&) {
        if (book_->protect_structure) RaiseExcelError(L"Delete method of Worksheet class failed");
        if (sheet_->visible && book_->VisibleSheetCount() <= 1) RaiseExcelError(kLastVisibleSheetError);
        const long index = book_->IndexOf(*sheet_);
        if (index == 0) RaiseExcelError(L"Delete method of Worksheet class failed");
        // Excel asks first while alerts are on; Cancel keeps the sheet and answers False.
        if (!ConfirmSheetDeletion(*app_)) return Variant(false);
        book_->sheets.erase(book_->sheets.begin() + (index - 1));
        if (book_->active_sheet == sheet_) {
            const std::size_t next = std::min<std::size_t>(static_cast<std::size_t>(index - 1), book_->sheets.size() - 1);
            book_->active_sheet = book_->sheets[next];
        }
        book_->saved = false;
        return Variant(true);
    }
    Variant Visible(Call& call) {
        if (call.is_put()) {
            const bool visible = call.ValueLong() != 0;  // xlSheetVisible -1, xlSheetHidden 0
            if (!visible && sheet_->visible && book_->VisibleSheetCount() <= 1) RaiseExcelError(kLastVisibleSheetError);
            sheet_->visible = visible;
            return {};
        }
        return Variant(sheet_->visible ? -1L : 0L);
    }
    Variant StandardWidth(Call& call) {
        if (call.is_put()) {
            sheet_->standard_width = call.ValueDouble();
            return {};
        }
        return Variant(sheet_->standard_width);
    }
    Variant StandardHeight(Call&) { return Variant(sheet_->standard_height); }
    Variant Type(Call&) { return Variant(-4167L); }
    Variant Calculate(Call&) { return {}; }
    // Move(Before, After): within the workbook.
    Variant Move(Call& call) {
        const long from = book_->IndexOf(*sheet_);
        auto target_of = [&](std::size_t i) {
            auto object = call.Object(i);
            Variant index = InnerGet(object.get(), 0x1e6, {});
            return ToLong(index);
        };
        long to = static_cast<long>(book_->sheets.size());
        if (call.has(0)) to = target_of(0);
        else if (call.has(1)) to = target_of(1) + 1;
        else RaiseExcelError(L"Move method of Worksheet class failed");
        SheetPtr moving = sheet_;
        book_->sheets.erase(book_->sheets.begin() + (from - 1));
        if (to > from) --to;
        to = std::clamp(to, 1L, static_cast<long>(book_->sheets.size()) + 1);
        book_->sheets.insert(book_->sheets.begin() + (to - 1), moving);
        return {};
    }

    AppPtr app_;
    BookPtr book_;
    SheetPtr sheet_;
};

std::span<const Member<Worksheet>> Worksheet::Members() {
    using W = Worksheet;
    static const Member<W> members[] = {
        {L"Application", 0x94, kGet, 0, &W::Application},
        {L"Parent", 0x96, kGet, 0, &W::Parent},
        {L"Name", 0x6e, kProperty, 0, &W::Name},
        {L"Index", 0x1e6, kGet, 0, &W::Index},
        {L"Cells", 0xee, kGet, 2, &W::Cells},
        {L"Rows", 0x102, kGet, 1, &W::Rows},
        {L"Columns", 0xf1, kGet, 1, &W::Columns},
        {L"Range", 0xc5, kGet, 2, &W::Range},
        {L"UsedRange", 0x19c, kGet, 0, &W::UsedRange},
        {L"Activate", 0x130, kMethod, 0, &W::Activate},
        {L"Select", 0xeb, kMethod, 1, &W::Select},
        {L"Protect", 0x11a, kMethod, 5, &W::Protect},
        {L"Unprotect", 0x11d, kMethod, 1, &W::Unprotect},
        {L"ProtectContents", 0x124, kGet, 0, &W::ProtectContents},
        {L"ProtectDrawingObjects", 0x125, kGet, 0, &W::ProtectDrawingObjects},
        {L"ProtectScenarios", 0x126, kGet, 0, &W::ProtectScenarios},
        {L"ProtectionMode", 0x487, kGet, 0, &W::ProtectionMode},
        {L"Delete", 0x75, kMethod, 0, &W::Delete},
        {L"Visible", 0x22e, kProperty, 0, &W::Visible},
        {L"StandardWidth", 0x197, kProperty, 0, &W::StandardWidth},
        {L"StandardHeight", 0x196, kGet, 0, &W::StandardHeight},
        {L"Type", 0x6c, kGet, 0, &W::Type},
        {L"Calculate", 0x117, kMethod, 0, &W::Calculate},
        {L"Move", 0x27d, kMethod, 2, &W::Move},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> SheetObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet) {
    if (sheet->kind == SheetModel::Kind::Chart) return ChartSheetObject(app, book, sheet);
    return platform::MakeComObject<Worksheet, IDispatch>(app, book, sheet);
}

}  // namespace excel_standin
