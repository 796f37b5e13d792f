// The stand-in Excel's in-memory model. The COM objects are views onto it;
// tests read and set it directly (see excel_standin.h for how to reach it).
#pragma once
#include "platform/win.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com_ptr.h"
#include "cell_value.h"

namespace excel_standin {

// Sheet dimensions of the Excel generations the DLL knows (8.0 to 11.0).
inline constexpr long kSheetRows = 65536;
inline constexpr long kSheetColumns = 256;
// The grid of Excel 12.0 and later: XFD1048576 is the last cell.
inline constexpr long kLargeSheetRows = 1048576;
inline constexpr long kLargeSheetColumns = 16384;
// The grid of the running Excel: by its Version, the one of the generations
// the DLL knows by number (8.0 to 11.0), or the large one from 12.0 on.
long SheetRows() noexcept;
long SheetColumns() noexcept;

// A block of cells, 1-based and inclusive.
struct Rect {
    long row1 = 1, col1 = 1, row2 = 1, col2 = 1;
    long rows() const noexcept { return row2 - row1 + 1; }
    long columns() const noexcept { return col2 - col1 + 1; }
    bool contains(long row, long col) const noexcept { return row >= row1 && row <= row2 && col >= col1 && col <= col2; }
    bool operator==(const Rect&) const = default;
};

// Excel constants the model uses as defaults.
inline constexpr long xlAutomatic = -4105;
inline constexpr long xlNone = -4142;
inline constexpr long xlGeneral = 1;
inline constexpr long xlBottom = -4107;
inline constexpr long xlHorizontal = -4128;
inline constexpr long xlContinuous = 1;

struct BorderFormat {
    long line_style = xlNone;
    long weight = 2;  // xlThin
    long color_index = xlAutomatic;
    bool operator==(const BorderFormat&) const = default;
};

struct CellFormat {
    std::wstring number_format = L"General";
    std::wstring font_name = L"Arial";
    double font_size = 10.0;
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
    long underline = xlNone;
    long font_color_index = xlAutomatic;
    long interior_color_index = xlNone;
    long pattern = xlNone;
    long horizontal_alignment = xlGeneral;
    long vertical_alignment = xlBottom;
    bool locked = true;
    bool wrap_text = false;
    long orientation = xlHorizontal;
    // xlEdgeLeft (7) .. xlInsideHorizontal (12), and the two diagonals (5, 6).
    std::map<long, BorderFormat> borders;
    bool operator==(const CellFormat&) const = default;
};

struct Cell {
    CellValue value;            // the constant, or the formula's last value
    std::wstring formula;       // "=..." for a formula cell, empty otherwise
    std::optional<Rect> array;  // the block of the array formula this cell belongs to
    CellFormat format;
    std::optional<std::wstring> comment;
    bool has_formula() const noexcept { return !formula.empty(); }
    // No content, default format and no comment: the cell may be dropped.
    bool blank() const { return value.empty() && formula.empty() && !comment && format == CellFormat{}; }
};

// The font of a chart element (legend, titles, tick labels, chart area).
struct ChartFontModel {
    std::wstring name = L"Arial";
    double size = 10.0;
    bool bold = false;
    bool italic = false;
    long color_index = xlAutomatic;
};

struct ChartSeriesModel {
    long id = 0;                 // stable identity for the Series objects handed out
    std::wstring name;           // a literal name; empty: none (see name_ref)
    std::wstring name_ref;       // a reference naming the series, e.g. Sheet1!$A$1
    std::wstring values;         // reference of the values, e.g. Sheet1!$B$2:$B$10, or a literal {1,2}
    std::wstring x_values;       // as values; empty: no x values
    long marker_style = xlAutomatic;
    long line_style = xlContinuous;
    long border_weight = 2;
    long border_color_index = xlAutomatic;
    long interior_color_index = xlAutomatic;
    long pattern = 1;            // xlSolid
    bool smooth = false;
};

struct AxisModel {
    bool has_title = false;
    std::wstring title;
    ChartFontModel title_font;
    ChartFontModel tick_font;
    double minimum = 0.0, maximum = 100.0, major_unit = 10.0;
    bool minimum_is_auto = true, maximum_is_auto = true, major_unit_is_auto = true;
    long scale_type = -4132;  // xlScaleLinear
    long major_tick_mark = 3;  // xlTickMarkOutside
    bool has_major_gridlines = false;
};

struct ChartModel {
    long chart_type = 51;  // xlColumnClustered
    bool has_title = false;
    std::wstring title;
    ChartFontModel title_font;
    bool has_legend = true;
    ChartFontModel legend_font;
    bool size_with_window = false;
    std::vector<ChartSeriesModel> series;
    long next_series_id = 1;
    AxisModel axes[3];  // xlCategory (1), xlValue (2), xlSeriesAxis (3)
    double plot_left = 10, plot_top = 10, plot_width = 300, plot_height = 200;
    ChartFontModel chart_area_font;
};

struct SheetModel {
    enum class Kind { Worksheet, Chart };
    Kind kind = Kind::Worksheet;
    std::wstring name;
    bool visible = true;

