// Files the workbook-file tests make and read: workbook files in the
// stand-in Excel's format, part files holding a workbook, and raw bytes.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "standin/excel/excel_standin.h"
#include "standin/excel/storage_format.h"

namespace files_test {

using excel_standin::CellValue;
using excel_standin::WorkbookModel;

// A workbook with worksheets of the names given.
inline std::shared_ptr<WorkbookModel> Workbook(std::initializer_list<const wchar_t*> sheets) {
    auto book = std::make_shared<WorkbookModel>();
    for (const wchar_t* name : sheets) book->AddWorksheet(name);
    book->active_sheet = book->sheets.front();
    return book;
}

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

inline bool WriteWorkbookFile(const std::string& path, const WorkbookModel& book) {
    return excel_standin::WriteWorkbookFile(Wide(path), book);
}

// A part file as the session saves one: the workbook embedded in "Sheet".
inline bool WritePartFile(const std::string& path, const WorkbookModel& book, bool with_sheet = true) {
    platform::ComPtr<IStorage> root;
    if (FAILED(StgCreateDocfile(Wide(path).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                root.put())))
        return false;
    if (!with_sheet) return SUCCEEDED(root->Commit(STGC_DEFAULT));
    platform::ComPtr<IStorage> sheet;
    if (FAILED(root->CreateStorage(L"Sheet", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, sheet.put())))
        return false;
    if (FAILED(WriteClassStg(sheet.get(), excel_standin::kClsidWorksheet))) return false;
    if (FAILED(excel_standin::WriteWorkbook(sheet.get(), book))) return false;
    return SUCCEEDED(sheet->Commit(STGC_DEFAULT)) && SUCCEEDED(root->Commit(STGC_DEFAULT));
}

// The workbook a part file holds; null when it holds none.
inline std::shared_ptr<WorkbookModel> ReadPartFile(const std::string& path) {
    platform::ComPtr<IStorage> root, sheet;
    if (FAILED(StgOpenStorage(Wide(path).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, root.put())))
        return nullptr;
    if (FAILED(root->OpenStorage(L"Sheet", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, sheet.put())))
        return nullptr;
    auto book = std::make_shared<WorkbookModel>();
    if (FAILED(excel_standin::ReadWorkbook(sheet.get(), book.get()))) return nullptr;
    return book;
}

inline std::string ReadBytes(const std::string& path) {
    std::string bytes;
    FILE* file = _wfopen(Wide(path).c_str(), L"rb");
    if (!file) return "<missing>";
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* file = _wfopen(Wide(path).c_str(), L"wb");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

inline bool Exists(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Files named qvx*.tmp in the user's temporary folder.
inline int TemporaryWorkbookFiles() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    int count = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((std::wstring(folder) + L"qvx*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do ++count;
    while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

// Files named qvx*.tmp in a folder.
inline int TemporaryFilesIn(const std::wstring& folder) {
    int count = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\qvx*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do ++count;
    while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}
// The same for a folder named in the ANSI code page.
inline int TemporaryFilesIn(const std::string& folder) { return TemporaryFilesIn(platform::AnsiToWide(folder.c_str())); }

}  // namespace files_test
