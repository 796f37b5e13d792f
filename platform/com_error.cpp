/*
 * Builds ComError with a fixed what() text giving the HRESULT in eight hex digits, and raises one
 * without description.
 */
#include "com_error.h"

#include <cstdio>

namespace platform {

ComError::ComError(HRESULT hr, std::wstring description) noexcept
    : hr_(hr), description_(std::move(description)), what_{} {
    std::snprintf(what_, sizeof what_, "COM error %08lx", static_cast<unsigned long>(hr));
}

void ThrowComError(HRESULT hr) { throw ComError(hr); }

}  // namespace platform
