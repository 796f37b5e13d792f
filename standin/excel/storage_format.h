// The stand-in's own persistent form of a workbook: one stream, "Workbook
// Model", in a storage. IPersistStorage writes it into the container's
// storage; SaveAs and SaveCopyAs write a compound file holding it, which
// Workbooks.Open reads back.
//
// Stream layout (little-endian): the magic "SLWB", a u32 version (1), then the
// workbook: strings are a u32 count of UTF-16 units and the units; booleans a
// u8; numbers f64; integers i32. Sheets, cells and names are each a u32 count
// followed by the records, in the order of the model's fields.
#pragma once
#include "platform/win.h"

#include <string>

#include "excel_model.h"

namespace excel_standin {

inline constexpr wchar_t kWorkbookStreamName[] = L"Workbook Model";

HRESULT WriteWorkbook(IStorage* storage, const WorkbookModel& book);
// Replaces the content of *book (sheets, names, links, protection) with what
// the storage holds; its name, path and window stay.
HRESULT ReadWorkbook(IStorage* storage, WorkbookModel* book);

bool WriteWorkbookFile(const std::wstring& path, const WorkbookModel& book);
bool ReadWorkbookFile(const std::wstring& path, WorkbookModel* book);

}  // namespace excel_standin
