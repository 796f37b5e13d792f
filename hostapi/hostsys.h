// The host's system-services library (libhostsys).
#pragma once
#include "host_export.h"
#include "host_types.h"

#ifdef HOSTLIB_BUILDING_SYS
#define HOSTSYS_API HOST_DLLEXPORT
#else
#define HOSTSYS_API HOST_DLLIMPORT
#endif

HOST_LINKAGE HOSTSYS_API void* SM_alloc(unsigned int size);
HOST_LINKAGE HOSTSYS_API void SM_free(void* block);
HOST_LINKAGE HOSTSYS_API int ERROR_lprintf(const char* format, ...);
HOST_LINKAGE HOSTSYS_API const char* ENV_translate_variable(const char* name);

#ifdef SHEETLNK_LEGACY
#include <csetjmp>

// The legacy error-handler protocol: a handler installed for a saved context
// returns a host error into that context instead of raising an exception.
using ERROR_handler_t = void (*)(std::jmp_buf* context, int code);
HOST_LINKAGE HOSTSYS_API int ERROR_set_handler(ERROR_handler_t handler, std::jmp_buf* context);
HOST_LINKAGE HOSTSYS_API void ERROR_cancel_handler(int installation);
HOST_LINKAGE HOSTSYS_API void ERROR__default_handler(std::jmp_buf* context, int code);
#else
#include <exception>
#include <ostream>

namespace TMZ {

// The host's system log stream.
extern HOSTSYS_API std::ostream syslog;

namespace Error {

// The host's exception class. The DLL uses the first two operations it
// declares beyond std::exception: locating the error, then reporting it.
class HOSTSYS_API Exception : public std::exception {
public:
    virtual void Locate(const char* file, int line, int depth) const;
    virtual void Report(int flags) const;
};

// A severe-error scope of the host.
class HOSTSYS_API Severe {
public:
    Severe();
    ~Severe();
    Severe(const Severe&) = delete;
    Severe& operator=(const Severe&) = delete;
    static const Exception& Convert(const std::exception& caught);
};

}  // namespace Error
}  // namespace TMZ
#endif
