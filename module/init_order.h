// The order in which the DLL's static objects come to life (lower first) and,
// reversed, die. The host's tables are registered from these constructors, so
// all nine are registered before DllMain runs.
#pragma once

#ifdef SHEETLNK_LEGACY
#define SHEETLNK_PRIORITY_MODULE 220  // the legacy module object comes after the tables
#else
#define SHEETLNK_PRIORITY_MODULE 200
#endif
#define SHEETLNK_PRIORITY_INTERFACE_7 201
#define SHEETLNK_PRIORITY_INTERFACE_8 202
#define SHEETLNK_PRIORITY_MENU_POOL 203
#define SHEETLNK_PRIORITY_INTERFACE_0 204
#define SHEETLNK_PRIORITY_INTERFACE_1 205
#define SHEETLNK_PRIORITY_INTERFACE_3 206
#define SHEETLNK_PRIORITY_INTERFACE_2 207
#define SHEETLNK_PRIORITY_INTERFACE_6 208
#define SHEETLNK_PRIORITY_INTERFACE_4 209
#define SHEETLNK_PRIORITY_INTERFACE_5 210

#define SHEETLNK_INIT_PRIORITY(n) __attribute__((init_priority(n)))
