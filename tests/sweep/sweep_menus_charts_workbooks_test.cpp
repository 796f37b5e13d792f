// The fault sweep over interfaces 2 (menus), 3 (charts, with XL_show_graph of
// interface 1) and 4 (workbooks and defined names): one test per interface,
// one row per entry (see fault_sweep.h), in one session each. Every run
// starts from the same fixture: the menu bar, the sheets, the chart and the
// names are put back quietly before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/chart_session.h"
#include "fault_sweep.h"
#include "sweep_outs.h"
#include "hostapi/host_records.h"
#include "hostapi/host_types.h"
#include "platform/bstr.h"
#include "standin/host/host_state.h"
#include "support/open_session.h"
#include "support/recorded_menu_callbacks.h"

// Its program's files are compiled as one unit: this file's names stay in
// a namespace of their own.
namespace sweep_menus_charts_workbooks_test {

using sweep::Fails;
using sweep::kUntouchedInt;
using sweep::kUntouchedNumber;
using sweep::kUntouchedText;
using sweep::Number;
using sweep::Text;
using sweep::Result;
using sweep::Row;
using sweep::Silent;
using Otherwise = std::map<std::wstring, sweep::Expect>;
using excel_standin::ControlModel;

namespace {



// A read-back through a masked record: after a failure, the fields the entry
// had read before the failing call hold what a full read-back gives, and no
// field after it is written. The row's first run (its representative call)
// gives the full read-back.
class ReadBack {
public:
    // fields: the record's out-fields as text, in the order the entry reads them.
    std::string Check(const std::vector<std::string>& fields, const std::vector<std::string>& untouched) {
        if (!full_) {
            full_ = fields;
            return "full";
        }
        std::size_t done = 0;
        while (done < fields.size() && fields[done] != untouched[done] && fields[done] == (*full_)[done]) ++done;
        for (std::size_t i = done; i < fields.size(); ++i) {
            if (fields[i] != untouched[i])
                return "field " + std::to_string(i) + " is " + fields[i] + " after field " + std::to_string(done) +
                       " was left unread";
        }
        return done == fields.size() ? "full" : "prefix";
    }

private:
    std::optional<std::vector<std::string>> full_;
};

std::string Joined(const std::vector<std::string>& fields) {
    std::string text;
    for (const auto& field : fields) text += (text.empty() ? "" : " ") + field;
    return text;
}

class Sweep : public testing_host::OpenSession {
protected:
    void SetUp() override {
        OpenSession::SetUp();
        kept_ = testing_host::Held::Now();
    }
    void Run(const std::vector<Row>& rows) { sweep::FaultSweep::RunTable(Log(), kept_, rows); }
    XLContext* ctx() const { return ctx_; }
    template <class F>
    F At(int itf, int slot) const {
        return Entry<F>(itf, slot);
    }
    excel_standin::ApplicationModel& App() { return *excel_standin::World().application; }

    testing_host::Held kept_;
};

// ---------------------------------------------------------------------------
// Interface 2: the host's menus on the "Worksheet Menu Bar".

std::shared_ptr<ControlModel> CopyOf(const ControlModel& control) {
    auto copy = std::make_shared<ControlModel>(control);
    for (auto& item : copy->controls) item = CopyOf(*item);
    return copy;
}
std::vector<std::shared_ptr<ControlModel>> CopyOf(const std::vector<std::shared_ptr<ControlModel>>& controls) {
    std::vector<std::shared_ptr<ControlModel>> copy;
    for (const auto& control : controls) copy.push_back(CopyOf(*control));
    return copy;
}

class MenuSweep : public Sweep {
protected:
    void SetUp() override {
        Sweep::SetUp();
        bar_ = CopyOf(Bar().controls);
    }
    excel_standin::CommandBarModel& Bar() { return *World().excel.Excel().CommandBar(L"Worksheet Menu Bar"); }
    // The bar as it was when the session had started.
    void RestoreBar() { Bar().controls = CopyOf(bar_); }
    int BarCount() { return static_cast<int>(Bar().controls.size()); }

