// Entries of host interface 2 (module SPRDMenu).
#pragma once
#include "hostapi/host_records.h"
#include "hostapi/host_types.h"
#include "session/XLContext.h"

int XL_set_menu_label(XLContext* ctx, int menu_id, int unused, const char* label);
int XL_set_menu_state(XLContext* ctx, int menu_id, int state);
void XL_enable_menu(XLContext* ctx, int menu_index, int flag);
int XL_add_menu(XLContext* ctx, const char* label);
void XL_delete_menu(XLContext* ctx, int menu_index);
void XL_rename_menu(XLContext* ctx, int menu_index, const char* label);
int XL_attach_builtin_menu_item(XLContext* ctx, int menu_id, int item_id, int unused1, const char* label, int unused2, int unused3, XL_menu_callback_t callback, int data, int tag);
int XL_set_builtin_menu_item_state(XLContext* ctx, int menu_id, int item_id, int state);
void XL_enable_menu_item(XLContext* ctx, int menu_index, int item_index, int flag);
void XL_rename_menu_item(XLContext* ctx, int menu_index, int item_index, const char* label);
void XL_menu_stub10();
void XL_delete_menu_item(XLContext* ctx, int menu_index, int item_index);
int XL_add_menu_item(XLContext* ctx, int menu_index, const char* label, XL_menu_callback_t callback, int data, int tag, int begin_group);
int XL_menu_stub13();
void XL_menu_stub14();
