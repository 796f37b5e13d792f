// The host's graphics library (libhostgfx).
#pragma once
#include "host_export.h"
#include "host_types.h"

#ifdef HOSTLIB_BUILDING_GFX
#define HOSTGFX_API HOST_DLLEXPORT
#else
#define HOSTGFX_API HOST_DLLIMPORT
#endif

// Fills *dimensions for one screen; the record's layout is fixed by the static_asserts in
// host_types.h.
HOST_LINKAGE HOSTGFX_API void WINDOW_SYS_ask_screen_dimensions(int screen, WINDOW_SYS_screen_dimensions_s* dimensions);