    std::vector<std::shared_ptr<ControlModel>> bar_;
};

TEST_F(MenuSweep, MenuEntries) {
    using SetMenuLabel = int (*)(XLContext*, int, int, const char*);
    using SetMenuState = int (*)(XLContext*, int, int);
    using EnableMenu = void (*)(XLContext*, int, int);
    using AddMenu = int (*)(XLContext*, const char*);
    using DeleteMenu = void (*)(XLContext*, int);
    using RenameMenu = void (*)(XLContext*, int, const char*);
    using AttachBuiltinItem = int (*)(XLContext*, int, int, int, const char*, int, int, XL_menu_callback_t, int, int);
    using SetBuiltinItemState = int (*)(XLContext*, int, int, int);
    using EnableMenuItem = void (*)(XLContext*, int, int, int);
    using RenameMenuItem = void (*)(XLContext*, int, int, const char*);
    using DeleteMenuItem = void (*)(XLContext*, int, int);
    using AddMenuItem = int (*)(XLContext*, int, const char*, XL_menu_callback_t, int, int, int);
    using Stub = void (*)();
    using IntStub = int (*)();

    const int bar_count = BarCount();
    const int file_items = static_cast<int>(Bar().controls.front()->controls.size());
    const auto restore = [&] { RestoreBar(); };
    // A host popup at the end of the bar, and a host item at the end of File.
    const auto with_host_popup = [&] {
        RestoreBar();
        auto popup = std::make_shared<ControlModel>();
        popup->type = 10;
        popup->caption = L"Data";
        popup->tag = L"TMZData";
        Bar().controls.push_back(popup);
    };
    const auto with_host_item = [&] {
        RestoreBar();
        auto item = std::make_shared<ControlModel>();
        item->caption = L"Export";
        item->tag = L"8";
        item->on_action = L"QVMenuCallback150";
        item->temporary = true;
        Bar().controls.front()->controls.push_back(item);
    };
    // A built-in popup that is not on the bar: the current build fails on
    // tagging it; the legacy build takes it for none.
#ifdef SHEETLNK_LEGACY
    const Otherwise builtin_popup_none = {{L"CommandBar.FindControl#1=Nothing", Silent(0)}};
#else
    const Otherwise builtin_popup_none = {};
#endif
    // A built-in item that is not in its popup is none.
    Otherwise builtin_item_none = builtin_popup_none;
    builtin_item_none[L"CommandBar.FindControl#2=Nothing"] = Silent(0);
    const auto callback = testing_host::RecordingCallback;

    Run({
        {"XL_set_menu_label (built-in popup)"_row,
         [&] { return Result(At<SetMenuLabel>(2, 0)(ctx(), 0, 0, "Part &File")); }, sweep::Gives(1), Fails(0), "", builtin_popup_none,
         restore},
        // The host's own popup, made anew in each run: not finding it is the usual path.
        {"XL_set_menu_label (host popup made)"_row,
         [&] { return Result(At<SetMenuLabel>(2, 0)(ctx(), 6, 0, "Options")); }, sweep::Gives(10), Fails(0), "",
         {{L"CommandBar.FindControl=Nothing", Silent(bar_count + 1)}}, restore},
        {"XL_set_menu_state"_row, [&] { return Result(At<SetMenuState>(2, 1)(ctx(), 3, 0)); }, sweep::Gives(1), Fails(0), "",
         builtin_popup_none, restore},
        {"XL_enable_menu"_row, [&] { At<EnableMenu>(2, 2)(ctx(), 2, 0); return Result(0); }, sweep::Gives(0), Fails(0), "", {}, restore},
        {"XL_add_menu"_row, [&] { return Result(At<AddMenu>(2, 3)(ctx(), "Data")); }, sweep::Gives(10), Fails(0), "", {}, restore},
        {"XL_delete_menu"_row, [&] { At<DeleteMenu>(2, 4)(ctx(), bar_count + 1); return Result(0); }, sweep::Gives(0), Fails(0), "", {},
         with_host_popup},
        {"XL_rename_menu"_row, [&] { At<RenameMenu>(2, 5)(ctx(), 2, "Edit part"); return Result(0); }, sweep::Gives(0), Fails(0), "", {},
         restore},
        {"XL_attach_builtin_menu_item"_row,
         [&] {
             return Result(At<AttachBuiltinItem>(2, 6)(ctx(), 0, 4, 0, "Save part &As...", 0, 0, callback, 5, 42));
         }, sweep::Gives(0),
         Fails(0), "", builtin_item_none, restore},
        {"XL_set_builtin_menu_item_state"_row, [&] { return Result(At<SetBuiltinItemState>(2, 7)(ctx(), 5, 4, 3)); }, sweep::Gives(1),
         Fails(0), "", builtin_item_none, restore},
        {"XL_enable_menu_item"_row, [&] { At<EnableMenuItem>(2, 8)(ctx(), 1, 1, 0); return Result(0); }, sweep::Gives(0), Fails(0), "", {},
         restore},
        {"XL_rename_menu_item"_row, [&] { At<RenameMenuItem>(2, 9)(ctx(), 1, 1, "&New part"); return Result(0); }, sweep::Gives(0),
         Fails(0), "", {}, restore},
        {"XL_menu_stub10"_row, [&] { At<Stub>(2, 10)(); return Result(0); }, sweep::Gives(0), Silent(0), "", {}, {}, {}, false},
        {"XL_delete_menu_item"_row, [&] { At<DeleteMenuItem>(2, 11)(ctx(), 1, file_items + 1); return Result(0); }, sweep::Gives(0),
         Fails(0), "", {}, with_host_item},
        {"XL_add_menu_item"_row, [&] { return Result(At<AddMenuItem>(2, 12)(ctx(), 1, "Export", callback, 7, 8, 1)); }, sweep::Gives(7),
         Fails(0), "", {}, restore},
        {"XL_menu_stub13"_row, [&] { return Result(At<IntStub>(2, 13)()); }, sweep::Gives(0), Silent(0), "", {}, {}, {}, false},
        {"XL_menu_stub14"_row, [&] { At<Stub>(2, 14)(); return Result(0); }, sweep::Gives(0), Silent(0), "", {}, {}, {}, false},
    });
}


// The menu entries look each Office member's name up once: a second call
// makes no lookup. A lookup that fails is reported like any failed call and
// is asked again by the next call.
TEST_F(MenuSweep, OfficeMemberNamesAreLookedUpOnce) {
    using AddMenuItem = int (*)(XLContext*, int, const char*, XL_menu_callback_t, int, int, int);
    const auto add_item = [&] {
        return At<AddMenuItem>(2, 12)(ctx(), 1, "Export", testing_host::RecordingCallback, 7, 8, 1);
    };
    const auto lookups = [&] {
        std::vector<std::wstring> names;
        for (const auto& call : Log().Calls())
            if (call.kind == excel_standin::CallKind::Lookup) names.push_back(call.object + L"." + call.member);
        return names;
    };
    Log().Clear();
    Log().FailLookup(L"Caption", 1, RPC_E_DISCONNECTED);
    EXPECT_EQ(add_item(), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(HostLog().find("SHEETLNK: caught com error 80010108"), std::string::npos) << HostLog();
    const std::vector<std::wstring> first = lookups();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), L"CommandBarControl.Caption");

