#include "XLMenuCallback.h"

#include "module/init_order.h"

SHEETLNK_INIT_PRIORITY(SHEETLNK_PRIORITY_MENU_POOL) XLMenuCallbackPool g_menuCallbackPool;
