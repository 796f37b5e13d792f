// The fault sweep over the content entries: worksheets (interface 5), ranges
// (6), the formula, comment and format entries of the cells (7) on an open
// session, and the conversion entries (8), which start an Excel of their own
// and need no session. One test per interface, one row per entry (see
// fault_sweep.h).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>

#include "fault_sweep.h"
#include "sweep_outs.h"
#include "hostapi/host_records.h"
#include "platform/bstr.h"
#include "standin/host/host_state.h"
#include "support/open_session.h"
#include "support/session_world.h"

using excel_standin::CellValue;
using sweep::Fails;
using sweep::Handed;
using sweep::Ints;
using sweep::kUntouchedInt;
using sweep::kUntouchedText;
using sweep::Text;
using sweep::Result;
using sweep::Row;
using sweep::Silent;
using Otherwise = std::map<std::wstring, sweep::Expect>;

namespace {


std::string CellRef(const SPRD_cellref_t& found) { return Ints({found.row, found.col, found.flags}); }
std::string Area(const SPRD_area_t& area) { return Ints({area.row1, area.row2, area.col1, area.col2, area.flags}); }

SPRD_area_t AreaOf(int row1, int row2, int col1, int col2) {
    return {static_cast<std::uint16_t>(row1), static_cast<std::uint16_t>(row2), static_cast<std::uint16_t>(col1),
            static_cast<std::uint16_t>(col2), 0x1E};
}

// The fixture of the content sweeps: three worksheets; on the first a number,
// a text with a comment, a formula, an array formula and a selection of two
// areas; B2 active. Every run starts from it again.
class ContentSweep : public testing_host::OpenSession {
protected:
    void SetUp() override {
        OpenSession::SetUp();
        ASSERT_GE(Book().sheets.size(), 3u);
        // A 12.8 by 10.24 inch screen of 1280 by 1024 pixels, for the pixel sizes.
        hoststub::State().screen = {};
        hoststub::State().screen.width_in = 12.8;
        hoststub::State().screen.height_in = 10.24;
        hoststub::State().screen.width_px = 1280;
        hoststub::State().screen.height_px = 1024;
        kept_ = testing_host::Held::Now();
        Reset();
    }
    void Reset() {
        for (std::size_t i = 0; i < Book().sheets.size(); ++i) {
            auto& sheet = *Book().sheets[i];
            sheet.name = L"Sheet" + std::to_wstring(i + 1);
            sheet.cells.clear();
            sheet.column_widths.clear();
            sheet.row_heights.clear();
            sheet.protect_contents = sheet.protect_drawing_objects = sheet.protect_scenarios = false;
            sheet.protection_mode = false;
            sheet.password.clear();
            sheet.active_cell = {2, 2, 2, 2};
            sheet.selection = {{2, 2, 2, 2}};
        }
        Book().active_sheet = Book().sheets.front();
        auto& first = Sheet(1);
        first.Set(2, 2, CellValue::Number(2.5));
        first.Set(3, 2, CellValue::Text(L"abc"));
        first.At(3, 2).comment = L"note";
        first.SetFormula(4, 2, L"=B2*2");
        first.At(4, 2).value = CellValue::Number(5);
        // An array formula over E10:F11, anchored at E10.
        for (long row = 10; row <= 11; ++row) {
            for (long col = 5; col <= 6; ++col) {
                auto& cell = first.At(row, col);
                cell.formula = L"=B2+1";
                cell.value = CellValue::Number(3.5);
                cell.array = excel_standin::Rect{10, 5, 11, 6};
            }
        }
        first.selection = {{1, 1, 2, 2}, {4, 4, 4, 4}};
        Sheet(2).Set(1, 1, CellValue::Number(1));
    }
    // Sweeps the rows, each run from the fixture (a row with a prepare of its
    // own resets first too).
    void Run(std::vector<Row> rows) {
        for (Row& row : rows) {
            row.prepare = [this, own = row.prepare] {
                Reset();
                if (own) own();
            };
        }
        sweep::FaultSweep::RunTable(Log(), kept_, rows);
    }
    XLContext* ctx() const { return ctx_; }
    template <class F>
    F At(int itf, int slot) const {
        return Entry<F>(itf, slot);
    }
    // Keeps an expected text for as long as the sweep runs.
    const char* Keep(std::string text) { return kept_texts_.emplace_back(std::move(text)).c_str(); }