    Log().Clear();
    EXPECT_GT(add_item(), 0);
    const std::vector<std::wstring> second = lookups();
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front(), L"CommandBarControl.Caption") << "a failed lookup is asked again";
    for (const auto& name : second) EXPECT_EQ(std::count(first.begin(), first.end(), name), name == second.front());

    Log().Clear();
    EXPECT_GT(add_item(), 0);
    EXPECT_TRUE(lookups().empty());
    EXPECT_EQ(Log().Count(L"Application", L"Workbook"), 0u) << "the session's application is used";
}

// ---------------------------------------------------------------------------
// Interface 3: chart sheets, axes, plot area, series, type and title.

class ChartSweep : public Sweep {
protected:
    void SetUp() override {
        Sweep::SetUp();
        auto& data = Sheet(1);
        for (int row = 2; row <= 4; ++row) {
            data.Set(row, 1, excel_standin::CellValue::Number(row));
            data.Set(row, 2, excel_standin::CellValue::Number(row * 10));
            data.Set(row, 3, excel_standin::CellValue::Number(row * 20));
        }
        chart_sheet_ = Book().AddChartSheet(L"Loads");
        auto& chart = chart_sheet_->chart;
        chart.chart_type = 72;  // xlXYScatterSmooth: the markers carry over when the type changes
        chart.has_title = true;
        chart.title = L"Loads";
        for (const wchar_t* name : {L"Load", L"Limit"}) {
            excel_standin::ChartSeriesModel series;
            series.id = chart.next_series_id++;
            series.name = name;
            series.x_values = L"Sheet1!$A$2:$A$4";
            series.values = L"Sheet1!$B$2:$B$4";
            series.marker_style = 2;  // xlMarkerStyleDiamond
            chart.series.push_back(series);
        }
        chart.axes[1].has_title = true;
        chart.axes[1].title = L"kN";
        chart_ = chart;
        sheets_ = Book().sheets;
        graph_ = static_cast<int>(sheets_.size());
    }
    // The sheets and the chart as the fixture made them, alerts on.
    void Restore() {
        Book().sheets = sheets_;
        Book().active_sheet = sheets_.front();
        chart_sheet_->chart = chart_;
        App().display_alerts = true;
    }

    std::shared_ptr<excel_standin::SheetModel> chart_sheet_;
    excel_standin::ChartModel chart_;
    std::vector<std::shared_ptr<excel_standin::SheetModel>> sheets_;
    int graph_ = 0;
};

// An SM_alloc text of a record handed to the host.
void HandOver(std::set<void*>& handed, char* text) {
    if (text && text != kUntouchedText) handed.insert(text);
}

