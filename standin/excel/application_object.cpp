// Application: the root of the object model.
#include <cmath>

#include "objects.h"
#include "standin_world.h"

namespace excel_standin {
namespace {

using platform::Variant;

Variant LongVariant(long value) { return Variant(value); }

class Application final : public Automation<Application> {
public:
    explicit Application(AppPtr app) : Automation(L"Application"), app_(std::move(app)) { app_->com_object = this; }
    ~Application() override {
        if (app_->com_object == this) app_->com_object = nullptr;
    }

    static std::span<const Member<Application>> Members();

private:
    Variant Self(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Creator(Call&) { return LongVariant(1480803660); }  // xlCreatorCode
    Variant Name(Call&) { return Variant(L"Microsoft Excel"); }
    Variant Version(Call&) { return Variant(platform::Bstr(std::wstring_view(app_->version))); }
    Variant Workbooks(Call& call) {
        auto books = WorkbooksObject(app_);
        if (call.has(0)) return InnerGet(books.get(), 0xaa, {call.at(0)});
        return ObjectVariant(books);
    }
    Variant ActiveWorkbook(Call&) {
        const BookPtr book = ActiveBook(*app_);
        return ObjectVariant(book ? WorkbookObject(app_, book) : nullptr);
    }
    Variant ActiveSheet(Call&) {
        const BookPtr book = ActiveBook(*app_);
        if (!book || !book->active_sheet) return ObjectVariant(nullptr);
        return ObjectVariant(SheetObject(app_, book, book->active_sheet));
    }
    SheetPtr ActiveWorksheetOrFail(BookPtr* book_out, const wchar_t* member) {
        const BookPtr book = ActiveBook(*app_);
        if (!book || !book->active_sheet || book->active_sheet->kind != SheetModel::Kind::Worksheet) {
            RaiseExcelError(std::wstring(L"Method '") + member + L"' of object '_Global' failed");
        }
        *book_out = book;
        return book->active_sheet;
    }
    Variant ActiveCell(Call&) { return ActiveCellOfBook(app_, ActiveBook(*app_)); }
    Variant Selection(Call&) { return SelectionOfBook(app_, ActiveBook(*app_)); }
    Variant ActiveWindow(Call&) {
        const BookPtr book = ActiveBook(*app_);
        return ObjectVariant(book && book->window ? WindowObject(app_, book) : nullptr);
    }
    Variant Windows(Call& call) {
        auto windows = WindowsObject(app_, nullptr);
        if (call.has(0)) return InnerGet(windows.get(), 0xaa, {call.at(0)});
        return ObjectVariant(windows);
    }
    Variant Range(Call& call) {
        BookPtr book;
        const SheetPtr sheet = ActiveWorksheetOrFail(&book, L"Range");
        return ObjectVariant(RangeObject(ResolveRange(app_, book, sheet, call, true, L"_Global")));
    }
    Variant Cells(Call& call) {
        BookPtr book;
        const SheetPtr sheet = ActiveWorksheetOrFail(&book, L"Cells");
        auto all = RangeObject({app_, book, sheet, {Rect{1, 1, SheetRows(), SheetColumns()}}});
        if (call.count() > 0) {
            std::vector<VARIANT> args;
            for (std::size_t i = 0; i < call.count(); ++i) {
                if (call.has(i)) args.push_back(call.at(i));
                else args.push_back(Variant::Missing());
            }
            return InnerGet(all.get(), 0xaa, args);
        }
        return ObjectVariant(all);
    }
    Variant Run(Call& call) { return RunMacro(app_, call); }
    Variant Quit(Call&) {
        QuitApplication(*app_);
        return {};
    }
    Variant Calculate(Call&) { return {}; }
    Variant Hwnd(Call&) { return LongVariant(app_->hwnd); }
    Variant International(Call& call) {
        const long index = call.Long(0);
        const auto it = app_->international.find(index);
        if (it == app_->international.end()) return {};
        const CellValue& value = it->second;
        if (value.kind == CellValue::Kind::Number && value.number == std::floor(value.number)) {
            return LongVariant(static_cast<long>(value.number));
        }
        return value.ToVariant();
    }
    Variant Flag(bool* flag, Call& call) {
        if (call.is_put()) {
            *flag = call.ValueBool();
            return {};
        }
        return Variant(*flag);
    }
    Variant LongProperty(long* value, Call& call) {
        if (call.is_put()) {
            *value = call.ValueLong();
            return {};
        }
        return LongVariant(*value);
    }
    Variant DoubleProperty(double* value, Call& call) {
        if (call.is_put()) {
            *value = call.ValueDouble();
            return {};
        }
        return Variant(*value);
    }
    Variant Visible(Call& call) { return Flag(&app_->visible, call); }
    Variant DisplayAlerts(Call& call) { return Flag(&app_->display_alerts, call); }
    Variant Interactive(Call& call) { return Flag(&app_->interactive, call); }
    Variant ScreenUpdating(Call& call) { return Flag(&app_->screen_updating, call); }
    Variant UserControl(Call& call) { return Flag(&app_->user_control, call); }
    Variant CalculateBeforeSave(Call& call) { return Flag(&app_->calculate_before_save, call); }
    Variant Calculation(Call& call) {
        if (call.is_put()) {
            const long mode = call.ValueLong();
            if (mode != -4105 && mode != -4135 && mode != 2) {
                RaiseExcelError(L"Unable to set the Calculation property of the Application class");
            }
            app_->calculation = mode;
            return {};
        }
        return LongVariant(app_->calculation);
    }
    Variant WindowState(Call& call) {
        if (call.is_put()) {
            const long state = call.ValueLong();
            if (state != -4137 && state != -4140 && state != -4143) {
                RaiseExcelError(L"Unable to set the WindowState property of the Application class");
            }
            app_->window_state = state;
            return {};
        }
        return LongVariant(app_->window_state);
    }
    Variant StatusBar(Call& call) {
        if (call.is_put()) {
            const VARIANT& v = call.value();
            if (v.vt == VT_BOOL) app_->status_bar = CellValue::Bool(v.boolVal != VARIANT_FALSE);
            else app_->status_bar = CellValue::Text(call.ValueText());
            return {};
        }
        return app_->status_bar.ToVariant();
    }
    Variant Caption(Call& call) {
        if (call.is_put()) {
            app_->caption = call.ValueText();
            return {};
        }
        return Variant(platform::Bstr(std::wstring_view(app_->caption)));
    }
    Variant Width(Call& call) { return DoubleProperty(&app_->width, call); }
    Variant Height(Call& call) { return DoubleProperty(&app_->height, call); }
    Variant StandardFont(Call& call) {
        if (call.is_put()) {
            app_->standard_font = call.ValueText();
            return {};
        }
        return Variant(platform::Bstr(std::wstring_view(app_->standard_font)));
    }
    Variant StandardFontSize(Call& call) { return DoubleProperty(&app_->standard_font_size, call); }
    Variant AddIns(Call& call) {
        auto addins = AddInsObject(app_);
        if (call.has(0)) return InnerGet(addins.get(), 0xaa, {call.at(0)});
        return ObjectVariant(addins);
    }
    Variant CommandBars(Call& call) {
        auto bars = CommandBarsObject(app_);
        if (call.has(0)) return InnerGet(bars.get(), 0, {call.at(0)});
        return ObjectVariant(bars);
    }

    AppPtr app_;
};

std::span<const Member<Application>> Application::Members() {
    using A = Application;
    static const Member<A> members[] = {
        {L"Application", 0x94, kGet, 0, &A::Self},
        {L"Parent", 0x96, kGet, 0, &A::Self},
        {L"Creator", 0x95, kGet, 0, &A::Creator},
        {L"Name", 0x6e, kGet, 0, &A::Name},
        {L"Version", 0x188, kGet, 0, &A::Version},
        {L"Workbooks", 0x23c, kGet, 1, &A::Workbooks},
        {L"ActiveWorkbook", 0x134, kGet, 0, &A::ActiveWorkbook},
        {L"ActiveSheet", 0x133, kGet, 0, &A::ActiveSheet},
        {L"ActiveCell", 0x131, kGet, 0, &A::ActiveCell},
        {L"ActiveWindow", 0x2f7, kGet, 0, &A::ActiveWindow},
        {L"Selection", 0x93, kGet, 0, &A::Selection},
        {L"Windows", 0x1ae, kGet, 1, &A::Windows},
        {L"Range", 0xc5, kGet, 2, &A::Range},
        {L"Cells", 0xee, kGet, 2, &A::Cells},
        {L"Run", 0x103, kMethod, 31, &A::Run},
        {L"Quit", 0x12e, kMethod, 0, &A::Quit},
        {L"Calculate", 0x117, kMethod, 0, &A::Calculate},
        {L"Hwnd", 0x7c4, kGet, 0, &A::Hwnd},
        {L"International", 0x16a, kGet, 1, &A::International},
        {L"Visible", 0x22e, kProperty, 0, &A::Visible},
        {L"DisplayAlerts", 0x157, kProperty, 0, &A::DisplayAlerts},
        {L"Interactive", 0x169, kProperty, 0, &A::Interactive},
        {L"ScreenUpdating", 0x17e, kProperty, 0, &A::ScreenUpdating},
        {L"UserControl", 0x4ba, kProperty, 0, &A::UserControl},
        {L"CalculateBeforeSave", 0x13b, kProperty, 0, &A::CalculateBeforeSave},
        {L"Calculation", 0x13c, kProperty, 0, &A::Calculation},
        {L"WindowState", 0x18c, kProperty, 0, &A::WindowState},
        {L"StatusBar", 0x182, kProperty, 0, &A::StatusBar},
        {L"Caption", 0x8b, kProperty, 0, &A::Caption},
        {L"Width", 0x7a, kProperty, 0, &A::Width},
        {L"Height", 0x7b, kProperty, 0, &A::Height},
        {L"StandardFont", 0x39c, kProperty, 0, &A::StandardFont},
        {L"StandardFontSize", 0x39d, kProperty, 0, &A::StandardFontSize},
        {L"AddIns", 0x225, kGet, 1, &A::AddIns},
        {L"CommandBars", 0x59f, kGet, 1, &A::CommandBars},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> ApplicationObject(const AppPtr& app) {
    if (app->com_object) return ComPtr<IDispatch>(app->com_object);
    return platform::MakeComObject<Application, IDispatch>(app);
}

BookPtr ActiveBook(const ApplicationModel& app) {
    if (app.active_workbook && !app.active_workbook->closed) return app.active_workbook;
    for (auto it = app.workbooks.rbegin(); it != app.workbooks.rend(); ++it) {
        if (!(*it)->closed && !(*it)->is_addin) return *it;
    }
    return nullptr;
}

void ActivateBook(ApplicationModel& app, const BookPtr& book) {
    app.active_workbook = book;
    if (book->window) ++book->window->activations;
}

}  // namespace excel_standin
