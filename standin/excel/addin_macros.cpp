#include "addin_macros.h"

#include <cwchar>

#include "dispatch_object.h"
#include "objects.h"
#include "standin_world.h"
#include "workbook_files.h"

namespace excel_standin {
namespace {

constexpr wchar_t kMenuMacroPrefix[] = L"QVMenuCallback";

[[noreturn]] void MacroNotFound(const std::wstring& name) {
    RaiseExcelError(L"The macro '" + name + L"' cannot be found.");
}

// The object argument of a hand-over macro: null for a null or absent one.
platform::ComPtr<IDispatch> HandedObject(const std::vector<VARIANT>& args) {
    if (args.empty()) return nullptr;
    const VARIANT& v = Deref(args[0]);
    switch (v.vt) {
        case VT_DISPATCH: return platform::ComPtr<IDispatch>(v.pdispVal);
        case VT_UNKNOWN: {
            platform::ComPtr<IDispatch> object;
            if (v.punkVal) v.punkVal->QueryInterface(IID_IDispatch, object.put_void());
            return object;
        }
        case VT_EMPTY:
        case VT_NULL:
        case VT_ERROR: return nullptr;
        default: RaiseExcelError(L"Type mismatch", static_cast<HRESULT>(0x800A000D));
    }
}

// What the add-in does for a menu macro: ButtonClicked(n) on the event sink,
// looked up by name.
platform::Variant FireMenuCallback(long number) {
    IDispatch* sink = World().addin.event_sink.get();
    if (!sink) RaiseExcelError(L"Object variable or With block variable not set", static_cast<HRESULT>(0x800A005B));
    platform::ComPtr<IDispatch> keep(sink);
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"ButtonClicked")};
    HRESULT hr = sink->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) RaiseExcelError(L"Object doesn't support this property or method", static_cast<HRESULT>(0x800A01B6));
    VARIANT arg;
    arg.vt = VT_I4;
    arg.lVal = number;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    platform::Variant result;
    EXCEPINFO excep{};
    UINT arg_err = 0;
    hr = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &excep, &arg_err);
    const std::wstring description = excep.bstrDescription ? excep.bstrDescription : L"";
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    if (FAILED(hr)) RaiseExcelError(description.empty() ? L"Automation error" : description, hr == DISP_E_EXCEPTION && excep.scode ? excep.scode : hr);
    return {};
}

}  // namespace

std::wstring MacroName(const std::wstring& qualified) {
    const std::size_t bang = qualified.rfind(L'!');
    return bang == std::wstring::npos ? qualified : qualified.substr(bang + 1);
}

platform::Variant RunAddinMacro(ApplicationModel& app, const std::wstring& qualified, const std::vector<VARIANT>& args) {
    AddinState& addin = World().addin;
    addin.macros_run.push_back(qualified);
    const std::wstring name = MacroName(qualified);
    if (!app.addin_macros_available) MacroNotFound(qualified);
    if (SameName(name, L"QVSetEventSink")) {
        addin.event_sink = HandedObject(args);
        ++addin.event_sink_sets;
        return {};
    }
    if (SameName(name, L"QVSetFunctionInterface")) {
        addin.function_interface = HandedObject(args);
        ++addin.function_interface_sets;
        return {};
    }
    if (SameName(name, L"IMPORT_XS")) {
        const std::wstring path = args.empty() || IsMissing(args[0]) ? std::wstring() : ToText(args[0]);
        addin.import_xs_paths.push_back(path);
        const BookPtr book = ActiveBook(app);
        if (book) {
            if (addin.import_xs) addin.import_xs(*book, path);
            else ImportXsFile(*book, path);
        }
        return {};
    }
    const std::size_t prefix = std::char_traits<wchar_t>::length(kMenuMacroPrefix);
    if (name.size() > prefix && SameName(name.substr(0, prefix), kMenuMacroPrefix)) {
        const std::wstring digits = name.substr(prefix);
        if (digits.find_first_not_of(L"0123456789") == std::wstring::npos && digits.size() <= 3) {
            const long number = std::wcstol(digits.c_str(), nullptr, 10);
            if (number >= 0 && number <= 199) return FireMenuCallback(number);
        }
    }
    MacroNotFound(qualified);
}

platform::Variant RunMacro(const AppPtr& app, const Call& call) {
    const std::wstring name = call.Text(0);
    std::vector<VARIANT> args;
    for (std::size_t i = 1; i < call.count(); ++i) {
        if (!call.has(i)) break;  // the add-in's macros take leading arguments only
        args.push_back(call.at(i));
    }
    return RunAddinMacro(*app, name, args);
}

}  // namespace excel_standin