TEST_F(ChartSweep, ChartEntries) {
    using namespace testing_host;  // the chart entries' types
    using IntStub = int (*)();

    const auto restore = [&] { Restore(); };
    const int graph = graph_;
    const std::string alerts_on = "alerts on";
    const auto alerts = [&] { return App().display_alerts ? std::string("alerts on") : std::string("alerts off"); };

    // XL_set_axis on the value axis: every bit set, and every field read back.
    const auto axis_set = [&] {
        XL_axis_t rec{};
        char title[] = "Load";
        rec.title = title;
        rec.font = 2;
        rec.divisions = 5;
        rec.minimum = 0;
        rec.maximum = 100;
        rec.tick_marks = 1;
        rec.gridlines = 1;
        const int code = At<SetAxis>(3, 0)(ctx(), graph, 1, &rec, 0x05FF);
        return Result(code, Text(rec.title) + " " + std::to_string(rec.divisions));
    };
    ReadBack axis_read;
    const auto axis_fields = [](const XL_axis_t& r) {
        return std::vector<std::string>{Text(r.title),          std::to_string(r.tick_marks), std::to_string(r.font),
                                        std::to_string(r.divisions), Number(r.maximum),       Number(r.minimum),
                                        std::to_string(r.logarithmic), std::to_string(r.auto_unit),
                                        std::to_string(r.auto_scale),  std::to_string(r.reserved),
                                        std::to_string(r.gridlines)};
    };
    XL_axis_t axis_untouched{};
    axis_untouched.title = kUntouchedText;
    axis_untouched.font = axis_untouched.divisions = axis_untouched.logarithmic = axis_untouched.auto_unit =
        axis_untouched.auto_scale = axis_untouched.tick_marks = axis_untouched.reserved = axis_untouched.gridlines =
            kUntouchedInt;
    axis_untouched.minimum = axis_untouched.maximum = kUntouchedNumber;
    const auto axis_read_back = [&] {
        XL_axis_t rec = axis_untouched;
        const int code = At<SetAxis>(3, 0)(ctx(), graph, 1, &rec, 0);
        std::set<void*> handed;
        HandOver(handed, rec.title);
        return Result(code, axis_read.Check(axis_fields(rec), axis_fields(axis_untouched)), handed);
    };

    const auto plot_area_set = [&] {
        int rect[4] = {20, 30, 250, 150};
        const int code = At<SetPlotArea>(3, 3)(ctx(), graph, rect, 0xF);
        return Result(code, std::to_string(rect[0]) + " " + std::to_string(rect[3]));
    };
    ReadBack plot_area_read;
    const auto plot_area_read_back = [&] {
        int rect[4] = {kUntouchedInt, kUntouchedInt, kUntouchedInt, kUntouchedInt};
        const int code = At<SetPlotArea>(3, 3)(ctx(), graph, rect, 0);
        const auto fields = [](const int* r) {
            return std::vector<std::string>{std::to_string(r[0]), std::to_string(r[1]), std::to_string(r[2]),
                                            std::to_string(r[3])};
        };
        const int untouched[4] = {kUntouchedInt, kUntouchedInt, kUntouchedInt, kUntouchedInt};
        return Result(code, plot_area_read.Check(fields(rect), fields(untouched)));
    };

    // XL_set_series: every bit set (bit 0x80 with delete_series 0 goes on),
    // the deletion, and every field read back.
    char x_values[] = "Sheet1!$A$2:$A$4";
    char values[] = "Sheet1!$C$2:$C$4";
    char series_name[] = "Load";
    const auto series_set = [&](int series) {
        XL_series_t rec{x_values, values, 0, 2, 1, 2, series_name, 0};
        const int code = At<SetSeries>(3, 7)(ctx(), graph, series, &rec, 0xFF);
        return Result(code, Text(rec.x_values) + " " + Text(rec.values) + " " + Text(rec.name) + " " +
                                std::to_string(rec.delete_series));
    };
    const std::string series_passed = "\"Sheet1!$A$2:$A$4\" \"Sheet1!$C$2:$C$4\" \"Load\" 0";
    const auto series_delete = [&] {
        XL_series_t rec{kUntouchedText, kUntouchedText, 0, 0, 0, 0, kUntouchedText, 1};
        const int code = At<SetSeries>(3, 7)(ctx(), graph, 2, &rec, 0x80);
        return Result(code, std::to_string(chart_sheet_->chart.series.size()) + " series");
    };
    XL_series_t series_untouched{kUntouchedText, kUntouchedText, kUntouchedInt, kUntouchedInt,
                                 kUntouchedInt,  kUntouchedInt,  kUntouchedText, kUntouchedInt};
    const auto series_fields = [](const XL_series_t& r) {
        return std::vector<std::string>{std::to_string(r.delete_series), Text(r.values), Text(r.x_values),
                                        Text(r.name), std::to_string(r.line_style), std::to_string(r.curve_type),
                                        std::to_string(r.marker)};
    };
    ReadBack series_read;
    const auto series_read_back = [&] {
        XL_series_t rec = series_untouched;
        const int code = At<SetSeries>(3, 7)(ctx(), graph, 1, &rec, 0);
        std::set<void*> handed;
        for (char* text : {rec.x_values, rec.values, rec.name}) HandOver(handed, text);
        return Result(code, series_read.Check(series_fields(rec), series_fields(series_untouched)), handed);
    };

    // XL_set_graph_attributes: every named bit set, the deletion, and every
    // field read back.
    constexpr int kAllAttributes = 0x1 | 0x2 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x8000 | 0x10000 | 0x20000 |
                                   0x40000 | 0x80000 | 0x100000 | 0x200000 | 0x400000 | 0x1000000;
    const auto attributes_text = [](const XL_series_attributes_t& r) {
        return std::string(r.x_values) + " " + r.values + " " + r.name + " " + std::to_string(r.present);
    };
    const auto attributes_set = [&] {
        XL_series_attributes_t rec{};
        std::snprintf(rec.x_values, sizeof rec.x_values, "%s", x_values);
        std::snprintf(rec.values, sizeof rec.values, "%s", values);
        std::snprintf(rec.name, sizeof rec.name, "%s", series_name);
        rec.legend_color = 3;
        rec.legend_font = 2;
        rec.legend_style = 4;
        rec.legend_size = 3;
        rec.marker = 2;
        rec.border_style = 1;
        rec.border_weight = 2;
        rec.border_color = 5;
        rec.chart_type = 0;
        rec.present = 1;
        rec.pattern = 5;
        rec.fill_color = 4;
        const int code = At<SetGraphAttributes>(3, 8)(ctx(), graph, 1, &rec, kAllAttributes);
        return Result(code, attributes_text(rec));
    };
    const auto attributes_delete = [&] {
        XL_series_attributes_t rec{};
        rec.present = 0;
        const int code = At<SetGraphAttributes>(3, 8)(ctx(), graph, 2, &rec, 0x100000);
        return Result(code, std::to_string(chart_sheet_->chart.series.size()) + " series");
    };
    XL_series_attributes_t attributes_untouched{};
    std::snprintf(attributes_untouched.x_values, sizeof attributes_untouched.x_values, "untouched");
    std::snprintf(attributes_untouched.values, sizeof attributes_untouched.values, "untouched");
    std::snprintf(attributes_untouched.name, sizeof attributes_untouched.name, "untouched");
    for (std::int32_t* field :
         {&attributes_untouched.legend_color, &attributes_untouched.legend_font, &attributes_untouched.legend_style,
          &attributes_untouched.legend_size, &attributes_untouched.marker, &attributes_untouched.border_style,
          &attributes_untouched.border_weight, &attributes_untouched.border_color, &attributes_untouched.chart_type,
          &attributes_untouched.present, &attributes_untouched.pattern, &attributes_untouched.fill_color,
          &attributes_untouched.reserved_1, &attributes_untouched.reserved_2})
        *field = kUntouchedInt;
    const auto attributes_fields = [](const XL_series_attributes_t& r) {
        std::vector<std::string> fields{std::to_string(r.present), r.values, r.x_values, r.name};
        for (std::int32_t field : {r.legend_color, r.legend_font, r.legend_style, r.legend_size, r.border_style,
                                   r.border_weight, r.border_color, r.chart_type, r.pattern, r.fill_color,
                                   r.reserved_1, r.reserved_2, r.marker})
            fields.push_back(std::to_string(field));
        return fields;
    };
    ReadBack attributes_read;
    const auto attributes_read_back = [&] {
        XL_series_attributes_t rec = attributes_untouched;
        const int code = At<SetGraphAttributes>(3, 8)(ctx(), graph, 1, &rec, 0);
        return Result(code, attributes_read.Check(attributes_fields(rec), attributes_fields(attributes_untouched)));
    };

    // XL_set_graph_type_title: type, legend, title font and title set, and
    // every field read back.
    const auto type_title_set = [&] {
        char title[] = "Loads over time";
        XL_graph_type_t rec{1, 0, 0, 1, title, 2};
        const int code = At<SetGraphTypeTitle>(3, 9)(ctx(), graph, &rec, 0x39);
        return Result(code, Text(rec.title) + " " + std::to_string(rec.kind) + " " + std::to_string(rec.legend));
    };
    const XL_graph_type_t type_title_untouched{kUntouchedInt, kUntouchedInt, kUntouchedInt,
                                               kUntouchedInt, kUntouchedText, kUntouchedInt};
    const auto type_title_fields = [](const XL_graph_type_t& r) {
        return std::vector<std::string>{std::to_string(r.kind),       std::to_string(r.reserved_1),
                                        std::to_string(r.reserved_2), std::to_string(r.legend),
                                        Text(r.title), std::to_string(r.title_font)};
    };
    ReadBack type_title_read;
    const auto type_title_read_back = [&] {
        XL_graph_type_t rec = type_title_untouched;
        const int code = At<SetGraphTypeTitle>(3, 9)(ctx(), graph, &rec, 0);
        std::set<void*> handed;
        HandOver(handed, rec.title);
        return Result(code, type_title_read.Check(type_title_fields(rec), type_title_fields(type_title_untouched)),
                      handed);
    };

    const auto create = [&] {
        int id = kUntouchedInt;
        const int code = At<CreateGraph>(3, 5)(ctx(), &id);
        return Result(code, "id " + std::to_string(id));
    };
    // The graph id is written once the chart sheet is at the end; a later
    // failure leaves it written.
    const std::string created_id = "id " + std::to_string(graph + 1);
    const sweep::Expect created_then_failed = Fails(0, created_id.c_str());

    Run({
        {"XL_set_axis (set)"_row, axis_set, sweep::Gives(1, "\"Load\" 5"), Fails(0), "\"Load\" 5", {}, restore},
        {"XL_set_axis (read back)"_row, axis_read_back, sweep::Gives(1, "full"), Fails(0, "prefix"), "", {}, restore},
        {"XL_delete_graph"_row,
         [&] {
             const int code = At<GraphEntry>(3, 1)(ctx(), graph);
             return Result(code, alerts());
         }, sweep::Gives(1, "alerts on"),
         Fails(0, alerts_on.c_str()), "",
         // The alerts go back on after the deletion; when that fails they stay off.
         {{L"Application.DisplayAlerts#3", Fails(0, "alerts off")},
          // A sheet that does not know ChartType is no chart: nothing deleted, alerts back on.
          {L"Chart.ChartType=Lookup", Silent(0, alerts_on.c_str())}},
         restore},
        // The result of the OLE verb is not looked at.
        {"XL_display_graph"_row, [&] { return Result(At<GraphEntry>(3, 2)(ctx(), graph)); }, sweep::Gives(1), Fails(0), "",
         {{L"IOleObject.DoVerb", Silent(1)}}, restore},
        {"XL_set_plot_area (set)"_row, plot_area_set, sweep::Gives(1, "20 150"), Fails(0), "20 150", {}, restore},
        {"XL_set_plot_area (read back)"_row, plot_area_read_back, sweep::Gives(1, "full"), Fails(0, "prefix"), "", {}, restore},
        // A sheet that does not know ChartType is no chart: nothing renamed.
        {"XL_rename_graph"_row, [&] { return Result(At<RenameGraph>(3, 4)(ctx(), graph, "Loads chart")); }, sweep::Gives(1), Fails(0), "",
         {{L"Chart.ChartType=Lookup", Silent(0)}}, restore},
        {"XL_create_graph"_row, create, sweep::Gives(1, "id 5"), Fails(0, "id -7"), "",
         {{L"Chart.SeriesCollection", created_then_failed},
          {L"SeriesCollection.Count", created_then_failed},
          {L"Chart.ChartArea", created_then_failed},
          {L"ChartArea.Font", created_then_failed},
          {L"Font.Size", created_then_failed}},
         restore},
        {"XL_graph_stub6"_row, [&] { return Result(At<IntStub>(3, 6)()); }, sweep::Gives(0), Silent(0), "", {}, {}, {}, false},
        // A failed Add is dropped (the legacy build adds a series for the values
        // whatever the index): series 1 is there all the same.
        {"XL_set_series (set)"_row, [&] { return series_set(1); }, sweep::Gives(1, "\"Sheet1!$A$2:$A$4\" \"Sheet1!$C$2:$C$4\" \"Load\" 0"), Fails(0), series_passed.c_str(),
         {{L"SeriesCollection.Add", Silent(1)}}, restore},
        // A series beyond the last is added; when Add fails, the series then
        // missing at its index is what the host is told of.
        {"XL_set_series (new series)"_row, [&] { return series_set(3); }, sweep::Gives(1, "\"Sheet1!$A$2:$A$4\" \"Sheet1!$C$2:$C$4\" \"Load\" 0"), Fails(0), series_passed.c_str(),
         {{L"SeriesCollection.Add", sweep::AtMostOnce(0)}}, restore},
        {"XL_set_series (delete)"_row, series_delete, sweep::Gives(1, "1 series"), Fails(0, "2 series"), "", {}, restore},
        {"XL_set_series (read back)"_row, series_read_back, sweep::Gives(1, "full"), Fails(0, "prefix"), "", {}, restore},
        {"XL_set_graph_attributes (set)"_row, attributes_set, sweep::Gives(1, "Sheet1!$A$2:$A$4 Sheet1!$C$2:$C$4 Load 1"), Fails(0), "Sheet1!$A$2:$A$4 Sheet1!$C$2:$C$4 Load 1",
         {{L"SeriesCollection.Add", Silent(1)}}, restore},
        {"XL_set_graph_attributes (delete)"_row, attributes_delete, sweep::Gives(1, "1 series"), Fails(0, "2 series"), "", {}, restore},
        {"XL_set_graph_attributes (read back)"_row, attributes_read_back, sweep::Gives(1, "full"), Fails(0, "prefix"), "", {}, restore},
        {"XL_set_graph_type_title (set)"_row, type_title_set, sweep::Gives(1, "\"Loads over time\" 1 1"), Fails(0), "\"Loads over time\" 1 1", {}, restore},
        {"XL_set_graph_type_title (read back)"_row, type_title_read_back, sweep::Gives(1, "full"), Fails(0, "prefix"), "", {}, restore},
        // Interface 1, slot 6: the chart to the front; the verb's result is not looked at.
        {"XL_show_graph"_row, [&] { return Result(At<ShowGraph>(1, 6)(ctx(), graph) ? 1 : 0); }, sweep::Gives(1), Fails(0), "",
         {{L"IOleObject.DoVerb", Silent(1)}}, restore},
    });
}