    testing_host::Held kept_;
    std::deque<std::string> kept_texts_;
};

TEST_F(ContentSweep, WorksheetEntries) {
    using Clear = int (*)(XLContext*);
    using DeleteLines = int (*)(XLContext*, int, int);
    using SetName = int (*)(XLContext*, int, const char*);
    using AskName = int (*)(XLContext*, int, char**);
    using Activate = int (*)(XLContext*, int);
    using AskActive = int (*)(XLContext*);
    using SetDefaults = void (*)(XLContext*, XL_sheet_defaults_t*, int);
    using FindInSheet = int (*)(XLContext*, const char*, int, int, SPRD_cellref_t*);
    using SetSize = void (*)(XLContext*, int, int, int, XL_size_option);
    using AskSize = void (*)(XLContext*, int, int*);
    using CopyRange = int (*)(XLContext*, SPRD_area_t, int, int);

    const auto defaults = [this](int mask, std::uint8_t protect) {
        XL_sheet_defaults_t record{};
        record.column_width = 20.0;
        record.row_height = 30.0;
        record.borders = 1;
        record.protect = protect;
        record.preset_1 = record.preset_2 = record.preset_4 = record.preset_5 = record.preset_6 = kUntouchedInt;
        record.preset_3 = record.preset_7 = 7;
        At<SetDefaults>(5, 7)(ctx(), &record, mask);
        char sizes[64];
        std::snprintf(sizes, sizeof sizes, "%g %g ", record.column_width, record.row_height);
        return Result(0, sizes + Ints({record.borders, record.protect, record.preset_1, record.preset_2,
                                       record.preset_3, record.preset_4, record.preset_5, record.preset_6,
                                       record.preset_7}));
    };
    const auto size = [this](int slot, int index) {
        int out = kUntouchedInt;
        At<AskSize>(5, slot)(ctx(), index, &out);
        return Result(0, std::to_string(out));
    };
    const auto set_size = [this](int slot, int first, int last, int option) {
        At<SetSize>(5, slot)(ctx(), first, last, 12, option);
        return Result(0);
    };
    // Find giving Nothing: the text is not there, which is no failure.
    const Otherwise not_found{{L"Range.Find=Nothing", Silent(0, "0 0 3")}};
    // Protection put last: the record's two sizes and borders are set by then.
    const char* set_sizes_kept = "8.43 12.75 1 2 -7 -7 7 -7 -7 -7 7";

    Run({
        {"XL_clear_sheet"_row, [&] { return Result(At<Clear>(5, 0)(ctx())); }, sweep::Gives(1), Fails(0)},
        {"XL_delete_columns"_row, [&] { return Result(At<DeleteLines>(5, 1)(ctx(), 2, 3)); }, sweep::Gives(1), Fails(0)},
        {"XL_delete_rows"_row, [&] { return Result(At<DeleteLines>(5, 2)(ctx(), 3, 4)); }, sweep::Gives(1), Fails(0)},
        {"XL_set_sheet_name"_row, [&] { return Result(At<SetName>(5, 3)(ctx(), 2, "Data")); }, sweep::Gives(1), Fails(0)},
        {"XL_ask_sheet_name"_row,
         [&] {
             char* name = kUntouchedText;
             const int code = At<AskName>(5, 4)(ctx(), 2, &name);
             return Result(code, Text(name), Handed(name));
         }, sweep::Gives(1, "\"Sheet2\""),
         Fails(0), "untouched"},
        {"XL_activate_sheet"_row, [&] { return Result(At<Activate>(5, 5)(ctx(), 2)); }, sweep::Gives(1), Fails(0)},
        {"XL_ask_active_sheet"_row, [&] { return Result(At<AskActive>(5, 6)(ctx())); }, sweep::Gives(1), Fails(0)},
        // Every bit set: nothing is written into the record before the presets.
        {"XL_set_sheet_defaults (all put)"_row, [&] { return defaults(0x27, 1); }, sweep::Gives(0, "20 30 1 1 1 2 1 2 2 2 0"), Fails(0),
         "20 30 1 1 -7 -7 7 -7 -7 -7 7"},
        // Sizes left to the defaults, borders and protection put.
        {"XL_set_sheet_defaults (sizes written)"_row, [&] { return defaults(0x24, 2); }, sweep::Gives(0, "8.43 12.75 1 2 1 2 1 2 2 2 0"), Fails(0),
         "20 30 1 2 -7 -7 7 -7 -7 -7 7",
         Otherwise{{L"Range.Borders", Fails(0, set_sizes_kept)},
                   {L"Borders.LineStyle", Fails(0, set_sizes_kept)},
                   {L"Worksheet.Protect", Fails(0, set_sizes_kept)}}},
        {"XL_find_in_sheet"_row,
         [&] {
             SPRD_cellref_t found{7, 7, 7};
             const int code = At<FindInSheet>(5, 8)(ctx(), "abc", 0, 0, &found);
             return Result(code, CellRef(found));
         }, sweep::Gives(1, "3 2 3"),
         Fails(0), "7 7 7", not_found},
        {"XL_set_width (characters)"_row, [&] { return set_size(9, 1, 2, 0); }, sweep::Gives(0), Fails(0)},
        {"XL_set_width (auto-fit)"_row, [&] { return set_size(9, 1, 2, 2); }, sweep::Gives(0), Fails(0)},
        {"XL_set_width (pixels)"_row, [&] { return set_size(9, 1, 2, 6); }, sweep::Gives(0), Fails(0)},
        {"XL_ask_width"_row, [&] { return size(10, 1); }, sweep::Gives(0, "8"), Fails(0), "-7"},
        {"XL_ask_width_pixels"_row, [&] { return size(11, 1); }, sweep::Gives(0, "67"), Fails(0), "-7"},
        {"XL_set_height (units)"_row, [&] { return set_size(12, 2, 3, 0); }, sweep::Gives(0), Fails(0)},
        {"XL_set_height (auto-fit)"_row, [&] { return set_size(12, 2, 3, 2); }, sweep::Gives(0), Fails(0)},
        {"XL_set_height (pixels)"_row, [&] { return set_size(12, 2, 3, 6); }, sweep::Gives(0), Fails(0)},
        {"XL_ask_height"_row, [&] { return size(13, 2); }, sweep::Gives(0, "1"), Fails(0), "-7"},
        {"XL_ask_height_pixels"_row, [&] { return size(14, 2); }, sweep::Gives(0, "18"), Fails(0), "-7"},
        {"XL_copy_range"_row, [&] { return Result(At<CopyRange>(5, 15)(ctx(), AreaOf(2, 3, 1, 1), 5, 2)); }, sweep::Gives(1), Fails(0)},
    });
}

TEST_F(ContentSweep, RangeEntries) {
    using Extent = int (*)(XLContext*, int*, int*, int*, int*);
    using Extent3d = int (*)();
    using AskSelection = int (*)(XLContext*, int*, SPRD_area_t**);
    using AskSelection3d = int (*)(XLContext*, SPRD_area3d_t*);
    using FindInRange = int (*)(XLContext*, const char*, int, int, SPRD_area_t, SPRD_cellref_t*);
    using ClearRange = int (*)(XLContext*, SPRD_area_t);
    using ClearRange3d = int (*)(XLContext*, SPRD_area3d_t);
    using SetFontStyle = void (*)(XLContext*, int, SPRD_area_t);
    using SetNumberFormat = void (*)(XLContext*, int, int, SPRD_area_t);
    using AskNumberFormat = int (*)(XLContext*, SPRD_area_t, char**);

    const SPRD_area_t block = AreaOf(2, 4, 1, 2);
    const Otherwise not_found{{L"Range.Find=Nothing", Silent(0, "0 0 3")}};

    Run({
        {"XL_extent"_row,
         [&] {
             int row1 = kUntouchedInt, col1 = kUntouchedInt, row2 = kUntouchedInt, col2 = kUntouchedInt;
             const int code = At<Extent>(6, 0)(ctx(), &row1, &col1, &row2, &col2);
             return Result(code, Ints({row1, col1, row2, col2}));
         }, sweep::Gives(1, "2 1 11 5"),
         Fails(0), "-7 -7 -7 -7"},
        {"XL_extent_3d"_row, [&] { return Result(At<Extent3d>(6, 1)()); }, sweep::Gives(0), Fails(0), "", {}, {}, {}, false},
        // A failure gives the host no list at all: count 0 and NULL.
        {"XL_ask_selection"_row,
         [&] {
             int count = kUntouchedInt;
             SPRD_area_t* areas = reinterpret_cast<SPRD_area_t*>(kUntouchedText);
             const int code = At<AskSelection>(6, 2)(ctx(), &count, &areas);
             std::string outs = std::to_string(count);
             if (!areas) {
                 outs += " null";
             } else if (areas == reinterpret_cast<SPRD_area_t*>(kUntouchedText)) {
                 outs += " untouched";
             } else {
                 for (int i = 0; i < count; ++i) outs += " {" + Area(areas[i]) + "}";
             }
             return Result(code, outs, Handed(areas));
         }, sweep::Gives(1, "2 {1 2 0 1 30} {4 4 3 3 30}"),
         Fails(0, "0 null")},
        {"XL_ask_selection_3d"_row,
         [&] {
             SPRD_area3d_t out{kUntouchedInt, kUntouchedInt, 7, 7, 7, 7, 7};
             const int code = At<AskSelection3d>(6, 3)(ctx(), &out);
             return Result(code, Ints({out.row1, out.row2, out.col1, out.col2, out.sheet1, out.sheet2, out.flags}));
         }, sweep::Gives(1, "2 3 1 2 1 1 30"),
         Fails(0), "-7 -7 7 7 7 7 7",
         {},
         [&] { Sheet(1).selection = {{2, 2, 3, 3}}; }},
        {"XL_find_in_range"_row,
         [&] {
             SPRD_cellref_t found{7, 7, 7};
             const int code = At<FindInRange>(6, 4)(ctx(), "ABC", 1, 0, block, &found);
             return Result(code, CellRef(found));
         }, sweep::Gives(1, "3 2 3"),
         Fails(0), "7 7 7", not_found},
        {"XL_clear_range"_row, [&] { return Result(At<ClearRange>(6, 5)(ctx(), block)); }, sweep::Gives(1), Fails(0)},
        {"XL_clear_range_3d"_row,
         [&] { return Result(At<ClearRange3d>(6, 6)(ctx(), SPRD_area3d_t{1, 2, 0, 1, 2, 2, 0x1E})); }, sweep::Gives(1), Fails(0)},
        {"XL_set_range_font_style"_row, [&] { At<SetFontStyle>(6, 7)(ctx(), 4, block); return Result(0); }, sweep::Gives(0), Fails(0)},
        {"XL_set_range_number_format"_row,
         [&] { At<SetNumberFormat>(6, 8)(ctx(), 'f', 2, block); return Result(0); }, sweep::Gives(0), Fails(0)},
        {"XL_ask_range_number_format"_row,
         [&] {
             char* text = kUntouchedText;
             const int code = At<AskNumberFormat>(6, 9)(ctx(), block, &text);
             return Result(code, Text(text), Handed(text));
         }, sweep::Gives(1, "\"General\""),
         Fails(0), "untouched"},
    });
}

// The cell entries of formulas, comments and formats; the value entries of
// the interface have their own table (sweep_session_entries_test.cpp).
TEST_F(ContentSweep, CellFormulaCommentAndFormatEntries) {
    using AskDefaults = void (*)(XLContext*, XL_default_cell_format_t*);
    using SetFormat = void (*)(XLContext*, SPRD_area_t, XL_cell_format_t*, int);
    using SetFormula = int (*)(XLContext*, int, int, const char*);
    using AskFormula = XL_cell_type (*)(XLContext*, int, int, char**);
    using SetComment = int (*)(XLContext*, int, int, int, int, const char*);
    using DeleteComment = int (*)(XLContext*, int, int, int);
    using AskComment = XL_cell_type (*)(XLContext*, int, int, int, int, char**);
    using StoreImage = int (*)(int, int);

    const auto ask_defaults = [this] {
        XL_default_cell_format_t record;
        for (auto& element : record.element) element = kUntouchedInt;
        At<AskDefaults>(7, 0)(ctx(), &record);
        std::string outs;
        for (int element : record.element) outs += (outs.empty() ? "" : " ") + std::to_string(element);
        return Result(0, outs);
    };
    // The record's fields in the order the entry stores them when it reads
    // them back: number format and digits, font, size, style, the two
    // colours, the alignments, locked, wrap, underline, strikethrough,
    // orientation, pattern colour and pattern, the border colours, the border
    // styles.
    const auto read_order = [](const XL_cell_format_t& f) {
        return std::array<int, 23>{f.number_format, f.font, f.size, f.style, f.text_color, f.fill_color, f.h_align,
                                   f.v_align, f.locked, f.wrap, f.underline, f.strikethrough, f.orientation,
                                   f.pattern_color, f.pattern, f.border_top_color, f.border_left_color,
                                   f.border_right_color, f.border_bottom_color, f.border_top_style,
                                   f.border_left_style, f.border_right_style, f.border_bottom_style};
    };
    const auto format_outs = [read_order](const XL_cell_format_t& record) {
        std::string outs;
        for (int field : read_order(record)) outs += (outs.empty() ? "" : " ") + std::to_string(field);
        return outs + " " + Ints({record.digits, record.reserved24, record.reserved25});
    };
    XL_cell_format_t untouched;
    {
        std::array<std::int32_t, 26> fields;
        fields.fill(kUntouchedInt);
        std::memcpy(&untouched, fields.data(), sizeof untouched);
    }
    // A value for every attribute the host can put.
    XL_cell_format_t put_all = untouched;
    put_all.font = 6;
    put_all.size = 5;
    put_all.style = 4;
    put_all.text_color = 2;
    put_all.fill_color = 3;
    put_all.h_align = 5;
    put_all.locked = put_all.wrap = put_all.underline = put_all.strikethrough = 2;
    put_all.number_format = 5;
    put_all.digits = 2;
    put_all.orientation = 4;
    put_all.pattern_color = 5;
    put_all.pattern = 3;
    put_all.border_top_color = 9, put_all.border_top_style = 3;
    put_all.border_left_color = 12, put_all.border_left_style = 1;
    put_all.border_right_color = 15, put_all.border_right_style = 4;
    put_all.border_bottom_color = 1, put_all.border_bottom_style = 0;
    put_all.v_align = 2;
    const auto set_format = [this, format_outs](XL_cell_format_t record, int mask) {
        At<SetFormat>(7, 1)(ctx(), AreaOf(2, 3, 1, 2), &record, mask);
        return Result(0, format_outs(record));
    };
    // The read-back reads Locked only on a protected sheet.
    const auto protect_first = [this] { Sheet(1).protect_contents = true; };
    // What the read-back row gives, and what it gives when it stops after
    // the first `fields` fields of the read order.
    Reset();
    protect_first();
    const std::string read_back = set_format(untouched, 0).outs;
    const auto stored = [this, &read_back](int fields) {
        std::string outs;
        std::size_t at = 0;
        for (int i = 0; i < 23; ++i) {
            const std::size_t end = read_back.find(' ', at);
            outs += (i ? " " : "") + (i < fields ? read_back.substr(at, end - at) : std::to_string(kUntouchedInt));
            at = end + 1;
        }
        // digits is stored with the number format.
        const std::string digits = read_back.substr(at, read_back.find(' ', at) - at);
        return Keep(outs + " " + (fields > 0 ? digits : std::to_string(kUntouchedInt)) + " -7 -7");
    };
    // Everything read back, the font as 0: a font name that cannot be read.
    const char* without_font = [&] {
        const std::size_t font = read_back.find(' ') + 1;
        return Keep(read_back.substr(0, font) + "0" + read_back.substr(read_back.find(' ', font)));
    }();
    const auto ask_formula = [this](int row, int col) {
        char* text = kUntouchedText;
        const auto code = At<AskFormula>(7, 9)(ctx(), row, col, &text);
        return Result(code, Text(text), Handed(text));
    };
    const auto set_comment = [this](int row, int col) {
        return Result(At<SetComment>(7, 15)(ctx(), kUntouchedInt, row, col - 1, kUntouchedInt, "new note"));
    };

    Run({
        // Elements 0 and 1 are written once the sheet is there, element 3
        // with the font (Arial is the host's font 3).
        {"XL_ask_default_cell_format"_row, ask_defaults, sweep::Gives(0, "3 2 3 1 2 1 1 1 1 0 1 0 1 1 3 1 1 0 1 1 1 1 1 1 1 1"), Fails(0),
         "-7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7",
         Otherwise{{L"Worksheet.Application",
                    Fails(0, "3 2 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7")},
                   {L"Application.StandardFont",
                    Fails(0, "3 2 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7")},
                   {L"Application.StandardFontSize",
                    Fails(0, "3 2 3 1 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7 -7")}}},
        // Every bit set: the record is only read. A refused number format is
        // reported by the step, and the later steps still run.
        {"XL_set_cell_format (all put)"_row, [&] { return set_format(put_all, 0x7dff); }, sweep::Gives(0, "5 6 5 4 2 3 5 2 2 2 2 2 4 5 3 9 12 15 1 3 1 4 0 2 -7 -7"), Fails(0),
         Keep(format_outs(put_all))},
        // Every bit clear: each field read back is stored at once; a failure
        // keeps the fields stored before it. The font name is read in a
        // catch of its own: a name that cannot be read is font 0, silently.
        {"XL_set_cell_format (read back)"_row, [&] { return set_format(untouched, 0); }, sweep::Gives(0, "3 3 2 1 0 0 4 2 2 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 -7 -7"), Fails(0), stored(0),
         Otherwise{{L"Range.Font#1", Silent(0, without_font)},
                   {L"Font.Name", Silent(0, without_font)},
                   {L"Font.Size", Fails(0, stored(2))},
                   {L"Font.Bold", Fails(0, stored(3))},
                   {L"Font.Italic", Fails(0, stored(3))},
                   {L"Font.ColorIndex", Fails(0, stored(4))},
                   {L"Range.Interior", Fails(0, stored(5))},
                   {L"Interior.ColorIndex#1", Fails(0, stored(5))},
                   {L"Range.HorizontalAlignment", Fails(0, stored(6))},
                   {L"Range.VerticalAlignment", Fails(0, stored(7))},
                   {L"Worksheet.ProtectContents", Fails(0, stored(8))},
                   {L"Range.Locked", Fails(0, stored(8))},
                   {L"Range.WrapText", Fails(0, stored(9))},
                   {L"Font.Underline", Fails(0, stored(10))},
                   {L"Font.Strikethrough", Fails(0, stored(11))},
                   {L"Range.Orientation", Fails(0, stored(12))},
                   {L"Interior.ColorIndex#2", Fails(0, stored(13))},
                   {L"Interior.Pattern", Fails(0, stored(14))},
                   {L"Range.Borders", Fails(0, stored(15))},
                   {L"Borders.Item#1", Fails(0, stored(15))},
                   {L"Border.ColorIndex#1", Fails(0, stored(15))},
                   {L"Borders.Item#2", Fails(0, stored(16))},
                   {L"Border.ColorIndex#2", Fails(0, stored(16))},
                   {L"Borders.Item#3", Fails(0, stored(17))},
                   {L"Border.ColorIndex#3", Fails(0, stored(17))},
                   {L"Borders.Item#4", Fails(0, stored(18))},
                   {L"Border.ColorIndex#4", Fails(0, stored(18))},
                   {L"Border.LineStyle#1", Fails(0, stored(19))},
                   {L"Border.LineStyle#2", Fails(0, stored(20))},
                   {L"Border.LineStyle#3", Fails(0, stored(21))},
                   {L"Border.LineStyle#4", Fails(0, stored(22))}},
         protect_first},
        {"XL_set_cell_formula"_row, [&] { return Result(At<SetFormula>(7, 3)(ctx(), 5, 1, "=@SUM(B2:B3)")); }, sweep::Gives(1),
         Fails(0)},
        // The array-member form: the anchor's formula over the block from the
        // anchor, its array and the cell (E10:G11); every failure is reported.
        {"XL_set_cell_formula (array member)"_row,
         [&] { return Result(At<SetFormula>(7, 3)(ctx(), 11, 6, "3.5\\E10")); }, sweep::Gives(1), Fails(0)},
        {"XL_ask_cell_formula (array member)"_row, [&] { return ask_formula(11, 5); }, sweep::Gives(4, "\"3.5\\E10\""), Fails(3), "untouched"},
        {"XL_ask_cell_formula (number)"_row, [&] { return ask_formula(2, 1); }, sweep::Gives(4, "\"=2.5\""), Fails(3), "untouched"},
        {"XL_ask_cell_formula (text)"_row, [&] { return ask_formula(3, 1); }, sweep::Gives(5, "\"abc\""), Fails(3), "untouched"},
        // No comment yet: one is added.
        // (Comment gives Nothing here anyway; the comment AddComment gives
        // back is not used.)
        {"XL_set_cell_comment (added)"_row, [&] { return set_comment(2, 2); }, sweep::Gives(1), Fails(0), "",
         Otherwise{{L"Range.Comment=Nothing", Silent(1)}, {L"Range.AddComment=Nothing", Silent(1)}}},
        // A comment there: its text is replaced. Where Excel says there is
        // none, the comment is added, and Excel refuses a second one (an
        // error it only logs).
        {"XL_set_cell_comment (replaced)"_row, [&] { return set_comment(3, 2); }, sweep::Gives(1), Fails(0), "",
         Otherwise{{L"Range.Comment=Nothing", sweep::AtMostOnce(0)}}},
        {"XL_delete_cell_comment"_row, [&] { return Result(At<DeleteComment>(7, 16)(ctx(), kUntouchedInt, 3, 1)); }, sweep::Gives(1),
         Fails(0)},
        // A cell that Excel says has no comment gives 3 and no text, unreported.
        {"XL_ask_cell_comment"_row,
         [&] {
             char* text = kUntouchedText;
             const auto code = At<AskComment>(7, 17)(ctx(), kUntouchedInt, 3, 1, kUntouchedInt, &text);
             return Result(code, Text(text), Handed(text));
         }, sweep::Gives(2, "\"note\""),
         Fails(3), "untouched", Otherwise{{L"Range.Comment=Nothing", Silent(3)}}},
        {"XL_store_image"_row, [&] { return Result(At<StoreImage>(7, 18)(1, 2)); }, sweep::Gives(0), Fails(0), "", {}, {}, {}, false},
    });
}

// Interface 8: each call starts a private Excel, which must be quit and
// hold nothing of ours afterwards, whichever of its calls fails.
class ConversionSweep : public testing::Test {
protected:
    void SetUp() override {
        world_ = std::make_unique<testing_host::SessionWorld>();
        xs_ = world_->PartPath("drawing.xs");
        std::ofstream(xs_, std::ios::binary) << "XS\r\n1\t1\t42\r\n2\t3\tlabel\r\n";
        xls_ = world_->PartPath("drawing.xls");
        ASSERT_EQ(At<ConvertXs>(0)(xs_.c_str(), xls_.c_str(), 0), 1);
        kept_ = testing_host::Held::Now();
    }
    void TearDown() override {
        world_.reset();
        EXPECT_TRUE(testing_host::HoldsNothing());
    }
    using ConvertXs = int (*)(const char*, const char*, int);
    using ConvertExcel = int (*)(const char*, const char*, unsigned char);
    template <class F>
    F At(int slot) const {
        return world_->dll.Entry<F>(8, slot);
    }
    // The instance the run started was quit (unless quitting was what
    // failed), with the settings the entry changes put back (the calculation
    // settings of the storage save, and the alerts where the entry puts them
    // back), unless Excel refused that very put, and the add-in let go of
    // our worksheet-function object.
    void ExpectExcelLetGo(std::size_t instances_before, bool alerts_back) {
        const auto& instances = world_->excel.PrivateInstances();
        if (instances.size() == instances_before) return;  // none was started
        const excel_standin::LoggedCall* failed = nullptr;
        for (const auto& call : world_->excel.Log().Calls()) {
            if (FAILED(call.result) && !failed) failed = &call;
        }
        SCOPED_TRACE(failed ? "after " + platform::WideToAnsi(failed->ToString()) : "after a run without a failed call");
        const auto refused = [&](const wchar_t* member) {
            return failed && failed->member == member &&
                   (failed->kind == excel_standin::CallKind::Put || failed->kind == excel_standin::CallKind::Method);
        };
        const excel_standin::ApplicationModel& excel = *instances.back();
        if (!refused(L"Quit")) {
            EXPECT_TRUE(excel.quit) << "the private Excel is left running";
        }
        if (!refused(L"CalculateBeforeSave")) {
            EXPECT_TRUE(excel.calculate_before_save);
        }
        if (!refused(L"Calculation")) {
            EXPECT_EQ(excel.calculation, excel_standin::xlAutomatic);
        }
        if (alerts_back && !refused(L"DisplayAlerts")) {
            EXPECT_TRUE(excel.display_alerts);
        }
        EXPECT_EQ(world_->excel.Addin().function_interface.get(), nullptr);
    }

