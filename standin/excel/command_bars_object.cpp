// The Office command bars: CommandBars, CommandBar, CommandBarControls and
// CommandBarControl (buttons and popups). Office members have DISPIDs of the
// stand-in's own (see excel_standin.h); Item is the default member.
#include "objects.h"

namespace excel_standin {
namespace {

using platform::Variant;
using ControlPtr = std::shared_ptr<ControlModel>;
using BarPtr = std::shared_ptr<CommandBarModel>;

// A list of controls: a bar's own, or a popup's.
struct ControlList {
    BarPtr bar;
    ControlPtr popup;
    std::vector<ControlPtr>& controls() const { return popup ? popup->controls : bar->controls; }
};

ComPtr<IDispatch> ControlObject(const AppPtr& app, const ControlList& owner, const ControlPtr& control);
ComPtr<IDispatch> ControlsObject(const AppPtr& app, const ControlList& owner);

bool Matches(const ControlModel& c, const Call& call) {
    if (call.has(0) && c.type != call.Long(0)) return false;
    if (call.has(1) && c.id != call.Long(1)) return false;
    if (call.has(2) && c.tag != call.Text(2)) return false;
    if (call.has(3) && call.Bool(3) && !c.visible) return false;
    return true;
}

// FindControl(Type, Id, Tag, Visible, Recursive) over a list.
ComPtr<IDispatch> FindIn(const AppPtr& app, const ControlList& list, const Call& call, bool recursive) {
    for (const ControlPtr& control : list.controls()) {
        if (Matches(*control, call)) return ControlObject(app, list, control);
    }
    if (!recursive) return nullptr;
    for (const ControlPtr& control : list.controls()) {
        if (control->type != 10) continue;
        if (auto found = FindIn(app, {list.bar, control}, call, true)) return found;
    }
    return nullptr;
}

ComPtr<IDispatch> PopupBarObject(const AppPtr& app, const ControlList& list);

// Office's Reset of a built-in control: each of its properties back to its
// original state. Office documents no more than that for a single control, so
// the controls added to a built-in popup stay.
void ResetProperties(ControlModel& c) {
    c.caption = c.original_caption;
    c.tag.clear();
    c.on_action.clear();
    c.enabled = c.visible = true;
    c.begin_group = false;
}
// A built-in command bar's Reset removes its custom controls and restores its
// built-in ones: a built-in popup on it gets back its own items, each reset.
void ResetToDefault(ControlModel& c);
void ResetBuiltInItems(ControlModel& popup) {
    popup.controls = popup.original_controls;
    for (const ControlPtr& item : popup.controls) ResetToDefault(*item);
}
void ResetToDefault(ControlModel& c) {
    ResetProperties(c);
    if (c.type == 10) ResetBuiltInItems(c);
}

class Control final : public Automation<Control> {
public:
    Control(AppPtr app, ControlList owner, ControlPtr control)
        : Automation(L"CommandBarControl"), app_(std::move(app)), owner_(std::move(owner)), c_(std::move(control)) {}
    static std::span<const Member<Control>> Members();

private:
    long Position() const {
        const auto& list = owner_.controls();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == c_) return static_cast<long>(i + 1);
        }
        RaiseExcelError(L"Method 'Index' of object 'CommandBarControl' failed", static_cast<HRESULT>(0x80004005));
    }
    Variant Text(Call& call, std::wstring ControlModel::*field) {
        Position();
        if (call.is_put()) {
            c_.get()->*field = call.ValueText();
            return {};
        }
        return TextVariant(c_.get()->*field);
    }
    Variant Flag(Call& call, bool ControlModel::*field) {
        Position();
        if (call.is_put()) {
            c_.get()->*field = call.ValueBool();
            return {};
        }
        return Variant(c_.get()->*field);
    }
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Caption(Call& call) { return Text(call, &ControlModel::caption); }
    Variant Tag(Call& call) { return Text(call, &ControlModel::tag); }
    Variant OnAction(Call& call) { return Text(call, &ControlModel::on_action); }
    Variant Parameter(Call& call) { return Text(call, &ControlModel::parameter); }
    Variant Enabled(Call& call) { return Flag(call, &ControlModel::enabled); }
    Variant Visible(Call& call) { return Flag(call, &ControlModel::visible); }
    Variant BeginGroup(Call& call) { return Flag(call, &ControlModel::begin_group); }
    Variant BuiltIn(Call&) { return Variant(c_->built_in); }
    Variant Id(Call&) { return Variant(c_->id); }
    Variant Type(Call&) { return Variant(c_->type); }
    Variant Index(Call&) { return Variant(Position()); }
    Variant Delete(Call&) {
        const long index = Position();
        auto& list = owner_.controls();
        list.erase(list.begin() + (index - 1));
        return {};
    }
    Variant Reset(Call&) {
        Position();
        if (c_->built_in) ResetProperties(*c_);
        ++c_->resets;
        return {};
    }
    Variant Execute(Call&) { return {}; }
    void RequirePopup() const {
        if (c_->type != 10) RaiseExcelError(L"Object doesn't support this property or method", static_cast<HRESULT>(0x800A01B6));
    }
    Variant CommandBar(Call&) {
        RequirePopup();
        return ObjectVariant(PopupBarObject(app_, ControlList{owner_.bar, c_}));
    }
    Variant Controls(Call& call) {
        RequirePopup();
        auto controls = ControlsObject(app_, {owner_.bar, c_});
        if (call.has(0)) return InnerGet(controls.get(), 0, {call.at(0)});
        return ObjectVariant(controls);
    }

