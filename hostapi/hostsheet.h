// The host's spreadsheet port library (libhostsheet; libhostcore in the legacy build).
#pragma once
#include "host_export.h"
#include "host_types.h"

#ifdef HOSTLIB_BUILDING_SHEET
#define HOSTSHEET_API HOST_DLLEXPORT
#else
#define HOSTSHEET_API HOST_DLLIMPORT
#endif

HOST_LINKAGE HOSTSHEET_API void SPRD_register_interface(XS_application_id_t app, SPRD_itf_id_t itf,
                                                        const SPRD_entry_t* table);
HOST_LINKAGE HOSTSHEET_API int SPRD_create_port(XS_application_id_t app, const char* part_file, void* context);
HOST_LINKAGE HOSTSHEET_API void SPRD_delete_port(int port);
HOST_LINKAGE HOSTSHEET_API const char* SPRD_get_filename(int port);
HOST_LINKAGE HOSTSHEET_API int SPRD_get_confirmation_response(int port);
HOST_LINKAGE HOSTSHEET_API void SPRD_set_confirmation_response(int port, int response);
HOST_LINKAGE HOSTSHEET_API void SPRD_get_exit_callbacks(int port, SPRD_confirm_callback_t* confirm,
                                                        SPRD_exit_callback_t* on_exit);
HOST_LINKAGE HOSTSHEET_API int SPRD_get_part_units();