    // Protection (Protect / Unprotect).
    bool protect_contents = false;
    bool protect_drawing_objects = false;
    bool protect_scenarios = false;
    bool protection_mode = false;  // UserInterfaceOnly
    std::wstring password;

    // Cells by (row, column), 1-based.
    std::map<std::pair<long, long>, Cell> cells;
    std::map<long, double> column_widths;
    std::map<long, double> row_heights;
    double standard_width = 8.43;
    double standard_height = 12.75;

    Rect active_cell{1, 1, 1, 1};
    std::vector<Rect> selection{Rect{1, 1, 1, 1}};

    ChartModel chart;  // for chart sheets

    const Cell* Find(long row, long col) const;
    Cell* Find(long row, long col);
    Cell& At(long row, long col) { return cells[{row, col}]; }
    // Test conveniences.
    void Set(long row, long col, CellValue value);
    void SetFormula(long row, long col, std::wstring formula);
    CellValue ValueAt(long row, long col) const;
};

struct NameModel {
    std::wstring name;
    std::wstring refers_to;  // "=Sheet1!$A$1:$B$2"
    bool visible = true;
};

struct WindowModel {
    std::wstring caption;
    double width = 600.0, height = 400.0, left = 0.0, top = 0.0;
    long scroll_row = 1, scroll_column = 1;
    long window_state = -4143;  // xlNormal
    bool visible = true;
    int activations = 0;
};

struct WorkbookModel {
    std::wstring name = L"Book1";
    std::wstring path;  // folder; empty for a workbook never saved
    std::vector<std::shared_ptr<SheetModel>> sheets;
    std::shared_ptr<SheetModel> active_sheet;
    std::vector<NameModel> names;
    std::vector<std::wstring> link_sources;                  // LinkSources(xlExcelLinks)
    std::vector<std::pair<std::wstring, std::wstring>> changed_links;  // ChangeLink(Name, NewName) as made
    std::wstring failing_link;  // ChangeLink of this name raises (for tests)
    bool protect_structure = false;
    bool protect_windows = false;
    bool saved = true;
    bool is_addin = false;
    bool closed = false;
    std::vector<std::wstring> saved_as;  // SaveAs / SaveCopyAs file names, in order
    std::shared_ptr<WindowModel> window;

    // Embedding: set while the workbook is an OLE object in a container.
    bool embedded = false;
    bool running = false;
    bool shown = false;
    std::wstring container_app, container_object;  // IOleObject::SetHostNames

    // The connected WorkbookEvents sinks, by cookie.
    std::map<DWORD, platform::ComPtr<IDispatch>> event_sinks;
    DWORD next_cookie = 1;

    // The COM object of this workbook while one lives (not owned).
    IDispatch* com_object = nullptr;