    AppPtr app_;
    ControlList owner_;
    ControlPtr c_;
};

// A popup's own bar: a CommandBar whose controls are the popup's.
class PopupBar final : public Automation<PopupBar> {
public:
    PopupBar(AppPtr app, ControlList list) : Automation(L"CommandBar"), app_(std::move(app)), list_(std::move(list)) {}
    static std::span<const Member<PopupBar>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Name(Call&) { return TextVariant(list_.popup ? list_.popup->caption : list_.bar->name); }
    Variant Controls(Call& call) {
        auto controls = ControlsObject(app_, list_);
        if (call.has(0)) return InnerGet(controls.get(), 0, {call.at(0)});
        return ObjectVariant(controls);
    }
    Variant FindControl(Call& call) { return ObjectVariant(FindIn(app_, list_, call, call.Bool(4, false))); }
    Variant Reset(Call&) {
        // A built-in bar loses its custom controls and gets its built-in ones back.
        if (list_.popup) {
            if (list_.popup->built_in) {
                ResetBuiltInItems(*list_.popup);
            } else {
                for (const ControlPtr& c : list_.popup->controls) {
                    if (c->built_in) ResetToDefault(*c);
                }
            }
        } else {
            ++list_.bar->resets;
            std::erase_if(list_.bar->controls, [](const ControlPtr& c) { return !c->built_in; });
            for (const ControlPtr& c : list_.bar->controls) ResetToDefault(*c);
        }
        return {};
    }
    Variant Visible(Call& call) {
        if (list_.popup) return Variant(list_.popup->visible);
        if (call.is_put()) {
            list_.bar->visible = call.ValueBool();
            return {};
        }
        return Variant(list_.bar->visible);
    }

    AppPtr app_;
    ControlList list_;
};

std::span<const Member<PopupBar>> PopupBar::Members() {
    using B = PopupBar;
    static const Member<B> members[] = {
        {L"Application", 0x94, kGet, 0, &B::Application},
        {L"Name", 0x1011, kGet, 0, &B::Name},
        {L"Controls", 0x1001, kGet, 1, &B::Controls},
        {L"FindControl", 0x1002, kMethod, 5, &B::FindControl},
        {L"Reset", 0x1008, kMethod, 0, &B::Reset},
        {L"Visible", 0x100b, kProperty, 0, &B::Visible},
    };
    return members;
}

std::span<const Member<Control>> Control::Members() {
    using C = Control;
    static const Member<C> members[] = {
        {L"Application", 0x94, kGet, 0, &C::Application},
        {L"Caption", 0x1004, kProperty, 0, &C::Caption},
        {L"Tag", 0x1005, kProperty, 0, &C::Tag},
        {L"OnAction", 0x1006, kProperty, 0, &C::OnAction},
        {L"Parameter", 0x1013, kProperty, 0, &C::Parameter},
        {L"Delete", 0x1007, kMethod, 1, &C::Delete},
        {L"Reset", 0x1008, kMethod, 0, &C::Reset},
        {L"BeginGroup", 0x1009, kProperty, 0, &C::BeginGroup},
        {L"Enabled", 0x100a, kProperty, 0, &C::Enabled},
        {L"Visible", 0x100b, kProperty, 0, &C::Visible},
        {L"Id", 0x100c, kGet, 0, &C::Id},
        {L"Index", 0x100d, kGet, 0, &C::Index},
        {L"Type", 0x100e, kGet, 0, &C::Type},
        {L"CommandBar", 0x100f, kGet, 0, &C::CommandBar},
        {L"BuiltIn", 0x1010, kGet, 0, &C::BuiltIn},
        {L"Execute", 0x1012, kMethod, 0, &C::Execute},
        {L"Controls", 0x1001, kGet, 1, &C::Controls},
    };
    return members;
}