// ---------------------------------------------------------------------------
// Interface 4: sheets, defined names and recalculation.

class WorkbookSweep : public Sweep {
protected:
    void SetUp() override {
        Sweep::SetUp();
        while (Book().sheets.size() < 4) Book().AddWorksheet(L"Sheet" + std::to_wstring(Book().sheets.size() + 1));
        Sheet(1).Set(2, 2, excel_standin::CellValue::Number(1.5));
        Book().names.push_back({L"Loads", L"=Sheet1!$B$2:$C$3"});
        sheets_ = Book().sheets;
        names_ = Book().names;
    }
    void Restore() {
        Book().sheets = sheets_;
        Book().active_sheet = sheets_.front();
        Book().names = names_;
        App().display_alerts = true;
        App().calculation = -4105;  // xlCalculationAutomatic
    }
    std::string Settings() {
        return std::string(App().display_alerts ? "alerts on" : "alerts off") +
               (App().calculation == -4105 ? ", automatic" : ", manual");
    }

    std::vector<std::shared_ptr<excel_standin::SheetModel>> sheets_;
    std::vector<excel_standin::NameModel> names_;
};

TEST_F(WorkbookSweep, WorkbookEntries) {
    using DeleteSheets = int (*)(XLContext*, int, int);
    using AskSheetCount = int (*)(XLContext*);
    using AddSheets = int (*)(XLContext*, int, int);
    using DefineName = void (*)(XLContext*, const SPRD_area_t*, const char*);
    using DefineName3d = void (*)(XLContext*, const SPRD_area3d_t*, const char*);
    using DeleteName = void (*)(XLContext*, const char*);
    using AskNameArea = int (*)(XLContext*, SPRD_area_t*, const char*);
    using AskNameArea3d = int (*)(XLContext*, SPRD_area3d_t*, const char*);
    using Recalculate = void (*)(XLContext*);
    using IntStub = int (*)();

    const auto restore = [&] { Restore(); };
    const std::string settled = "alerts on, automatic";
    const SPRD_area_t area{2, 3, 1, 2, 0};
    const SPRD_area3d_t area_3d{2, 3, 1, 2, 2, 2, 0};
    const auto names = [&] {
        std::string text;
        for (const auto& name : Book().names) text += (text.empty() ? "" : " ") + platform::WideToAnsi(name.name);
        return text;
    };
    const auto area_text = [](const SPRD_area_t& a) {
        return Joined({std::to_string(a.row1), std::to_string(a.row2), std::to_string(a.col1), std::to_string(a.col2),
                       std::to_string(a.flags)});
    };
    const auto area_3d_text = [](const SPRD_area3d_t& a) {
        return Joined({std::to_string(a.row1), std::to_string(a.row2), std::to_string(a.col1), std::to_string(a.col2),
                       std::to_string(a.sheet1), std::to_string(a.sheet2), std::to_string(a.flags)});
    };
    const std::string loads_3d = "2 3 1 2 1 1 30";

    Run({
        {"XL_delete_sheets"_row,
         [&] {
             const int code = At<DeleteSheets>(4, 0)(ctx(), 2, 2);
             return Result(code, Settings());
         }, sweep::Gives(1, "alerts on, automatic"),
         Fails(0, settled.c_str()), "",
         // Putting the alerts back is the last call; when it fails they stay off.
         {{L"Application.DisplayAlerts#3", Fails(0, "alerts off, automatic")}}, restore},
        {"XL_ask_sheet_count"_row, [&] { return Result(At<AskSheetCount>(4, 1)(ctx())); }, sweep::Gives(4), Fails(0), "", {}, restore},
        // The new sheet that Add returns is not used.
        {"XL_add_sheets"_row, [&] { return Result(At<AddSheets>(4, 2)(ctx(), 1, 2)); }, sweep::Gives(1), Fails(0), "",
         {{L"Sheets.Add=Nothing", Silent(1)}}, restore},
        {"XL_define_name"_row,
         [&] {
             At<DefineName>(4, 3)(ctx(), &area, "Block");
             return Result(0, names());
         }, sweep::Gives(0, "Loads Block"),
         // Names.Add's result is not used.
         Fails(0, "Loads"), "", {{L"Names.Add=Nothing", Silent(0, "Loads")}}, restore},
        {"XL_define_name_3d"_row,
         [&] {
             At<DefineName3d>(4, 4)(ctx(), &area_3d, "Block");
             return Result(0, names());
         }, sweep::Gives(0, "Loads Block"),
         Fails(0, "Loads"), "", {{L"Names.Add=Nothing", Silent(0, "Loads")}}, restore},
        {"XL_delete_name"_row,
         [&] {
             At<DeleteName>(4, 5)(ctx(), "Loads");
             return Result(0, names());
         }, sweep::Gives(0),
         Fails(0, "Loads"), "", {}, restore},
        {"XL_ask_name_area"_row,
         [&] {
             SPRD_area_t out{7, 7, 7, 7, 7};
             const int code = At<AskNameArea>(4, 6)(ctx(), &out, "Loads");
             return Result(code, area_text(out));
         }, sweep::Gives(1, "2 3 1 2 30"),
         Fails(0, "7 7 7 7 7"), "", {}, restore},
        // The first lookup's conversion and the second lookup are guarded: a
        // failure there is not reported, and the second lookup finds the name.
        {"XL_ask_name_area_3d"_row,
         [&] {
             SPRD_area3d_t out{7, 7, 7, 7, 7, 7, 7};
             const int code = At<AskNameArea3d>(4, 7)(ctx(), &out, "Loads");
             return Result(code, area_3d_text(out));
         }, sweep::Gives(1, "2 3 1 2 1 1 30"),
         Fails(0, "7 7 7 7 7 7 7"), "",
         {{L"Name.RefersToRange", Silent(1, loads_3d.c_str())},
          {L"Range.Worksheet", Silent(1, loads_3d.c_str())},
          {L"Worksheet.Index", Silent(1, loads_3d.c_str())},
          {L"Range.Row", Silent(1, loads_3d.c_str())},
          {L"Range.Column", Silent(1, loads_3d.c_str())},
          {L"Range.Rows", Silent(1, loads_3d.c_str())},
          {L"Range.Columns", Silent(1, loads_3d.c_str())},
          {L"Range.Count", Silent(1, loads_3d.c_str())}},
         restore},
        // A name that matches no defined name byte for byte (it differs in
        // case) is looked up by name in the second phase; a failure there is
        // not reported, and the name is then not found.
        {"XL_ask_name_area_3d (second lookup)"_row,
         [&] {
             SPRD_area3d_t out{7, 7, 7, 7, 7, 7, 7};
             const int code = At<AskNameArea3d>(4, 7)(ctx(), &out, "LOADS");
             return Result(code, area_3d_text(out));
         },
         sweep::Gives(1, loads_3d.c_str()), Fails(0, "7 7 7 7 7 7 7"), "",
         {{L"Workbook.Names#2", Silent(0, "7 7 7 7 7 7 7")},
          {L"Names.Item#2", Silent(0, "7 7 7 7 7 7 7")},
          {L"Name.RefersToRange", Silent(0, "7 7 7 7 7 7 7")},
          {L"Range.Worksheet", Silent(0, "7 7 7 7 7 7 7")},
          {L"Worksheet.Index", Silent(0, "7 7 7 7 7 7 7")},
          {L"Range.Row", Silent(0, "7 7 7 7 7 7 7")},
          {L"Range.Column", Silent(0, "7 7 7 7 7 7 7")},
          {L"Range.Rows", Silent(0, "7 7 7 7 7 7 7")},
          {L"Range.Columns", Silent(0, "7 7 7 7 7 7 7")},
          {L"Range.Count", Silent(0, "7 7 7 7 7 7 7")}},
         restore},
        {"XL_recalculate"_row,
         [&] {
             At<Recalculate>(4, 8)(ctx());
             return Result(0, Settings());
         }, sweep::Gives(0, "alerts on, automatic"),
         Fails(0, settled.c_str()), "",
         {
#ifndef SHEETLNK_LEGACY
             // The calculation's own failure is dropped.
             {L"Range.Calculate", Silent(0, settled.c_str())},
#endif
             // Putting the mode back is the last call; when it fails the mode stays manual.
             {L"Application.Calculation#3", Fails(0, "alerts on, manual")}},
         restore},
        {"XL_wkbk_stub9"_row, [&] { return Result(At<IntStub>(4, 9)()); }, sweep::Gives(1), Silent(1), "", {}, {}, {}, false},
    });
}

}  // namespace

}  // namespace sweep_menus_charts_workbooks_test
