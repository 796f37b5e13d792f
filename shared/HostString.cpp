#include "HostString.h"

#include <cstring>
#include <new>

XL_host_string XL__host_copy(std::string_view text) {
    XL_host_string copy(static_cast<char*>(g_hostAlloc(text.size() + 1)));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy.get(), text.data(), text.size());
    copy.get()[text.size()] = '\0';
    return copy;
}
