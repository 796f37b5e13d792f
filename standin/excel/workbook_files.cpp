#include "workbook_files.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <memory>
#include <optional>
#include <utility>

#include "a1_address.h"
#include "cell_text.h"
#include "formula_eval.h"
#include "standin_world.h"
#include "storage_format.h"

namespace excel_standin {
namespace {

using platform::Variant;

// Text output: the active sheet from A1 to the last used cell, one line per
// row (CR LF), fields as displayed, quoted when they hold the separator, a
// quote or a line break.
bool WriteText(const std::wstring& path, const WorkbookModel& book, wchar_t separator) {
    const SheetModel* sheet = book.active_sheet ? book.active_sheet.get() : (book.sheets.empty() ? nullptr : book.sheets.front().get());
    long last_row = 0, last_col = 0;
    if (sheet) {
        for (const auto& [key, cell] : sheet->cells) {
            if (cell.value.empty() && cell.formula.empty()) continue;
            last_row = std::max(last_row, key.first);
            last_col = std::max(last_col, key.second);
        }
    }
    std::wstring text;
    for (long r = 1; r <= last_row; ++r) {
        for (long c = 1; c <= last_col; ++c) {
            if (c > 1) text += separator;
            const Cell* cell = sheet->Find(r, c);
            if (!cell) continue;
            const CellValue value = cell->has_formula() ? CurrentValue(&book, *sheet, r, c) : cell->value;
            const std::wstring shown = DisplayText(value, cell->format.number_format);
            if (shown.find_first_of(std::wstring{separator, L'"', L'\r', L'\n'}) == std::wstring::npos) {
                text += shown;
                continue;
            }
            text += L'"';
            for (wchar_t ch : shown) {
                if (ch == L'"') text += L'"';
                text += ch;
            }
            text += L'"';
        }
        text += L"\r\n";
    }
    const std::string bytes = platform::WideToAnsi(text);
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The sheet a name's formula refers to, "=Sheet1!$A$1" or "='My data'!A1",
// and the rest after its "!"; nothing for any other formula.
std::optional<std::pair<std::wstring, std::wstring>> SheetOfReference(const std::wstring& refers_to) {
    if (refers_to.size() < 2 || refers_to[0] != L'=') return std::nullopt;
    std::size_t bang = std::wstring::npos;
    if (refers_to[1] == L'\'') {
        for (std::size_t i = 2; i < refers_to.size(); ++i) {
            if (refers_to[i] != L'\'') continue;
            if (i + 1 < refers_to.size() && refers_to[i + 1] == L'\'') {
                ++i;
                continue;
            }
            if (i + 1 < refers_to.size() && refers_to[i + 1] == L'!') bang = i + 1;
            break;
        }
    } else {
        bang = refers_to.find(L'!');
    }
    if (bang == std::wstring::npos) return std::nullopt;
    const auto parsed = ParseReference(std::wstring_view(refers_to).substr(1));
    if (!parsed || parsed->sheet.empty()) return std::nullopt;
    return std::make_pair(parsed->sheet, refers_to.substr(bang));
}

// Excel takes the defined names that refer to sheets moved or copied into
// another workbook along with them, naming the sheets as they are named
// there; a name the target already has stays the target's.
void CarryNames(const WorkbookModel& from, WorkbookModel& to, const std::vector<std::wstring>& names_before,
                const std::vector<SheetPtr>& placed) {
    for (const NameModel& name : from.names) {
        const auto reference = SheetOfReference(name.refers_to);
        if (!reference) continue;
        for (std::size_t i = 0; i < names_before.size(); ++i) {
            if (!SameName(names_before[i], reference->first)) continue;
            bool taken = false;
            for (const NameModel& there : to.names) taken = taken || SameName(there.name, name.name);
            if (!taken) to.names.push_back({name.name, L"=" + SheetQualifier(placed[i]->name) + reference->second,
                                            name.visible});
            break;
        }
    }
}

}  // namespace

Variant MoveSheets(const AppPtr& app, const BookPtr& book, const std::vector<SheetPtr>& sheets, Call& call,
                   bool copy) {
    const std::wstring failure = copy ? L"Copy method of Sheets class failed" : L"Move method of Sheets class failed";
    if (sheets.empty()) RaiseExcelError(failure);
    // The place: a sheet object of a workbook of this application.
    BookPtr target_book;
    SheetPtr anchor_sheet;
    bool before = true;
    if (call.has(0) || call.has(1)) {
        before = call.has(0);
        const platform::ComPtr<IDispatch> anchor = call.Object(before ? 0 : 1);
        if (!anchor) RaiseExcelError(failure);
        const Variant parent = InnerGet(anchor.get(), 0x96, {});
        for (const auto& candidate : app->workbooks) {
            if (!candidate->closed && candidate->com_object && parent.vt == VT_DISPATCH &&
                candidate->com_object == parent.pdispVal)
                target_book = candidate;
        }
        // A sheet of another Excel, or of no open workbook.
        if (!target_book) RaiseExcelError(failure);
        anchor_sheet = target_book->Sheet(ToText(InnerGet(anchor.get(), 0x6e, {})));
        if (!anchor_sheet || (!copy && std::find(sheets.begin(), sheets.end(), anchor_sheet) != sheets.end()))
            RaiseExcelError(failure);
    }
    if ((target_book && target_book->protect_structure) || (!copy && book->protect_structure)) RaiseExcelError(failure);
    // The sheets that stay must keep one visible among them.
    if (!copy && target_book != book) {
        long staying_visible = 0;
        for (const auto& sheet : book->sheets)
            staying_visible += sheet->visible && std::find(sheets.begin(), sheets.end(), sheet) == sheets.end();
        if (staying_visible == 0 && book->sheets.size() > sheets.size()) RaiseExcelError(kLastVisibleSheetError);
    }
    if (!target_book) target_book = app->AddWorkbook(0);

    std::vector<std::wstring> names_before;
    for (const auto& sheet : sheets) names_before.push_back(sheet->name);
    std::vector<SheetPtr> placed;
    for (const auto& sheet : sheets) {
        SheetPtr moving = sheet;
        if (copy) {
            moving = std::make_shared<SheetModel>(*sheet);
        } else {
            book->sheets.erase(std::find(book->sheets.begin(), book->sheets.end(), sheet));
        }
        placed.push_back(moving);
        if (target_book != book || copy) {
            // A name the target already has gets " (2)", " (3)", ...
            const std::wstring stem = moving->name;
            auto taken = [&](const std::wstring& name) {
                if (target_book->Sheet(name)) return true;
                for (const auto& other : placed)
                    if (other != moving && SameName(other->name, name)) return true;
                return false;
            };
            for (int n = 2; taken(moving->name); ++n) moving->name = stem + L" (" + std::to_wstring(n) + L")";
        }
    }
    long position = static_cast<long>(target_book->sheets.size());
    if (anchor_sheet) position = target_book->IndexOf(*anchor_sheet) - (before ? 1 : 0);
    target_book->sheets.insert(target_book->sheets.begin() + position, placed.begin(), placed.end());
    target_book->active_sheet = placed.front();
    target_book->saved = false;
    if (!copy) book->saved = false;
    if (book != target_book) {
        CarryNames(*book, *target_book, names_before, placed);
        if (book->active_sheet && book->IndexOf(*book->active_sheet) == 0) {
            book->active_sheet = nullptr;
            for (const auto& sheet : book->sheets) {
                if (sheet->visible) {
                    book->active_sheet = sheet;
                    break;
                }
            }
        }
        if (book->sheets.empty()) book->closed = true;  // a workbook cannot live without sheets
        ActivateBook(*app, target_book);
    }
    return {};
}

bool WriteInFormat(const std::wstring& path, const WorkbookModel& book, const VARIANT* file_format) {
    long format = -4143;  // xlWorkbookNormal
    if (file_format && !IsMissing(*file_format)) format = ToLong(*file_format, 1);
    switch (format) {
        case -4143:  // xlWorkbookNormal
        case 33:     // xlExcel4
        case 35:     // xlExcel4Workbook
        case 39:     // xlExcel5, xlExcel7
        case 43:     // xlExcel9795
            return WriteWorkbookFile(path, book);
        case 6:   // xlCSV
        case 22:  // xlCSVMac
        case 23:  // xlCSVWindows
        case 24:  // xlCSVMSDOS
            return WriteText(path, book, L',');
        case -4158:  // xlCurrentPlatformText
        case 19:     // xlTextMac
        case 20:     // xlTextWindows
        case 21:     // xlTextMSDOS
            return WriteText(path, book, L'\t');
        default: RaiseExcelError(L"SaveAs method of Workbook class failed");
    }
}

void ImportXsFile(WorkbookModel& book, const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) RaiseExcelError(L"File not found", static_cast<HRESULT>(0x800A0035));
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    const std::wstring text = platform::AnsiToWide(bytes.c_str());
    std::vector<std::wstring> lines;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    if (lines.empty() || lines.front() != L"XS") RaiseExcelError(L"Invalid file format", static_cast<HRESULT>(0x800A0141));
    if (book.sheets.empty()) book.AddWorksheet(L"Sheet1");
    SheetModel& sheet = *book.sheets.front();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const std::size_t tab1 = lines[i].find(L'\t');
        const std::size_t tab2 = tab1 == std::wstring::npos ? tab1 : lines[i].find(L'\t', tab1 + 1);
        if (tab2 == std::wstring::npos) RaiseExcelError(L"Invalid file format", static_cast<HRESULT>(0x800A0141));
        const long row = std::wcstol(lines[i].c_str(), nullptr, 10);
        const long col = std::wcstol(lines[i].c_str() + tab1 + 1, nullptr, 10);
        if (row < 1 || row > kSheetRows || col < 1 || col > kSheetColumns)
            RaiseExcelError(L"Invalid file format", static_cast<HRESULT>(0x800A0141));
        const std::wstring value = lines[i].substr(tab2 + 1);
        wchar_t* end = nullptr;
        const double number = std::wcstod(value.c_str(), &end);
        if (!value.empty() && value.front() == L'=') sheet.SetFormula(row, col, value);
        else if (!value.empty() && end && *end == L'\0') sheet.Set(row, col, CellValue::Number(number));
        else sheet.Set(row, col, CellValue::Text(value));
    }
    book.saved = false;
}

}  // namespace excel_standin
