// What the tests of the range, worksheet and workbook entries share: the log
// tag of each module, the calls that turn a host area into an Excel range,
// and the one report of a caught COM error.
#pragma once
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "hostapi/host_records.h"
#include "support/open_session.h"

namespace sheet_tests {

#ifdef SHEETLNK_LEGACY
inline constexpr char kRangeTag[] = "SPRDRange";
inline constexpr char kWorksheetTag[] = "SPRDWksht";
inline constexpr char kWorkbookTag[] = "SPRDWkbk";
#else
inline constexpr char kRangeTag[] = ".\\\\SPRDRange";
inline constexpr char kWorksheetTag[] = ".\\\\SPRDWksht";
inline constexpr char kWorkbookTag[] = ".\\\\SPRDWkbk";
#endif

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Excel's letters of a 1-based column (1 A, 27 AA).
inline std::string Letters(int column) {
    std::string letters;
    for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), char('A' + (column - 1) % 26));
    return letters;
}

// The calls of the column letters of a 0-based column, asked of Excel.
inline std::vector<std::wstring> LetterCalls(int column) {
    return {
        L"Workbook.ActiveSheet get()",
        L"Workbook.Worksheets get()",
        L"Worksheets.Item get(VT_I4 1)",
        L"Worksheet.Columns get()",
        L"Range.Item get(VT_I4 " + std::to_wstring(column + 1) + L")",
        L"Range.Address get(VT_BOOL false, VT_BOOL false, VT_I4 1)",
        L"Worksheet.Activate call()",
    };
}

// The calls that make the Excel range of an area on the active sheet.
inline std::vector<std::wstring> AreaRangeCalls(const SPRD_area_t& area) {
    std::vector<std::wstring> calls = LetterCalls(area.col1);
    for (const std::wstring& call : LetterCalls(area.col2)) calls.push_back(call);
    const bool whole_columns = area.row1 == 1 && area.row2 == 0x7FFF;
    const std::string address = whole_columns ? Letters(area.col1 + 1) + ":" + Letters(area.col2 + 1)
                                              : Letters(area.col1 + 1) + std::to_string(area.row1) + ":" +
                                                    Letters(area.col2 + 1) + std::to_string(area.row2);
    calls.push_back(L"Workbook.Application get()");
    calls.push_back(L"Application.Range get(VT_BSTR \"" + Wide(address) + L"\")");
    return calls;
}

// The calls that read a range's extent into an area record.
inline std::vector<std::wstring> RangeToAreaCalls() {
    return {L"Range.Row get()", L"Range.Column get()", L"Range.Rows get()", L"Range.Count get()",
            L"Range.Columns get()", L"Range.Count get()"};
}

inline std::vector<std::wstring> Joined(std::initializer_list<std::vector<std::wstring>> parts) {
    std::vector<std::wstring> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline SPRD_area_t Area(int row1, int row2, int col1, int col2) {
    return {static_cast<std::uint16_t>(row1), static_cast<std::uint16_t>(row2), static_cast<std::uint16_t>(col1),
            static_cast<std::uint16_t>(col2), 0x1E};
}

inline bool SameArea(const SPRD_area_t& a, const SPRD_area_t& b) {
    return a.row1 == b.row1 && a.row2 == b.row2 && a.col1 == b.col1 && a.col2 == b.col2 && a.flags == b.flags;
}

// One box (unless the error is one of the two only logged) and one log line
// with the module's tag.
inline void ExpectOneReport(const std::vector<testing_host::MessageBoxSeen>& boxes, const std::string& log,
                            const std::wstring& box_text, const char* hresult, const char* tag) {
    if (box_text.empty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, L"Excel automation error");
        EXPECT_EQ(boxes[0].text, box_text);
    }
    EXPECT_TRUE(std::regex_match(log, std::regex(std::string("SHEETLNK: caught com error ") + hresult + " at " + tag +
                                                 ":[0-9]+\n")))
        << log;
}

}  // namespace sheet_tests
