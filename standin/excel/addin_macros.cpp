#include "addin_macros.h"

#include <cwchar>
#include <optional>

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

// A method call on one of the client's objects, the way the add-in's VBA
// makes it: a failure comes back to the caller as Excel's error.
platform::Variant CallClient(IDispatch& object, DISPID id, const std::vector<VARIANT>& args) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    platform::Variant result;
    EXCEPINFO excep{};
    UINT arg_err = 0;
    const HRESULT hr = object.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &excep, &arg_err);
    const std::wstring description = excep.bstrDescription ? excep.bstrDescription : L"";
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    if (FAILED(hr)) RaiseExcelError(description.empty() ? L"Automation error" : description, hr == DISP_E_EXCEPTION && excep.scode ? excep.scode : hr);
    return result;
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
    CallClient(*sink, id, {arg});
    return {};
}

// The add-in's worksheet functions, which Application.Run runs as it runs
// any Function procedure and whose value it returns: each hands its
// arguments to the method of the same name of the object kept from
// "QVSetFunctionInterface". Nothing when the object has no such method.
std::optional<platform::Variant> RunWorksheetFunction(IDispatch& functions, const std::wstring& name,
                                                      const std::vector<VARIANT>& args) {
    platform::ComPtr<IDispatch> keep(&functions);
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
    if (FAILED(functions.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return std::nullopt;
    return CallClient(functions, id, args);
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
    if (addin.function_interface) {
        if (auto result = RunWorksheetFunction(*addin.function_interface.get(), name, args)) return std::move(*result);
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
