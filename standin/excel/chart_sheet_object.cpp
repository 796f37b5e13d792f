// Chart: a chart sheet, with the members a sheet has in common with a
// worksheet (Name, Index, Activate, Delete, Move, protection). The chart's
// own object model (series, axes) is not served yet.
#include <algorithm>

#include "objects.h"

namespace excel_standin {
namespace {

using platform::Variant;

class ChartSheet final : public Automation<ChartSheet> {
public:
    ChartSheet(AppPtr app, BookPtr book, SheetPtr sheet)
        : Automation(L"Chart"), app_(std::move(app)), book_(std::move(book)), sheet_(std::move(sheet)) {}
    static std::span<const Member<ChartSheet>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Parent(Call&) { return ObjectVariant(WorkbookObject(app_, book_)); }
    Variant Name(Call& call) {
        if (call.is_put()) {
            const std::wstring name = call.ValueText();
            const auto same = book_->Sheet(name);
            if (name.empty() || name.size() > 31 || (same && same != sheet_)) RaiseExcelError();
            sheet_->name = name;
            return {};
        }
        return Variant(platform::Bstr(std::wstring_view(sheet_->name)));
    }
    Variant Index(Call&) { return Variant(book_->IndexOf(*sheet_)); }
    Variant Activate(Call&) {
        book_->active_sheet = sheet_;
        return {};
    }
    Variant Delete(Call&) {
        const long index = book_->IndexOf(*sheet_);
        if (index == 0 || book_->sheets.size() <= 1) RaiseExcelError(L"Delete method of Chart class failed");
        book_->sheets.erase(book_->sheets.begin() + (index - 1));
        if (book_->active_sheet == sheet_) {
            book_->active_sheet = book_->sheets[std::min<std::size_t>(static_cast<std::size_t>(index - 1), book_->sheets.size() - 1)];
        }
        return {};
    }
    Variant ProtectContents(Call&) { return Variant(sheet_->protect_contents); }
    Variant Protect(Call& call) {
        sheet_->password = call.Text(0, sheet_->password);
        sheet_->protect_contents = call.Bool(2, true);
        return {};
    }
    Variant Unprotect(Call&) {
        sheet_->protect_contents = false;
        return {};
    }
    Variant Visible(Call& call) {
        if (call.is_put()) {
            sheet_->visible = call.ValueLong() != 0;
            return {};
        }
        return Variant(sheet_->visible ? -1L : 0L);
    }
    Variant SizeWithWindow(Call& call) {
        if (call.is_put()) {
            sheet_->chart.size_with_window = call.ValueBool();
            return {};
        }
        return Variant(sheet_->chart.size_with_window);
    }
    Variant ChartType(Call& call) {
        if (call.is_put()) {
            sheet_->chart.chart_type = call.ValueLong();
            return {};
        }
        return Variant(sheet_->chart.chart_type);
    }
    Variant HasLegend(Call& call) {
        if (call.is_put()) {
            sheet_->chart.has_legend = call.ValueBool();
            return {};
        }
        return Variant(sheet_->chart.has_legend);
    }
    Variant HasTitle(Call& call) {
        if (call.is_put()) {
            sheet_->chart.has_title = call.ValueBool();
            return {};
        }
        return Variant(sheet_->chart.has_title);
    }

    AppPtr app_;
    BookPtr book_;
    SheetPtr sheet_;
};

std::span<const Member<ChartSheet>> ChartSheet::Members() {
    using C = ChartSheet;
    static const Member<C> members[] = {
        {L"Application", 0x94, kGet, 0, &C::Application},
        {L"Parent", 0x96, kGet, 0, &C::Parent},
        {L"Name", 0x6e, kProperty, 0, &C::Name},
        {L"Index", 0x1e6, kGet, 0, &C::Index},
        {L"Activate", 0x130, kMethod, 0, &C::Activate},
        {L"Select", 0xeb, kMethod, 1, &C::Activate},
        {L"Delete", 0x75, kMethod, 0, &C::Delete},
        {L"ProtectContents", 0x124, kGet, 0, &C::ProtectContents},
        {L"Protect", 0x11a, kMethod, 5, &C::Protect},
        {L"Unprotect", 0x11d, kMethod, 1, &C::Unprotect},
        {L"Visible", 0x22e, kProperty, 0, &C::Visible},
        {L"SizeWithWindow", 0x5e, kProperty, 0, &C::SizeWithWindow},
        {L"ChartType", 0x578, kProperty, 0, &C::ChartType},
        {L"HasLegend", 0x35, kProperty, 0, &C::HasLegend},
        {L"HasTitle", 0x36, kProperty, 0, &C::HasTitle},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> ChartSheetObject(const AppPtr& app, const BookPtr& book, const SheetPtr& sheet) {
    return platform::MakeComObject<ChartSheet, IDispatch>(app, book, sheet);
}

}  // namespace excel_standin
