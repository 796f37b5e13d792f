// AddIns and AddIn: the add-ins Excel knows. Setting Installed of an add-in
// whose name contains "qv.xla" to True makes the add-in's macros available.
#include "call_log.h"
#include "objects.h"

namespace excel_standin {
namespace {

using platform::Variant;

class AddIn final : public Automation<AddIn> {
public:
    AddIn(AppPtr app, std::size_t index) : Automation(L"AddIn"), app_(std::move(app)), index_(index) {}
    static std::span<const Member<AddIn>> Members();

private:
    AddInModel& Model() {
        if (index_ >= app_->addins.size()) RaiseExcelError();
        return app_->addins[index_];
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Name(Call&) { return Variant(platform::Bstr(std::wstring_view(Model().name))); }
    Variant FullName(Call&) { return Variant(platform::Bstr(std::wstring_view(Model().full_name))); }
    Variant Installed(Call& call) {
        AddInModel& model = Model();
        if (call.is_put()) {
            model.installed = call.ValueBool();
            if (model.full_name.find(L"qv.xla") != std::wstring::npos) app_->addin_macros_available = model.installed;
            return {};
        }
        return Variant(model.installed);
    }

    AppPtr app_;
    std::size_t index_;
};

std::span<const Member<AddIn>> AddIn::Members() {
    using A = AddIn;
    static const Member<A> members[] = {
        {L"Application", 0x94, kGet, 0, &A::Application},
        {L"Name", 0x6e, kGet, 0, &A::Name},
        {L"FullName", 0x121, kGet, 0, &A::FullName},
        {L"Installed", 0x226, kProperty, 0, &A::Installed},
    };
    return members;
}

class AddIns final : public Automation<AddIns> {
public:
    explicit AddIns(AppPtr app) : Automation(L"AddIns"), app_(std::move(app)) {}
    static std::span<const Member<AddIns>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Count(Call&) { return Variant(static_cast<long>(app_->addins.size())); }
    Variant Item(Call& call) {
        const VARIANT& index = call.at(0);
        if (index.vt == VT_BSTR) {
            const std::wstring wanted = call.Text(0);
            for (std::size_t i = 0; i < app_->addins.size(); ++i) {
                if (SameName(app_->addins[i].name, wanted)) return ObjectVariant(platform::MakeComObject<AddIn, IDispatch>(app_, i));
            }
            RaiseHresult(DISP_E_BADINDEX);
        }
        const long i = call.Long(0);
        if (i < 1 || i > static_cast<long>(app_->addins.size())) RaiseHresult(DISP_E_BADINDEX);
        return ObjectVariant(platform::MakeComObject<AddIn, IDispatch>(app_, static_cast<std::size_t>(i - 1)));
    }

    AppPtr app_;
};

std::span<const Member<AddIns>> AddIns::Members() {
    using A = AddIns;
    static const Member<A> members[] = {
        {L"Application", 0x94, kGet, 0, &A::Application},
        {L"Count", 0x76, kGet, 0, &A::Count},
        {L"Item", 0xaa, kGet, 1, &A::Item},
        {L"_Default", 0, kGet, 1, &A::Item},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> AddInsObject(const AppPtr& app) { return platform::MakeComObject<AddIns, IDispatch>(app); }

}  // namespace excel_standin
