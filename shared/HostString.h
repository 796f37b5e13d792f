// Texts in the host's memory, owned until they are handed to the host.
#pragma once
#include <memory>
#include <string_view>

#include "HostMemory.h"

struct XL__host_free_deleter {
    void operator()(char* block) const noexcept {
        if (block) g_hostFree(block);
    }
};
using XL_host_string = std::unique_ptr<char, XL__host_free_deleter>;

// A NUL-terminated copy of text in host memory; std::bad_alloc when the host
// cannot allocate.
XL_host_string XL__host_copy(std::string_view text);
