#include "call_log.h"

#include <cwchar>
#include <utility>

namespace excel_standin {
namespace {

std::wstring NumberText(double value) {
    wchar_t buffer[64];
    std::swprintf(buffer, std::size(buffer), L"%.15g", value);
    return buffer;
}

const wchar_t* TypeName(VARTYPE type) noexcept {
    switch (type & VT_TYPEMASK) {
        case VT_EMPTY: return L"VT_EMPTY";
        case VT_NULL: return L"VT_NULL";
        case VT_I2: return L"VT_I2";
        case VT_I4: return L"VT_I4";
        case VT_R4: return L"VT_R4";
        case VT_R8: return L"VT_R8";
        case VT_CY: return L"VT_CY";
        case VT_DATE: return L"VT_DATE";
        case VT_BSTR: return L"VT_BSTR";
        case VT_DISPATCH: return L"VT_DISPATCH";
        case VT_ERROR: return L"VT_ERROR";
        case VT_BOOL: return L"VT_BOOL";
        case VT_VARIANT: return L"VT_VARIANT";
        case VT_UNKNOWN: return L"VT_UNKNOWN";
        case VT_I1: return L"VT_I1";
        case VT_UI1: return L"VT_UI1";
        case VT_UI2: return L"VT_UI2";
        case VT_UI4: return L"VT_UI4";
        case VT_INT: return L"VT_INT";
        case VT_UINT: return L"VT_UINT";
        default: return L"VT_?";
    }
}

}  // namespace

bool SameName(std::wstring_view a, std::wstring_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (towlower(a[i]) != towlower(b[i])) return false;
    }
    return true;
}

const wchar_t* CallKindName(CallKind kind) noexcept {
    switch (kind) {
        case CallKind::Lookup: return L"lookup";
        case CallKind::Get: return L"get";
        case CallKind::Put: return L"put";
        case CallKind::Method: return L"call";
        case CallKind::Ole: return L"ole";
    }
    return L"?";
}

LoggedArg DescribeArg(const VARIANT& value) {
    LoggedArg arg;
    arg.type = value.vt;
    const bool by_ref = (value.vt & VT_BYREF) != 0;
    const VARTYPE base = value.vt & VT_TYPEMASK;
    if (value.vt & VT_ARRAY) {
        arg.text = L"array";
        return arg;
    }
    if (by_ref && !value.byref) {
        arg.text = L"null";
        return arg;
    }
    switch (base) {
        case VT_EMPTY: arg.text = L""; break;
        case VT_NULL: arg.text = L"null"; break;
        case VT_I2: arg.text = std::to_wstring(by_ref ? *value.piVal : value.iVal); break;
        case VT_I4: arg.text = std::to_wstring(by_ref ? *value.plVal : value.lVal); break;
        case VT_INT: arg.text = std::to_wstring(by_ref ? *value.pintVal : value.intVal); break;
        case VT_UI1: arg.text = std::to_wstring(by_ref ? *value.pbVal : value.bVal); break;
        case VT_R4: arg.text = NumberText(by_ref ? *value.pfltVal : value.fltVal); break;
        case VT_R8: arg.text = NumberText(by_ref ? *value.pdblVal : value.dblVal); break;
        case VT_DATE: arg.text = NumberText(by_ref ? *value.pdate : value.date); break;
        case VT_CY: arg.text = NumberText(static_cast<double>((by_ref ? *value.pcyVal : value.cyVal).int64) / 10000.0); break;
        case VT_BOOL: arg.text = (by_ref ? *value.pboolVal : value.boolVal) ? L"true" : L"false"; break;
        case VT_BSTR: {
            // A null BSTR is logged as null, apart from an empty text ("").
            const BSTR b = by_ref ? *value.pbstrVal : value.bstrVal;
            arg.text = b ? L"\"" + std::wstring(b, SysStringLen(b)) + L"\"" : L"null";
            break;
        }
        case VT_DISPATCH: arg.text = (by_ref ? *value.ppdispVal : value.pdispVal) ? L"object" : L"null"; break;
        case VT_UNKNOWN: arg.text = (by_ref ? *value.ppunkVal : value.punkVal) ? L"object" : L"null"; break;
        case VT_ERROR: {
            const SCODE code = by_ref ? *value.pscode : value.scode;
            if (code == DISP_E_PARAMNOTFOUND && !by_ref) {
                arg.text = L"missing";
            } else {
                wchar_t buffer[16];
                std::swprintf(buffer, std::size(buffer), L"%08lx", static_cast<unsigned long>(code));
                arg.text = buffer;
            }
            break;
        }
        case VT_VARIANT:
            if (by_ref && value.pvarVal) return DescribeArg(*value.pvarVal);
            arg.text = L"?";
            break;
        default: arg.text = L"?"; break;
    }
    return arg;
}

std::wstring LoggedArg::ToString() const {
    if (type == VT_ERROR && text == L"missing") return text;
    std::wstring result = (type & VT_BYREF) ? L"VT_BYREF|" : L"";
    result += TypeName(type);
    if (type & VT_ARRAY) result = L"VT_ARRAY|" + result;
    if ((type & VT_TYPEMASK) != VT_EMPTY) result += L" " + text;
    return result;
}

