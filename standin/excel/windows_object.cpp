// Windows and Window: one window per open workbook.
#include "objects.h"

namespace excel_standin {
namespace {

using platform::Variant;

class Window final : public Automation<Window> {
public:
    Window(AppPtr app, BookPtr book) : Automation(L"Window"), app_(std::move(app)), book_(std::move(book)) {}
    static std::span<const Member<Window>> Members();

private:
    WindowModel& W() { return *book_->window; }
    Variant Double(Call& call, double WindowModel::*field) {
        if (call.is_put()) {
            const double value = call.ValueDouble();
            if (value < 0) RaiseExcelError(L"Unable to set the property of the Window class");
            W().*field = value;
            return {};
        }
        return Variant(W().*field);
    }
    Variant Long(Call& call, long WindowModel::*field, long minimum) {
        if (call.is_put()) {
            const long value = call.ValueLong();
            if (value < minimum) RaiseExcelError(L"Unable to set the property of the Window class");
            W().*field = value;
            return {};
        }
        return Variant(W().*field);
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Parent(Call&) { return ObjectVariant(WorkbookObject(app_, book_)); }
    Variant Width(Call& call) { return Double(call, &WindowModel::width); }
    Variant Height(Call& call) { return Double(call, &WindowModel::height); }
    Variant Left(Call& call) { return Double(call, &WindowModel::left); }
    Variant Top(Call& call) { return Double(call, &WindowModel::top); }
    Variant ScrollRow(Call& call) { return Long(call, &WindowModel::scroll_row, 1); }
    Variant ScrollColumn(Call& call) { return Long(call, &WindowModel::scroll_column, 1); }
    Variant WindowState(Call& call) { return Long(call, &WindowModel::window_state, -5000); }
    Variant Caption(Call& call) {
        if (call.is_put()) {
            W().caption = call.ValueText();
            return {};
        }
        return Variant(platform::Bstr(std::wstring_view(W().caption)));
    }
    Variant Visible(Call& call) {
        if (call.is_put()) {
            W().visible = call.ValueBool();
            return {};
        }
        return Variant(W().visible);
    }
    Variant Activate(Call&) {
        ActivateBook(*app_, book_);
        return {};
    }
    Variant ActiveSheet(Call&) {
        if (!book_->active_sheet) return ObjectVariant(nullptr);
        return ObjectVariant(SheetObject(app_, book_, book_->active_sheet));
    }
    // This window's own active cell and selection, whichever window is on top.
    Variant ActiveCell(Call&) { return ActiveCellOfBook(app_, book_); }
    Variant Selection(Call&) { return SelectionOfBook(app_, book_); }

    AppPtr app_;
    BookPtr book_;
};

std::span<const Member<Window>> Window::Members() {
    using W = Window;
    static const Member<W> members[] = {
        {L"Application", 0x94, kGet, 0, &W::Application},
        {L"Parent", 0x96, kGet, 0, &W::Parent},
        {L"Width", 0x7a, kProperty, 0, &W::Width},
        {L"Height", 0x7b, kProperty, 0, &W::Height},
        {L"Left", 0x7f, kProperty, 0, &W::Left},
        {L"Top", 0x7e, kProperty, 0, &W::Top},
        {L"ScrollRow", 0x28f, kProperty, 0, &W::ScrollRow},
        {L"ScrollColumn", 0x28e, kProperty, 0, &W::ScrollColumn},
        {L"WindowState", 0x18c, kProperty, 0, &W::WindowState},
        {L"Caption", 0x8b, kProperty, 0, &W::Caption},
        {L"Visible", 0x22e, kProperty, 0, &W::Visible},
        {L"Activate", 0x130, kMethod, 0, &W::Activate},
        {L"ActiveSheet", 0x133, kGet, 0, &W::ActiveSheet},
        {L"ActiveCell", 0x131, kGet, 0, &W::ActiveCell},
        {L"Selection", 0x93, kGet, 0, &W::Selection},
    };
    return members;
}

class Windows final : public Automation<Windows> {
public:
    Windows(AppPtr app, BookPtr book) : Automation(L"Windows"), app_(std::move(app)), book_(std::move(book)) {}
    static std::span<const Member<Windows>> Members();

private:
    // The books whose windows are listed: the active one first, as Excel orders them.
    std::vector<BookPtr> Listed() const {
        std::vector<BookPtr> books;
        if (book_) {
            if (book_->window && !book_->closed) books.push_back(book_);
            return books;
        }
        const BookPtr active = ActiveBook(*app_);
        if (active && active->window) books.push_back(active);
        for (const auto& book : app_->workbooks) {
            if (book != active && book->window && !book->closed && !book->is_addin) books.push_back(book);
        }
        return books;
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Count(Call&) { return Variant(static_cast<long>(Listed().size())); }
    Variant Item(Call& call) {
        const std::vector<BookPtr> books = Listed();
        const long i = call.Long(0);
        if (i < 1 || i > static_cast<long>(books.size())) RaiseHresult(DISP_E_BADINDEX);
        return ObjectVariant(WindowObject(app_, books[static_cast<std::size_t>(i - 1)]));
    }

    AppPtr app_;
    BookPtr book_;
};

std::span<const Member<Windows>> Windows::Members() {
    using W = Windows;
    static const Member<W> members[] = {
        {L"Application", 0x94, kGet, 0, &W::Application},
        {L"Count", 0x76, kGet, 0, &W::Count},
        {L"Item", 0xaa, kGet, 1, &W::Item},
        {L"_Default", 0, kGet, 1, &W::Item},
    };
    return members;
}

}  // namespace

Variant ActiveCellOfBook(const AppPtr& app, const BookPtr& book) {
    if (!book || !book->active_sheet || book->active_sheet->kind != SheetModel::Kind::Worksheet) {
        return ObjectVariant(nullptr);
    }
    return ObjectVariant(RangeObject({app, book, book->active_sheet, {book->active_sheet->active_cell}}));
}

Variant SelectionOfBook(const AppPtr& app, const BookPtr& book) {
    if (!book || !book->active_sheet) return ObjectVariant(nullptr);
    if (book->active_sheet->kind != SheetModel::Kind::Worksheet) {
        return ObjectVariant(SheetObject(app, book, book->active_sheet));
    }
    return ObjectVariant(RangeObject({app, book, book->active_sheet, book->active_sheet->selection}));
}

ComPtr<IDispatch> WindowsObject(const AppPtr& app, const BookPtr& book) {
    return platform::MakeComObject<Windows, IDispatch>(app, book);
}

ComPtr<IDispatch> WindowObject(const AppPtr& app, const BookPtr& book) {
    return platform::MakeComObject<Window, IDispatch>(app, book);
}

}  // namespace excel_standin
