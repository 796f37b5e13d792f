// The part's spreadsheet storage: a compound file whose sub-storage "Sheet"
// holds the workbook as an embedded OLE object.
#pragma once
#include <string>

#include "XLContext.h"
#include "shared/FileLocations.h"
#include "shared/StorageLayout.h"
#include "platform/win.h"


// A new, empty, uniquely named file in the user's temporary folder (prefix
// "qvx"); empty when none could be made.
std::wstring XL__create_working_file();

// Interface 0, slot 9: writes the session's workbook as a new part file at the
// host's path for the session. 0 on success, 1 on any failure, in which case
// the part file is left as it was.
int XL_save_to_part(XLContext* ctx);