    std::wstring full_name() const { return path.empty() ? name : path + L"\\" + name; }
    std::shared_ptr<SheetModel> AddWorksheet(std::wstring sheet_name);
    std::shared_ptr<SheetModel> AddChartSheet(std::wstring sheet_name);
    std::shared_ptr<SheetModel> Sheet(std::wstring_view sheet_name) const;  // by name, any case
    long IndexOf(const SheetModel& sheet) const;  // 1-based, 0 when absent
    long WorksheetCount() const;
    long VisibleSheetCount() const;  // worksheets and chart sheets not hidden
};

// Excel's refusal to leave a workbook without a visible sheet (by deleting,
// hiding or moving out its last visible sheets).
inline constexpr wchar_t kLastVisibleSheetError[] =
    L"A workbook must contain at least one visible worksheet. To hide, delete, or move the selected sheet(s), you "
    L"must first insert a new sheet or unhide a sheet that's already hidden.";

struct ControlModel {
    long type = 1;  // msoControlButton (1), msoControlPopup (10)
    long id = 1;    // Office control id; 1 for custom controls
    std::wstring caption;
    std::wstring tag;
    std::wstring on_action;
    std::wstring parameter;
    bool enabled = true;
    bool visible = true;
    bool begin_group = false;
    bool built_in = false;
    bool temporary = false;
    // What Reset restores on a built-in control: its caption and, for a
    // popup, its own built-in items.
    std::wstring original_caption;
    std::vector<std::shared_ptr<ControlModel>> original_controls;
    std::vector<std::shared_ptr<ControlModel>> controls;  // a popup's own bar
    int resets = 0;
};

struct CommandBarModel {
    std::wstring name;
    bool visible = true;
    std::vector<std::shared_ptr<ControlModel>> controls;
    int resets = 0;
};

struct AddInModel {
    std::wstring name;       // file name, e.g. qv.xla
    std::wstring full_name;  // path and name
    bool installed = true;
};

struct ApplicationModel {
    bool visible = false;
    bool display_alerts = true;
    bool interactive = true;
    bool screen_updating = true;
    bool user_control = false;
    bool calculate_before_save = true;
    long calculation = xlAutomatic;
    CellValue status_bar = CellValue::Bool(false);  // False: Excel's own text
    long window_state = -4143;
    double width = 800.0, height = 600.0;
    std::wstring caption = L"Microsoft Excel";
    std::wstring version = L"11.0";
    std::wstring standard_font = L"Arial";
    double standard_font_size = 10.0;

    // Application.International(index), by XlApplicationInternational index.
    std::map<long, CellValue> international;

    std::vector<std::shared_ptr<WorkbookModel>> workbooks;
    std::shared_ptr<WorkbookModel> active_workbook;
    std::vector<AddInModel> addins;
    std::vector<std::shared_ptr<CommandBarModel>> command_bars;

    // The add-in's macros answer Run only while this is true; setting an
    // add-in whose name contains "qv.xla" Installed = True makes it true.
    bool addin_macros_available = true;

    // Workbook.LinkSources: Excel documents an array of link names (strings);
    // its element type is not fixed there. VT_VARIANT hands the names back as
    // VARIANTs holding BSTRs, VT_BSTR as an array of BSTRs.
    VARTYPE link_sources_element = VT_VARIANT;

    // Main window: the handle Hwnd answers (0 when no window process runs).
    long hwnd = 0;
    DWORD window_process_id = 0;
    // Quit leaves the window alone while stuck, as a hung Excel would.
    bool stuck = false;
    int quit_calls = 0;
    bool quit = false;

    // Alerts Excel asks while DisplayAlerts is True: their texts, in order, and
    // the answer the (absent) user gives: false is Cancel.
    std::vector<std::wstring> alerts_shown;
    bool alert_answer = false;

    // What Range.Copy left on the clipboard: the copied block of a sheet.
    struct CopiedBlock {
        std::weak_ptr<WorkbookModel> book;
        std::weak_ptr<SheetModel> sheet;
        Rect area;
    };
    std::optional<CopiedBlock> clipboard;

    // The COM object of this application while one lives (not owned).
    IDispatch* com_object = nullptr;

    ApplicationModel();
    std::shared_ptr<WorkbookModel> AddWorkbook(int worksheets = 3);
    std::shared_ptr<CommandBarModel> CommandBar(std::wstring_view bar_name) const;
    void SetInternational(long index, CellValue value) { international[index] = std::move(value); }
    // English (United States) answers for International.
    void UseEnglishUnitedStates();
    // What an English Excel takes from the user's regional settings: the
    // decimal, thousands, list, date and time separators, the currency
    // symbol and the date order. The codes of the format letters and the
    // name of the General format stay English (Excel's own language).
    void UseUserRegionalSettings();
    int workbooks_created = 0;
};

}  // namespace excel_standin
