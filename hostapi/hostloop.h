// The host's event-loop library (libhostloop).
#pragma once
#include "host_export.h"
#include "host_types.h"

#ifdef HOSTLIB_BUILDING_LOOP
// With HOSTLIB_BUILDING_LOOP defined these declarations export the functions; otherwise they
// import them.
#define HOSTLOOP_API HOST_DLLEXPORT
#else
#define HOSTLOOP_API HOST_DLLIMPORT
#endif

// Context of the spreadsheet loop.
inline constexpr EVT_event_context_t EVT_spreadsheet_context = 7;

// Fills the record with the host's values, so it comes before the DLL sets the flag, callback and
// argument that host_types.h describes.
HOST_LINKAGE HOSTLOOP_API void EVT_loop_init_attributes(EVT_loop_attributes_s* attributes);
HOST_LINKAGE HOSTLOOP_API void EVT_loop_enter(EVT_event_context_t context, void* data, QVUI_selection_s* selection,
                                              int* result, EVT_loop_attributes_s* attributes);
HOST_LINKAGE HOSTLOOP_API EVT_event_context_t EVT_loop_ask_current_context();
HOST_LINKAGE HOSTLOOP_API void EVT_loop_set_return_value(int value);
