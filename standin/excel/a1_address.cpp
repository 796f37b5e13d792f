#include "a1_address.h"

#include <algorithm>
#include <cwctype>

namespace excel_standin {
namespace {

std::wstring_view Trim(std::wstring_view text) {
    while (!text.empty() && text.front() == L' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == L' ') text.remove_suffix(1);
    return text;
}

// One side of a range: a cell (A1), a column (A) or a row (3); $ allowed.
struct Corner {
    long row = 0;  // 0: not given (a whole column)
    long col = 0;  // 0: not given (a whole row)
};

std::optional<Corner> ParseCorner(std::wstring_view text) {
    Corner corner;
    std::size_t i = 0;
    if (i < text.size() && text[i] == L'$') ++i;
    std::size_t letters_start = i;
    while (i < text.size() && std::iswalpha(text[i])) ++i;
    if (i > letters_start) {
        if (i - letters_start > 3) return std::nullopt;
        corner.col = ColumnFromLetters(text.substr(letters_start, i - letters_start));
        if (corner.col == 0) return std::nullopt;
    }
    if (i < text.size() && text[i] == L'$') ++i;
    std::size_t digits_start = i;
    long row = 0;
    while (i < text.size() && std::iswdigit(text[i])) {
        row = row * 10 + (text[i] - L'0');
        if (row > SheetRows()) return std::nullopt;
        ++i;
    }
    if (i != text.size()) return std::nullopt;
    if (i > digits_start) {
        if (row < 1) return std::nullopt;
        corner.row = row;
    }
    if (corner.row == 0 && corner.col == 0) return std::nullopt;
    return corner;
}

std::optional<Rect> ParseArea(std::wstring_view text) {
    text = Trim(text);
    const std::size_t colon = text.find(L':');
    const auto first = ParseCorner(text.substr(0, colon));
    if (!first) return std::nullopt;
    Corner second = *first;
    if (colon != std::wstring_view::npos) {
        const auto parsed = ParseCorner(text.substr(colon + 1));
        if (!parsed) return std::nullopt;
        second = *parsed;
    }
    // Both corners are cells, or both columns, or both rows.
    if ((first->row == 0) != (second.row == 0) || (first->col == 0) != (second.col == 0)) return std::nullopt;
    if (colon == std::wstring_view::npos && (first->row == 0 || first->col == 0)) return std::nullopt;
    Rect area;
    area.row1 = first->row ? std::min(first->row, second.row) : 1;
    area.row2 = first->row ? std::max(first->row, second.row) : SheetRows();
    area.col1 = first->col ? std::min(first->col, second.col) : 1;
    area.col2 = first->col ? std::max(first->col, second.col) : SheetColumns();
    return area;
}

// The sheet part of a reference. A quoted name doubles each apostrophe it
// holds ('O''Brien' names O'Brien), as Excel writes it; a single apostrophe
// inside the quotes ends the name early, which Excel refuses.
std::optional<std::wstring> SheetName(std::wstring_view text) {
    if (text.size() < 2 || text.front() != L'\'' || text.back() != L'\'') return std::wstring(text);
    const std::wstring_view quoted = text.substr(1, text.size() - 2);
    std::wstring name;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == L'\'') {
            if (i + 1 >= quoted.size() || quoted[i + 1] != L'\'') return std::nullopt;
            ++i;
        }
        name += quoted[i];
    }
    return name;
}

}  // namespace

std::wstring ColumnLetters(long column) {
    std::wstring letters;
    while (column > 0) {
        const long digit = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<wchar_t>(L'A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

long ColumnFromLetters(std::wstring_view letters) {
    long column = 0;
    for (wchar_t c : letters) {
        if (!std::iswalpha(c)) return 0;
        column = column * 26 + (std::towupper(c) - L'A' + 1);
        if (column > SheetColumns()) return 0;
    }
    return column;
}

std::optional<Reference> ParseReference(std::wstring_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == L'=') text.remove_prefix(1);
    Reference reference;
    const std::size_t bang = text.rfind(L'!');
    if (bang != std::wstring_view::npos) {
        const auto sheet = SheetName(Trim(text.substr(0, bang)));
        if (!sheet || sheet->empty()) return std::nullopt;
        reference.sheet = *sheet;
        text = text.substr(bang + 1);
    }
    while (true) {
        const std::size_t comma = text.find(L',');
        const auto area = ParseArea(text.substr(0, comma));
        if (!area) return std::nullopt;
        reference.areas.push_back(*area);
        if (comma == std::wstring_view::npos) break;
        text = text.substr(comma + 1);
    }
    return reference;
}

std::wstring AreaAddress(const Rect& area, bool row_absolute, bool column_absolute, ReferenceStyle style) {
    const bool whole_columns = area.row1 == 1 && area.row2 == SheetRows();
    const bool whole_rows = area.col1 == 1 && area.col2 == SheetColumns();
    if (style == ReferenceStyle::R1C1) {
        auto cell = [&](long row, long col) { return L"R" + std::to_wstring(row) + L"C" + std::to_wstring(col); };
        if (whole_columns && !whole_rows) {
            std::wstring text = L"C" + std::to_wstring(area.col1);
            if (area.col2 != area.col1) text += L":C" + std::to_wstring(area.col2);
            return text;
        }
        if (whole_rows && !whole_columns) {
            std::wstring text = L"R" + std::to_wstring(area.row1);
            if (area.row2 != area.row1) text += L":R" + std::to_wstring(area.row2);
            return text;
        }
        std::wstring text = cell(area.row1, area.col1);
        if (area.row1 != area.row2 || area.col1 != area.col2) text += L":" + cell(area.row2, area.col2);
        return text;
    }
    const std::wstring col_mark = column_absolute ? L"$" : L"";
    const std::wstring row_mark = row_absolute ? L"$" : L"";
    if (whole_columns && !whole_rows) {
        return col_mark + ColumnLetters(area.col1) + L":" + col_mark + ColumnLetters(area.col2);
    }
    if (whole_rows && !whole_columns) {
        return row_mark + std::to_wstring(area.row1) + L":" + row_mark + std::to_wstring(area.row2);
    }
    auto cell = [&](long row, long col) { return col_mark + ColumnLetters(col) + row_mark + std::to_wstring(row); };
    std::wstring text = cell(area.row1, area.col1);
    if (area.row1 != area.row2 || area.col1 != area.col2) text += L":" + cell(area.row2, area.col2);
    return text;
}

// A sheet name as a reference names it: in apostrophes when it holds more
// than letters, digits and underscores, an apostrophe inside doubled.
std::wstring SheetQualifier(const std::wstring& name) {
    bool plain = !name.empty() && !std::iswdigit(name[0]);
    for (wchar_t c : name) plain = plain && (std::iswalnum(c) || c == L'_');
    if (plain) return name;
    std::wstring quoted = L"'";
    for (wchar_t c : name) {
        quoted += c;
        if (c == L'\'') quoted += L'\'';
    }
    return quoted + L"'";
}

}  // namespace excel_standin
