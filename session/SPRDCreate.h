// Entries of host interface 0 (module SPRDCreate).
#pragma once
#include "hostapi/host_records.h"
#include "hostapi/host_types.h"
#include "session/XLContext.h"

int XL_start_application(XS_application_id_t app, const char* part_file, bool create_new);
int XL_quit(XLContext* ctx);
void XL_close_session(XLContext* ctx);
void XL_set_shutdown_callback(XLContext* ctx, XL_shutdown_callback_t callback);
int XL_is_open(XLContext* ctx);
void XL_shutdown(XLContext* ctx);
void XL_create_stub7();
int XL_import_workbook(XLContext* ctx, const char* path);
int XL_save_to_part(XLContext* ctx);
int XL_merge_workbook(XLContext* ctx, int unused, const char* path, int row_offset, int col_offset);
int XL_export(XLContext* ctx, int format_code, const char* path);
int XL_merge_part_spreadsheet(XLContext* ctx, const char* part_path, int row_offset, int col_offset);
int XL_merge_part_spreadsheet_as_text(XLContext* ctx, const char* part_path, int row_offset, int col_offset);
bool XL_is_session_open(XLContext* ctx);

// These end the session and delete it: their own hold releases what the
// shutdown left and reports a refusal of Excel's to quit.
template <>
inline constexpr bool XL__entry_holds_its_session<&XL_close_session> = true;
template <>
inline constexpr bool XL__entry_holds_its_session<&XL_shutdown> = true;