std::wstring LoggedCall::ToString() const {
    std::wstring line = object + L"." + member + L" " + CallKindName(kind) + L"(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) line += L", ";
        line += args[i].ToString();
    }
    line += L")";
    return line;
}

std::vector<std::wstring> CallLog::Lines(bool with_lookups) const {
    std::vector<std::wstring> lines;
    for (const LoggedCall& call : calls_) {
        if (call.kind == CallKind::Lookup && !with_lookups) continue;
        lines.push_back(call.ToString());
    }
    return lines;
}

std::size_t CallLog::Count(std::wstring_view member, std::wstring_view object) const { return Of(member, object).size(); }

std::vector<LoggedCall> CallLog::Of(std::wstring_view member, std::wstring_view object) const {
    std::vector<LoggedCall> found;
    for (const LoggedCall& call : calls_) {
        if (call.kind == CallKind::Lookup) continue;
        if (!SameName(call.member, member)) continue;
        if (!object.empty() && !SameName(call.object, object)) continue;
        found.push_back(call);
    }
    return found;
}

std::size_t CallLog::Record(LoggedCall call) {
    if (quiet_ > 0) return static_cast<std::size_t>(-1);
    const bool lookup = call.kind == CallKind::Lookup;
    const std::wstring member = call.member;
    calls_.push_back(std::move(call));
    const std::size_t index = calls_.size() - 1;
    for (auto it = pending_actions_.begin(); !lookup && it != pending_actions_.end(); ++it) {
        if (!SameName(it->first, member)) continue;
        const std::function<void()> action = std::move(it->second);
        pending_actions_.erase(it);
        action();
        break;
    }
    return index;
}

void CallLog::OnNextCall(std::wstring member, std::function<void()> action) {
    pending_actions_.emplace_back(std::move(member), std::move(action));
}

void CallLog::SetResult(std::size_t index, HRESULT result) noexcept {
    if (index < calls_.size()) calls_[index].result = result;
}

void CallLog::FailCall(std::wstring member, int nth, HRESULT hr, std::wstring description, std::wstring object,
                       bool as_exception, int times) {
    Injected injected;
    injected.member = std::move(member);
    injected.object = std::move(object);
    injected.nth = nth < 1 ? 1 : nth;
    injected.times = times;
    injected.failure = {hr, std::move(description), as_exception};
    failures_.push_back(std::move(injected));
}

void CallLog::ReturnNothing(std::wstring member, int nth, std::wstring object) {
    FailCall(std::move(member), nth, S_OK, {}, std::move(object));
    failures_.back().failure.nothing = true;
}

void CallLog::FailLookup(std::wstring member, int nth, HRESULT hr, std::wstring object) {
    FailCall(std::move(member), nth, hr, {}, std::move(object), false);
    failures_.back().lookup = true;
}

void CallLog::SetResultType(std::size_t index, VARTYPE type) noexcept {
    if (index < calls_.size()) calls_[index].result_type = type;
}

bool CallLog::TakeFailure(std::wstring_view object, std::wstring_view member, Failure* out, bool lookup) {
    if (quiet_ > 0) return false;
    bool fail = false;
    for (Injected& injected : failures_) {
        if (injected.lookup != lookup) continue;
        if (!SameName(injected.member, member)) continue;
        if (!injected.object.empty() && !SameName(injected.object, object)) continue;
        ++injected.seen;
        const int past = injected.seen - injected.nth;
        const bool hit = past >= 0 && (injected.times < 0 || past < injected.times);
        if (hit && !fail) {
            fail = true;
            *out = injected.failure;
        }
    }
    return fail;
}

namespace {

// A copy that keeps a null BSTR null.
platform::Variant CopyOf(const VARIANT& value) {
    platform::Variant copy;
    if (value.vt == VT_BSTR && !value.bstrVal) {
        copy.vt = VT_BSTR;
        copy.bstrVal = nullptr;
        return copy;
    }
    return platform::Variant(value);
}

}  // namespace

void CallLog::AnswerCall(std::wstring member, int nth, const VARIANT& value, std::wstring object) {
    Answer answer;
    answer.member = std::move(member);
    answer.object = std::move(object);
    answer.nth = nth < 1 ? 1 : nth;
    answer.value = CopyOf(value);
    answers_.push_back(std::move(answer));
}

bool CallLog::TakeAnswer(std::wstring_view object, std::wstring_view member, platform::Variant* out) {
    if (quiet_ > 0) return false;
    bool replace = false;
    for (Answer& answer : answers_) {
        if (!SameName(answer.member, member)) continue;
        if (!answer.object.empty() && !SameName(answer.object, object)) continue;
        if (++answer.seen == answer.nth && !replace) {
            replace = true;
            *out = CopyOf(answer.value);
        }
    }
    return replace;
}

}  // namespace excel_standin
