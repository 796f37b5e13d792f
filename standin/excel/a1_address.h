// A1 references: column letters, address texts, and the parsing of the
// references that Range accepts.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "excel_model.h"

namespace excel_standin {

// 1 -> A, 26 -> Z, 27 -> AA.
std::wstring ColumnLetters(long column);
// A -> 1; 0 when the text holds anything but letters or names no column.
long ColumnFromLetters(std::wstring_view letters);

// A parsed reference: an optional sheet name and one or more areas.
struct Reference {
    std::wstring sheet;  // empty: no sheet named
    std::vector<Rect> areas;
};
// "A1", "$A$1:B2", "A:B", "3:4", "Sheet1!A1", "'My sheet'!A1:B2", "'O''Brien'!A1"
// (apostrophes doubled inside quotes), "A1,C3:D4".
std::optional<Reference> ParseReference(std::wstring_view text);

enum class ReferenceStyle { A1, R1C1 };
// Excel's Address of one area: $A$1, A1:B2, $A:$B, $3:$4 (whole columns and
// rows are shown as such), or R1C1 style.
std::wstring AreaAddress(const Rect& area, bool row_absolute, bool column_absolute,
                         ReferenceStyle style = ReferenceStyle::A1);

// A sheet name as a reference names it: Sheet1, 'My data', 'O''Brien'.
std::wstring SheetQualifier(const std::wstring& name);

}  // namespace excel_standin
