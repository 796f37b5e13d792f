// What the tests of the range, worksheet and workbook entries share: the log
// tag of each module, the calls that turn a host area into an Excel range,
// and the one report of a caught COM error.
#pragma once
#include <gtest/gtest.h>

#include <memory>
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
// An ASCII text for a trace.
inline std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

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

// The A1 address of a block as the DLL forms it: A:B for rows 1 to 0x7FFF.
inline std::string BlockAddress(long long row1, long long row2, int col1, int col2) {
    if (row1 == 1 && row2 == 0x7FFF) return Letters(col1 + 1) + ":" + Letters(col2 + 1);
    return Letters(col1 + 1) + std::to_string(row1) + ":" + Letters(col2 + 1) + std::to_string(row2);
}

// The calls that make the Excel range of an area on the session workbook's
// active sheet.
inline std::vector<std::wstring> AreaRangeCalls(const SPRD_area_t& area) {
    std::vector<std::wstring> calls = LetterCalls(area.col1);
    for (const std::wstring& call : LetterCalls(area.col2)) calls.push_back(call);
    calls.push_back(L"Workbook.ActiveSheet get()");
    calls.push_back(L"Worksheet.Range get(VT_BSTR \"" + Wide(BlockAddress(area.row1, area.row2, area.col1, area.col2)) +
                    L"\")");
    return calls;
}

// The calls that make the Excel range of a 3-D area on its sheet of the
// session workbook.
inline std::vector<std::wstring> Area3dRangeCalls(const SPRD_area3d_t& area) {
    std::vector<std::wstring> calls = LetterCalls(area.col1);
    for (const std::wstring& call : LetterCalls(area.col2)) calls.push_back(call);
    calls.push_back(L"Workbook.Sheets get()");
    calls.push_back(L"Sheets.Item get(VT_I4 " + std::to_wstring(area.sheet1) + L")");
    calls.push_back(L"Worksheet.Range get(VT_BSTR \"" + Wide(BlockAddress(area.row1, area.row2, area.col1, area.col2)) +
                    L"\")");
    return calls;
}

// The two grids a test runs on: Excel 11.0's (65536 rows, 256 columns), and
// the large one of 12.0 and later (1048576 rows, 16384 columns). The stand-in
// takes its grid from its Version, which goes back to 11.0 at the end.
struct Grid {
    const wchar_t* version;
    long rows;
    int columns;
};
inline constexpr Grid kGrids[] = {{L"11.0", 65536, 256}, {L"12.0", 1048576, 16384}};

class UsingGrid {
public:
    explicit UsingGrid(const Grid& grid) { excel_standin::World().application->version = grid.version; }
    ~UsingGrid() { excel_standin::World().application->version = L"11.0"; }
    UsingGrid(const UsingGrid&) = delete;
    UsingGrid& operator=(const UsingGrid&) = delete;
};

// A second workbook of the same Excel, made the active one, as when the user
// works in it while a menu callback of the session runs. When it goes, it is
// closed and the session's workbook is the active one again.
class AnotherWorkbookActive {
public:
    explicit AnotherWorkbookActive(const excel_standin::WorkbookModel& session)
        : app_(*excel_standin::World().application) {
        for (const auto& book : app_.workbooks) {
            if (book.get() == &session) session_ = book;
        }
        other_ = app_.AddWorkbook(3);
    }
    ~AnotherWorkbookActive() {
        other_->closed = true;
        app_.active_workbook = session_;
    }
    AnotherWorkbookActive(const AnotherWorkbookActive&) = delete;
    AnotherWorkbookActive& operator=(const AnotherWorkbookActive&) = delete;
    excel_standin::SheetModel& Sheet(int index) const { return *other_->sheets.at(index - 1); }

private:
    excel_standin::ApplicationModel& app_;
    std::shared_ptr<excel_standin::WorkbookModel> session_, other_;
};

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

inline SPRD_area3d_t Area3d(long row1, long row2, int col1, int col2, int sheet) {
    return {static_cast<std::int32_t>(row1), static_cast<std::int32_t>(row2), static_cast<std::uint16_t>(col1),
            static_cast<std::uint16_t>(col2), static_cast<std::uint16_t>(sheet), static_cast<std::uint16_t>(sheet),
            0x1E};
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