class Controls final : public Automation<Controls> {
public:
    Controls(AppPtr app, ControlList list)
        : Automation(L"CommandBarControls"), app_(std::move(app)), list_(std::move(list)) {}
    static std::span<const Member<Controls>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Count(Call&) { return Variant(static_cast<long>(list_.controls().size())); }
    Variant Item(Call& call) {
        auto& list = list_.controls();
        const VARIANT& index = call.at(0);
        if (index.vt == VT_BSTR) {
            const std::wstring caption = call.Text(0);
            for (const ControlPtr& c : list) {
                if (SameName(c->caption, caption)) return ObjectVariant(ControlObject(app_, list_, c));
            }
            RaiseExcelError(L"Invalid procedure call or argument", static_cast<HRESULT>(0x800A0005));
        }
        const long i = call.Long(0);
        if (i < 1 || i > static_cast<long>(list.size())) {
            RaiseExcelError(L"Invalid procedure call or argument", static_cast<HRESULT>(0x800A0005));
        }
        return ObjectVariant(ControlObject(app_, list_, list[static_cast<std::size_t>(i - 1)]));
    }
    // Add(Type, Id, Parameter, Before, Temporary)
    Variant Add(Call& call) {
        const long type = call.Long(0, 1);
        if (type != 1 && type != 10) RaiseExcelError(L"Method 'Add' of object 'CommandBarControls' failed", E_FAIL);
        auto control = std::make_shared<ControlModel>();
        control->type = type;
        if (call.has(1)) {
            control->id = call.Long(1);
            control->built_in = control->id != 1;
        }
        control->parameter = call.Text(2, L"");
        control->temporary = call.Bool(4, false);
        auto& list = list_.controls();
        std::size_t at = list.size();
        if (call.has(3)) {
            const long before = call.Long(3);
            if (before < 1 || before > static_cast<long>(list.size()) + 1) {
                RaiseExcelError(L"Method 'Add' of object 'CommandBarControls' failed", E_FAIL);
            }
            at = static_cast<std::size_t>(before - 1);
        }
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), control);
        return ObjectVariant(ControlObject(app_, list_, control));
    }

    AppPtr app_;
    ControlList list_;
};

std::span<const Member<Controls>> Controls::Members() {
    using C = Controls;
    static const Member<C> members[] = {
        {L"Application", 0x94, kGet, 0, &C::Application},
        {L"Count", 0x76, kGet, 0, &C::Count},
        {L"Item", 0, kGet, 1, &C::Item},
        {L"Add", 0x1003, kMethod, 5, &C::Add},
    };
    return members;
}

class Bars final : public Automation<Bars> {
public:
    explicit Bars(AppPtr app) : Automation(L"CommandBars"), app_(std::move(app)) {}
    static std::span<const Member<Bars>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(app_)); }
    Variant Count(Call&) { return Variant(static_cast<long>(app_->command_bars.size())); }
    Variant Item(Call& call) {
        const VARIANT& index = call.at(0);
        if (index.vt == VT_BSTR) {
            if (auto bar = app_->CommandBar(call.Text(0))) return ObjectVariant(CommandBarObject(app_, bar));
            RaiseExcelError(L"Invalid procedure call or argument", static_cast<HRESULT>(0x800A0005));
        }
        const long i = call.Long(0);
        if (i < 1 || i > static_cast<long>(app_->command_bars.size())) {
            RaiseExcelError(L"Invalid procedure call or argument", static_cast<HRESULT>(0x800A0005));
        }
        return ObjectVariant(CommandBarObject(app_, app_->command_bars[static_cast<std::size_t>(i - 1)]));
    }
    Variant FindControl(Call& call) {
        for (const BarPtr& bar : app_->command_bars) {
            if (auto found = FindIn(app_, {bar, nullptr}, call, call.Bool(4, false))) return ObjectVariant(found);
        }
        return ObjectVariant(nullptr);
    }

    AppPtr app_;
};

std::span<const Member<Bars>> Bars::Members() {
    using B = Bars;
    static const Member<B> members[] = {
        {L"Application", 0x94, kGet, 0, &B::Application},
        {L"Count", 0x76, kGet, 0, &B::Count},
        {L"Item", 0, kGet, 1, &B::Item},
        {L"FindControl", 0x1002, kMethod, 5, &B::FindControl},
    };
    return members;
}

ComPtr<IDispatch> PopupBarObject(const AppPtr& app, const ControlList& list) {
    return platform::MakeComObject<PopupBar, IDispatch>(app, list);
}

ComPtr<IDispatch> ControlObject(const AppPtr& app, const ControlList& owner, const ControlPtr& control) {
    return platform::MakeComObject<Control, IDispatch>(app, owner, control);
}

ComPtr<IDispatch> ControlsObject(const AppPtr& app, const ControlList& owner) {
    return platform::MakeComObject<Controls, IDispatch>(app, owner);
}

}  // namespace

ComPtr<IDispatch> CommandBarsObject(const AppPtr& app) { return platform::MakeComObject<Bars, IDispatch>(app); }

ComPtr<IDispatch> CommandBarObject(const AppPtr& app, const std::shared_ptr<CommandBarModel>& bar) {
    return platform::MakeComObject<PopupBar, IDispatch>(app, ControlList{bar, nullptr});
}

}  // namespace excel_standin
