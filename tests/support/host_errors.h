// Host errors as the host raises them. The current build's host throws its
// exceptions; the legacy build's host returns an error into the innermost
// handler installed through ERROR_set_handler (raised here with
// HOSTSTUB_raise_error), which jumps past every frame in between.
#pragma once
#include <functional>

#include "hostapi/hostsys.h"
#include "standin/host/host_state.h"

namespace testing_host {

#ifdef SHEETLNK_LEGACY
// Runs call as the host calls the DLL, with the host's own handler installed
// around it; true when a host error raised beneath came back to that handler
// (past every frame of the DLL in between).
[[gnu::noinline]] inline bool HostErrorReachedTheHost(const std::function<void()>& call) {
    std::jmp_buf context;
    volatile int installation = 0;
    if (setjmp(context) != 0) {
        ERROR_cancel_handler(installation);
        return true;
    }
    installation = ERROR_set_handler(ERROR__default_handler, &context);
    call();
    ERROR_cancel_handler(installation);
    return false;
}
#else
inline bool HostErrorReachedTheHost(const std::function<void()>& call) {
    call();
    return false;
}
#endif

}  // namespace testing_host
