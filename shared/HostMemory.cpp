#include "HostMemory.h"

#include <cstring>

XL_host_alloc_t g_hostAlloc = nullptr;
XL_host_free_t g_hostFree = nullptr;

void XL_set_memory_callbacks(XL_host_alloc_t alloc, XL_host_free_t free) {
    g_hostAlloc = alloc;
    g_hostFree = free;
}

char* XL__copy_string(const char* text) {
    if (!text) text = "";
    const std::size_t n = std::strlen(text);
    auto* block = static_cast<char*>(g_hostAlloc(n + 1));
    if (!block) return nullptr;
    std::memcpy(block, text, n + 1);
    return block;
}
