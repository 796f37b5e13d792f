#include "excel_model.h"

#include "call_log.h"

#include <iterator>

namespace excel_standin {
namespace {

std::shared_ptr<ControlModel> BuiltIn(long type, long id, std::wstring caption) {
    auto control = std::make_shared<ControlModel>();
    control->type = type;
    control->id = id;
    control->caption = caption;
    control->original_caption = std::move(caption);
    control->built_in = true;
    return control;
}

struct ItemSpec {
    long id;
    const wchar_t* caption;
};

std::shared_ptr<ControlModel> BuiltInPopup(long id, const wchar_t* caption, std::initializer_list<ItemSpec> items) {
    auto popup = BuiltIn(10, id, caption);
    for (const ItemSpec& item : items) popup->controls.push_back(BuiltIn(1, item.id, item.caption));
    popup->original_controls = popup->controls;
    return popup;
}

std::shared_ptr<CommandBarModel> WorksheetMenuBar(std::wstring name) {
    auto bar = std::make_shared<CommandBarModel>();
    bar->name = std::move(name);
    bar->controls = {
        BuiltInPopup(30002, L"&File", {{18, L"&New..."}, {23, L"&Open..."}, {106, L"&Close"}, {3, L"&Save"},
                                       {748, L"Save &As..."}, {752, L"E&xit"}}),
        BuiltInPopup(30003, L"&Edit", {{128, L"&Undo"}, {21, L"Cu&t"}, {19, L"&Copy"}, {22, L"&Paste"}}),
        BuiltInPopup(30004, L"&View", {{723, L"&Normal"}, {178, L"Full Scre&en"}}),
        BuiltInPopup(30005, L"&Insert", {{296, L"&Rows"}, {297, L"&Columns"}}),
        BuiltInPopup(30006, L"F&ormat", {{855, L"C&ells..."}}),
        BuiltInPopup(30007, L"&Tools", {{2, L"&Spelling..."}, {856, L"Add-&Ins..."}, {522, L"&Options..."}}),
        BuiltInPopup(30011, L"&Data", {{928, L"&Sort..."}}),
        BuiltInPopup(30009, L"&Window", {{303, L"&New Window"}}),
        BuiltInPopup(30010, L"&Help", {{984, L"Microsoft Excel &Help"}}),
    };
    return bar;
}

}  // namespace

const Cell* SheetModel::Find(long row, long col) const {
    const auto it = cells.find({row, col});
    return it == cells.end() ? nullptr : &it->second;
}

Cell* SheetModel::Find(long row, long col) {
    const auto it = cells.find({row, col});
    return it == cells.end() ? nullptr : &it->second;
}

void SheetModel::Set(long row, long col, CellValue value) {
    Cell& cell = At(row, col);
    cell.value = std::move(value);
    cell.formula.clear();
    cell.array.reset();
}

void SheetModel::SetFormula(long row, long col, std::wstring formula) {
    Cell& cell = At(row, col);
    cell.formula = std::move(formula);
    cell.array.reset();
}

CellValue SheetModel::ValueAt(long row, long col) const {
    const Cell* cell = Find(row, col);
    return cell ? cell->value : CellValue{};
}

std::shared_ptr<SheetModel> WorkbookModel::AddWorksheet(std::wstring sheet_name) {
    auto sheet = std::make_shared<SheetModel>();
    sheet->name = std::move(sheet_name);
    sheets.push_back(sheet);
    if (!active_sheet) active_sheet = sheet;
    return sheet;
}

std::shared_ptr<SheetModel> WorkbookModel::AddChartSheet(std::wstring sheet_name) {
    auto sheet = AddWorksheet(std::move(sheet_name));
    sheet->kind = SheetModel::Kind::Chart;
    return sheet;
}

std::shared_ptr<SheetModel> WorkbookModel::Sheet(std::wstring_view sheet_name) const {
    for (const auto& sheet : sheets) {
        if (SameName(sheet->name, sheet_name)) return sheet;
    }
    return nullptr;
}

long WorkbookModel::IndexOf(const SheetModel& sheet) const {
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i].get() == &sheet) return static_cast<long>(i + 1);
    }
    return 0;
}

long WorkbookModel::WorksheetCount() const {
    long n = 0;
    for (const auto& sheet : sheets) n += sheet->kind == SheetModel::Kind::Worksheet;
    return n;
}