    std::unique_ptr<testing_host::SessionWorld> world_;
    std::string xs_, xls_;
    testing_host::Held kept_;
};

TEST_F(ConversionSweep, ConversionEntries) {
    std::size_t instances = 0;
    const auto count_instances = [&] { instances = world_->excel.PrivateInstances().size(); };
    const auto let_go = [&] { ExpectExcelLetGo(instances, true); };
    // Opening a workbook file leaves the alerts off for the Quit.
    const auto let_go_alerts_off = [&] { ExpectExcelLetGo(instances, false); };
    const std::string out_xls = world_->PartPath("out.xls");
    const std::string out_storage = world_->PartPath("out.prt");
    // Excel not started: no Excel, and nothing to report.
    const Otherwise not_started{{L"IClassFactory.CreateInstance", Silent(0)}};

    sweep::FaultSweep::RunTable(world_->excel.Log(), kept_, {
        {"XL_convert_xs_file (Excel file)"_row,
         [&] { return Result(At<ConvertXs>(0)(xs_.c_str(), out_xls.c_str(), 0)); }, sweep::Gives(1), Fails(0), "", not_started,
         count_instances, let_go},
        {"XL_convert_xs_file (part storage)"_row,
         [&] { return Result(At<ConvertXs>(0)(xs_.c_str(), out_storage.c_str(), 1)); }, sweep::Gives(1), Fails(0), "", not_started,
         count_instances, let_go},
        {"XL_convert_excel_file"_row,
         [&] { return Result(At<ConvertExcel>(1)(out_storage.c_str(), xls_.c_str(), 1)); }, sweep::Gives(1), Fails(0), "",
         not_started, count_instances, let_go_alerts_off},
    });
}

}  // namespace
