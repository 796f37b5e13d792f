// The stand-in Excel's record of every call made into it, and the failures a
// test asks it to produce.
#pragma once
#include "platform/win.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "platform/variant.h"

namespace excel_standin {

// How a member was invoked. Get covers DISPATCH_PROPERTYGET with or without
// DISPATCH_METHOD (what late-bound property reads send); Method is
// DISPATCH_METHOD alone. Lookup is GetIDsOfNames; Ole is a call through one of
// the OLE interfaces of the embedded workbook (IOleObject, IPersistStorage, ...).
enum class CallKind { Lookup, Get, Put, Method, Ole };

const wchar_t* CallKindName(CallKind kind) noexcept;

struct LoggedArg {
    VARTYPE type = VT_EMPTY;
    std::wstring text;  // the value as text: 1.5, "abc", true, null, missing
    std::wstring ToString() const;  // "VT_R8 1.5", "missing"
};

struct LoggedCall {
    std::wstring object;  // the object's kind: Application, Range, IOleObject, ...
    std::wstring member;  // the member's own spelling, or the name asked for
    CallKind kind = CallKind::Get;
    WORD flags = 0;       // the Invoke flags as sent
    DISPID dispid = DISPID_UNKNOWN;
    std::vector<LoggedArg> args;  // in their natural (declaration) order
    HRESULT result = S_OK;
    VARTYPE result_type = VT_EMPTY;  // the type of the value a get or call gave back
    // "Range.Value put(VT_R8 1.5)", "Application.Run call(VT_BSTR \"X\", missing)"
    std::wstring ToString() const;
};

// Text of one VARIANT for the log (by-reference values are followed).
LoggedArg DescribeArg(const VARIANT& value);

class CallLog {
public:
    void Clear() noexcept { calls_.clear(); }
    const std::vector<LoggedCall>& Calls() const noexcept { return calls_; }
    // The calls as text, without the name lookups unless asked for.
    std::vector<std::wstring> Lines(bool with_lookups = false) const;
    // Number of logged calls (lookups excluded) of a member, optionally of one
    // object kind; names compare without regard to case.
    std::size_t Count(std::wstring_view member, std::wstring_view object = {}) const;
    // The logged calls of a member (lookups excluded).
    std::vector<LoggedCall> Of(std::wstring_view member, std::wstring_view object = {}) const;

    // Recording, for the stand-in's objects. Returns the index of the entry.
    std::size_t Record(LoggedCall call);
    void SetResult(std::size_t index, HRESULT result) noexcept;
    void SetResultType(std::size_t index, VARTYPE type) noexcept;

    // Failure injection: the nth call (1-based, counted from now) of the
    // member, on any object or on the object kind given, fails with hr, and
    // so do the `times` - 1 calls after it (times < 0: every call from the
    // nth on). With as_exception (Excel's way) the failure comes back as
    // DISP_E_EXCEPTION with EXCEPINFO holding hr and the description; without
    // it, Invoke (or the OLE method) returns hr itself: how a transport failure
    // comes back (RPC_E_DISCONNECTED, RPC_S_SERVER_UNAVAILABLE as an HRESULT).
    void FailCall(std::wstring member, int nth, HRESULT hr, std::wstring description = {},
                  std::wstring object = {}, bool as_exception = true, int times = 1);
    // The nth call of the member (a get that returns an object) gives
    // Nothing: S_OK with a null VT_DISPATCH, as Excel's properties do where
    // there is no object.
    void ReturnNothing(std::wstring member, int nth, std::wstring object = {});
    // The nth name lookup (GetIDsOfNames, 1-based, counted from now) of the
    // member, on any object or on the object kind given, fails with hr: an
    // unknown name (DISP_E_UNKNOWNNAME) or a transport failure.
    void FailLookup(std::wstring member, int nth, HRESULT hr, std::wstring object = {});
    void ClearFailures() noexcept {
        failures_.clear();
        answers_.clear();
    }

    // Runs action once, when the next call of the member is recorded, before
    // the member runs: something the user or Excel does meanwhile.
    void OnNextCall(std::wstring member, std::function<void()> action);

    struct Failure {
        HRESULT hr = S_OK;
        std::wstring description;
        bool as_exception = true;
        bool nothing = false;  // answer Nothing instead of failing
    };
    // Counts a call (or, with lookup, a name lookup) of (object, member)
    // against the failures; true when it must fail, with the failure in *out.
    bool TakeFailure(std::wstring_view object, std::wstring_view member, Failure* out, bool lookup = false);

    // Answer injection: the nth call (1-based, counted from now) of the
    // member, on any object or on the object kind given, runs as usual but
    // answers `value` in place of its own result: for example a null BSTR,
    // which is how a string without characters may come back from Excel.
    void AnswerCall(std::wstring member, int nth, const VARIANT& value, std::wstring object = {});
    // Counts a call of (object, member) against the answers; true when this
    // call's result must be replaced, with the replacement in *out.
    bool TakeAnswer(std::wstring_view object, std::wstring_view member, platform::Variant* out);

    // While quiet (the stand-in calling its own objects), nothing is logged
    // and no failure is counted.
    bool quiet() const noexcept { return quiet_ > 0; }
    class QuietScope {
    public:
        explicit QuietScope(CallLog& log) noexcept : log_(log) { ++log_.quiet_; }
        ~QuietScope() { --log_.quiet_; }
        QuietScope(const QuietScope&) = delete;
        QuietScope& operator=(const QuietScope&) = delete;

    private:
        CallLog& log_;
    };

private:
    int quiet_ = 0;
    struct Injected {
        std::wstring object;
        std::wstring member;
        int nth = 1;
        int times = 1;
        int seen = 0;
        bool lookup = false;
        Failure failure;
    };
    struct Answer {
        std::wstring object;
        std::wstring member;
        int nth = 1;
        int seen = 0;
        platform::Variant value;
    };
    std::vector<LoggedCall> calls_;
    std::vector<Injected> failures_;
    std::vector<Answer> answers_;
    std::vector<std::pair<std::wstring, std::function<void()>>> pending_actions_;
};

// Compares two names the way GetIDsOfNames does here: without regard to case.
bool SameName(std::wstring_view a, std::wstring_view b) noexcept;

}  // namespace excel_standin