long WorkbookModel::VisibleSheetCount() const {
    long n = 0;
    for (const auto& sheet : sheets) n += sheet->visible;
    return n;
}

ApplicationModel::ApplicationModel() {
    UseEnglishUnitedStates();
    UseUserRegionalSettings();
    command_bars.push_back(WorksheetMenuBar(L"Worksheet Menu Bar"));
    command_bars.push_back(WorksheetMenuBar(L"Chart Menu Bar"));
    auto standard = std::make_shared<CommandBarModel>();
    standard->name = L"Standard";
    command_bars.push_back(standard);
}

void ApplicationModel::UseEnglishUnitedStates() {
    international = {
        {1, CellValue::Number(1)},           {2, CellValue::Number(1)},           {3, CellValue::Text(L".")},
        {4, CellValue::Text(L",")},          {5, CellValue::Text(L",")},          {6, CellValue::Text(L"R")},
        {7, CellValue::Text(L"C")},          {8, CellValue::Text(L"r")},          {9, CellValue::Text(L"c")},
        {10, CellValue::Text(L"[")},         {11, CellValue::Text(L"]")},         {12, CellValue::Text(L"{")},
        {13, CellValue::Text(L"}")},         {14, CellValue::Text(L",")},         {15, CellValue::Text(L";")},
        {16, CellValue::Text(L"@")},         {17, CellValue::Text(L"/")},         {18, CellValue::Text(L":")},
        {19, CellValue::Text(L"y")},         {20, CellValue::Text(L"m")},         {21, CellValue::Text(L"d")},
        {22, CellValue::Text(L"h")},         {23, CellValue::Text(L"m")},         {24, CellValue::Text(L"s")},
        {25, CellValue::Text(L"$")},         {26, CellValue::Text(L"General")},   {27, CellValue::Number(2)},
        {28, CellValue::Number(0)},          {29, CellValue::Number(2)},          {30, CellValue::Number(3)},
        {31, CellValue::Number(3)},          {32, CellValue::Number(0)},          {33, CellValue::Bool(false)},
        {34, CellValue::Bool(false)},        {35, CellValue::Bool(false)},        {36, CellValue::Bool(false)},
        {37, CellValue::Bool(true)},         {38, CellValue::Bool(true)},         {39, CellValue::Bool(true)},
        {40, CellValue::Bool(true)},         {41, CellValue::Bool(false)},        {42, CellValue::Bool(false)},
        {43, CellValue::Bool(false)},        {44, CellValue::Bool(true)},         {45, CellValue::Bool(false)},
    };
}

void ApplicationModel::UseUserRegionalSettings() {
    struct Setting {
        long index;  // XlApplicationInternational
        LCTYPE type;
    };
    static constexpr Setting kTexts[] = {
        {3, LOCALE_SDECIMAL}, {4, LOCALE_STHOUSAND}, {5, LOCALE_SLIST},
        {17, LOCALE_SDATE},   {18, LOCALE_STIME},    {25, LOCALE_SCURRENCY},
    };
    wchar_t text[80];
    for (const Setting& s : kTexts) {
        if (GetLocaleInfoW(LOCALE_USER_DEFAULT, s.type, text, static_cast<int>(std::size(text))) > 0) {
            international[s.index] = CellValue::Text(text);
        }
    }
    // LOCALE_IDATE: 0 month-day-year, 1 day-month-year, 2 year-month-day, as xlDateOrder.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, text, static_cast<int>(std::size(text))) > 0 &&
        text[0] >= L'0' && text[0] <= L'2') {
        international[32] = CellValue::Number(text[0] - L'0');
    }
}

std::shared_ptr<WorkbookModel> ApplicationModel::AddWorkbook(int worksheets) {
    auto book = std::make_shared<WorkbookModel>();
    book->name = L"Book" + std::to_wstring(++workbooks_created);
    for (int i = 1; i <= worksheets; ++i) book->AddWorksheet(L"Sheet" + std::to_wstring(i));
    book->window = std::make_shared<WindowModel>();
    book->window->caption = book->name;
    workbooks.push_back(book);
    active_workbook = book;
    return book;
}

std::shared_ptr<CommandBarModel> ApplicationModel::CommandBar(std::wstring_view bar_name) const {
    for (const auto& bar : command_bars) {
        if (SameName(bar->name, bar_name)) return bar;
    }
    return nullptr;
}

}  // namespace excel_standin
