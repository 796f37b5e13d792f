// The host's allocator pair: every string or buffer handed to the host comes from it.
#pragma once
#include <cstddef>

using XL_host_alloc_t = void* (*)(std::size_t size);
using XL_host_free_t = void (*)(void* block);

extern XL_host_alloc_t g_hostAlloc;
extern XL_host_free_t g_hostFree;

// Interface 0, slot 0.
void XL_set_memory_callbacks(XL_host_alloc_t alloc, XL_host_free_t free);

// A copy of text in host memory. NULL text is copied as an empty string; a
// failed allocation gives NULL.
char* XL__copy_string(const char* text);
