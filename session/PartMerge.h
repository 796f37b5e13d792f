// Reading another part's spreadsheet into a secondary context of its own,
// which never reaches the host.
#pragma once
#include "XLContext.h"

// Opens the part's "Sheet" into the context (so that nothing is ever written
// back to the part's file), loads and runs its workbook and opens its window.
// 1; a failure raises ComError.
int XL__open_storage_in_context(const char* part_path, XLContext* ctx);
// Closes the context's OLE object without saving and releases what the
// context holds. 1; E_POINTER when the context holds no workbook.
int XL__close_context_object(XLContext* ctx);
// Turns every formula of the context's workbook into text (the formula
// without its "="), formatted as text. Catches nothing.
void XL__formulas_to_text(XLContext* ctx);
