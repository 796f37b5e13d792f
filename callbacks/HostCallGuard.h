// Calls into the host from an Excel-side callback (a menu click, an event) so
// that a host error comes back as a result instead of unwinding into Excel.
//
// Current build: a std::exception from the host is turned into the host's
// error class: a TMZ::Error::Severe scope, the exception located with the
// caller's file tag and line, the caller's notice, then the report.
// Legacy build: the host's error-handler protocol; a host error returns
// through a saved jump context, and the caller's notice follows.
#pragma once
#include <exception>
#include <type_traits>

#include "hostapi/hostsys.h"

#ifdef SHEETLNK_LEGACY

namespace xl_detail {

// Runs call; a C++ exception it raises is kept in *raised instead of leaving.
template <class Call>
[[gnu::noinline]] void RunKeepingException(const Call& call, std::exception_ptr* raised) noexcept {
    try {
        call();
    } catch (...) {
        *raised = std::current_exception();
    }
}

// Runs call under ERROR__default_handler. Nothing with a destructor may live
// across the saved context, so this frame holds only trivial locals.
template <class Call>
[[gnu::noinline]] bool CallUnderHostHandler(const Call& call, std::exception_ptr* raised) noexcept {
    static_assert(std::is_trivially_destructible_v<Call>);
    std::jmp_buf context;
    volatile int installation = 0;
    if (setjmp(context) != 0) {
        // The handler stays installed after it has jumped; remove it so that
        // no later error jumps into this finished frame.
        ERROR_cancel_handler(installation);
        return false;
    }
    installation = ERROR_set_handler(ERROR__default_handler, &context);
    RunKeepingException(call, raised);
    ERROR_cancel_handler(installation);
    return true;
}

}  // namespace xl_detail

// Returns true when call returned normally; on a host error calls notice()
// and returns false. A C++ exception from call leaves after the handler is removed.
template <class Call, class Notice>
bool XL__call_host_guarded(const char* /*file*/, int /*line*/, const Call& call, Notice&& notice) {
    std::exception_ptr raised;
    if (xl_detail::CallUnderHostHandler(call, &raised)) {
        if (raised) std::rethrow_exception(raised);
        return true;
    }
    notice();
    return false;
}

#else

template <class Call, class Notice>
bool XL__call_host_guarded(const char* file, int line, const Call& call, Notice&& notice) {
    try {
        call();
        return true;
    } catch (const std::exception& caught) {
        TMZ::Error::Severe severe;
        const auto* host_error = dynamic_cast<const TMZ::Error::Exception*>(&caught);
        const TMZ::Error::Exception& error = host_error ? *host_error : TMZ::Error::Severe::Convert(caught);
        error.Locate(file, line, 0);
        notice();
        error.Report(0);
        return false;
    }
}

#endif
