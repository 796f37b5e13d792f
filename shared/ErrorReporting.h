// How host entries report a failure: a warning box and one line in the host's
// log, then the entry's failure value.
#pragma once
#include <utility>

#include "platform/com_error.h"

// File tag of a source module as the log lines show it.
#ifdef SHEETLNK_LEGACY
#define XL_FILE_TAG(module) #module
#else
#define XL_FILE_TAG(module) ".\\" #module
#endif

// Both reporters show their box and write their log line, and return 0.
int XL__report_com_error(const char* file, int line, const platform::ComError& error);
int XL__report_unexpected_exception(const char* file, int line);

// The catch frame of an entry: runs body; a COM error or any other exception
// is reported with the entry's file tag and line, and failure is returned.
template <class R, class Body>
R XL__run_entry(const char* file, int line, R failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const platform::ComError& error) {
        XL__report_com_error(file, line, error);
    } catch (...) {
        XL__report_unexpected_exception(file, line);
    }
    return failure;
}

template <class Body>
void XL__run_void_entry(const char* file, int line, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (const platform::ComError& error) {
        XL__report_com_error(file, line, error);
    } catch (...) {
        XL__report_unexpected_exception(file, line);
    }
}

// XL_ENTRY(tag, failure) { body returning the result };
// XL_VOID_ENTRY(tag) { body };
#define XL_ENTRY(tag, failure) XL__run_entry(tag, __LINE__, failure, [&]()
#define XL_VOID_ENTRY(tag) XL__run_void_entry(tag, __LINE__, [&]()
#define XL_END_ENTRY )
