#include "storage_format.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/com_ptr.h"

namespace excel_standin {
namespace {

constexpr char kMagic[4] = {'S', 'L', 'W', 'B'};
constexpr std::uint32_t kVersion = 1;

class Writer {
public:
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void U32(std::uint32_t v) { Bytes(&v, sizeof v); }
    void I32(long v) {
        const std::int32_t x = static_cast<std::int32_t>(v);
        Bytes(&x, sizeof x);
    }
    void F64(double v) { Bytes(&v, sizeof v); }
    void Bool(bool v) {
        const std::uint8_t x = v ? 1 : 0;
        Bytes(&x, 1);
    }
    void Text(const std::wstring& s) {
        U32(static_cast<std::uint32_t>(s.size()));
        Bytes(s.data(), s.size() * sizeof(wchar_t));
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

class Reader {
public:
    explicit Reader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool ok() const { return ok_; }
    void Bytes(void* out, std::size_t size) {
        if (!ok_ || bytes_.size() - pos_ < size) {
            ok_ = false;
            std::memset(out, 0, size);
            return;
        }
        std::memcpy(out, bytes_.data() + pos_, size);
        pos_ += size;
    }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        Bytes(&v, sizeof v);
        return v;
    }
    long I32() {
        std::int32_t v = 0;
        Bytes(&v, sizeof v);
        return v;
    }
    double F64() {
        double v = 0;
        Bytes(&v, sizeof v);
        return v;
    }
    bool Bool() {
        std::uint8_t v = 0;
        Bytes(&v, 1);
        return v != 0;
    }
    std::wstring Text() {
        const std::uint32_t n = U32();
        if (!ok_ || n > (bytes_.size() - pos_) / sizeof(wchar_t)) {
            ok_ = false;
            return {};
        }
        std::wstring s(n, L'\0');
        Bytes(s.data(), n * sizeof(wchar_t));
        return s;
    }
    // A count of records, each at least min_size bytes long.
    std::uint32_t Count(std::size_t min_size) {
        const std::uint32_t n = U32();
        if (!ok_ || n > (bytes_.size() - pos_) / (min_size ? min_size : 1)) {
            ok_ = false;
            return 0;
        }
        return n;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

void WriteValue(Writer& w, const CellValue& v) {
    w.U32(static_cast<std::uint32_t>(v.kind));
    switch (v.kind) {
        case CellValue::Kind::Empty: break;
        case CellValue::Kind::Number: w.F64(v.number); break;
        case CellValue::Kind::Text: w.Text(v.text); break;
        case CellValue::Kind::Bool: w.Bool(v.boolean); break;
        case CellValue::Kind::Error: w.I32(static_cast<long>(v.error)); break;
    }
}

CellValue ReadValue(Reader& r) {
    switch (static_cast<CellValue::Kind>(r.U32())) {
        case CellValue::Kind::Empty: return {};
        case CellValue::Kind::Number: return CellValue::Number(r.F64());
        case CellValue::Kind::Text: return CellValue::Text(r.Text());
        case CellValue::Kind::Bool: return CellValue::Bool(r.Bool());
        case CellValue::Kind::Error: return CellValue::Error(static_cast<ExcelErrorCode>(r.I32()));
    }
    return {};
}

void WriteRect(Writer& w, const Rect& rect) {
    w.I32(rect.row1);
    w.I32(rect.col1);
    w.I32(rect.row2);
    w.I32(rect.col2);
}

Rect ReadRect(Reader& r) {
    Rect rect;
    rect.row1 = r.I32();
    rect.col1 = r.I32();
    rect.row2 = r.I32();
    rect.col2 = r.I32();
    return rect;
}

void WriteFormat(Writer& w, const CellFormat& f) {
    w.Text(f.number_format);
    w.Text(f.font_name);
    w.F64(f.font_size);
    w.Bool(f.bold);
    w.Bool(f.italic);
    w.Bool(f.strikethrough);
    w.I32(f.underline);
    w.I32(f.font_color_index);
    w.I32(f.interior_color_index);
    w.I32(f.pattern);
    w.I32(f.horizontal_alignment);
    w.I32(f.vertical_alignment);
    w.Bool(f.locked);
    w.Bool(f.wrap_text);
    w.I32(f.orientation);
    w.U32(static_cast<std::uint32_t>(f.borders.size()));
    for (const auto& [edge, border] : f.borders) {
        w.I32(edge);
        w.I32(border.line_style);
        w.I32(border.weight);
        w.I32(border.color_index);
    }
}

CellFormat ReadFormat(Reader& r) {
    CellFormat f;
    f.number_format = r.Text();
    f.font_name = r.Text();
    f.font_size = r.F64();
    f.bold = r.Bool();
    f.italic = r.Bool();
    f.strikethrough = r.Bool();
    f.underline = r.I32();
    f.font_color_index = r.I32();
    f.interior_color_index = r.I32();
    f.pattern = r.I32();
    f.horizontal_alignment = r.I32();
    f.vertical_alignment = r.I32();
    f.locked = r.Bool();
    f.wrap_text = r.Bool();
    f.orientation = r.I32();
    const std::uint32_t borders = r.Count(16);
    for (std::uint32_t i = 0; i < borders && r.ok(); ++i) {
        const long edge = r.I32();
        BorderFormat b;
        b.line_style = r.I32();
        b.weight = r.I32();
        b.color_index = r.I32();
        f.borders[edge] = b;
    }
    return f;
}

void WriteChart(Writer& w, const ChartModel& c) {
    w.I32(c.chart_type);
    w.Bool(c.has_title);
    w.Text(c.title);
    w.Bool(c.has_legend);
    w.U32(static_cast<std::uint32_t>(c.series.size()));
    for (const ChartSeriesModel& s : c.series) {
        w.Text(s.name);
        w.Text(s.values);
        w.Text(s.x_values);
        w.I32(s.marker_style);
        w.I32(s.line_style);
    }
}

void ReadChart(Reader& r, ChartModel* c) {
    c->chart_type = r.I32();
    c->has_title = r.Bool();
    c->title = r.Text();
    c->has_legend = r.Bool();
    const std::uint32_t n = r.Count(20);
    for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
        ChartSeriesModel s;
        s.id = c->next_series_id++;
        s.name = r.Text();
        s.values = r.Text();
        s.x_values = r.Text();
        s.marker_style = r.I32();
        s.line_style = r.I32();
        c->series.push_back(std::move(s));
    }
}

std::vector<std::uint8_t> Serialize(const WorkbookModel& book) {
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.U32(kVersion);
    w.Bool(book.protect_structure);
    w.Bool(book.protect_windows);
    w.I32(book.active_sheet ? book.IndexOf(*book.active_sheet) : 0);
    w.U32(static_cast<std::uint32_t>(book.sheets.size()));
    for (const auto& sheet : book.sheets) {
        w.U32(static_cast<std::uint32_t>(sheet->kind));
        w.Text(sheet->name);
        w.Bool(sheet->visible);
        w.Bool(sheet->protect_contents);
        w.Bool(sheet->protect_drawing_objects);
        w.Bool(sheet->protect_scenarios);
        w.Bool(sheet->protection_mode);
        w.Text(sheet->password);
        w.F64(sheet->standard_width);
        w.F64(sheet->standard_height);
        WriteRect(w, sheet->active_cell);
        w.U32(static_cast<std::uint32_t>(sheet->column_widths.size()));
        for (const auto& [col, width] : sheet->column_widths) {
            w.I32(col);
            w.F64(width);
        }
        w.U32(static_cast<std::uint32_t>(sheet->row_heights.size()));
        for (const auto& [row, height] : sheet->row_heights) {
            w.I32(row);
            w.F64(height);
        }
        std::uint32_t kept = 0;
        for (const auto& entry : sheet->cells) kept += !entry.second.blank();
        w.U32(kept);
        for (const auto& [key, cell] : sheet->cells) {
            if (cell.blank()) continue;
            w.I32(key.first);
            w.I32(key.second);
            WriteValue(w, cell.value);
            w.Text(cell.formula);
            w.Bool(cell.array.has_value());
            if (cell.array) WriteRect(w, *cell.array);
            WriteFormat(w, cell.format);
            w.Bool(cell.comment.has_value());
            if (cell.comment) w.Text(*cell.comment);
        }
        WriteChart(w, sheet->chart);
    }
    w.U32(static_cast<std::uint32_t>(book.names.size()));
    for (const NameModel& name : book.names) {
        w.Text(name.name);
        w.Text(name.refers_to);
        w.Bool(name.visible);
    }
    w.U32(static_cast<std::uint32_t>(book.link_sources.size()));
    for (const std::wstring& link : book.link_sources) w.Text(link);
    return w.bytes();
}

bool Deserialize(std::vector<std::uint8_t> bytes, WorkbookModel* book) {
    Reader r(std::move(bytes));
    char magic[4] = {};
    r.Bytes(magic, sizeof magic);
    if (!r.ok() || std::memcmp(magic, kMagic, sizeof magic) != 0 || r.U32() != kVersion) return false;
    WorkbookModel loaded;
    loaded.protect_structure = r.Bool();
    loaded.protect_windows = r.Bool();
    const long active = r.I32();
    const std::uint32_t sheets = r.Count(8);
    for (std::uint32_t s = 0; s < sheets && r.ok(); ++s) {
        auto sheet = std::make_shared<SheetModel>();
        sheet->kind = static_cast<SheetModel::Kind>(r.U32());
        sheet->name = r.Text();
        sheet->visible = r.Bool();
        sheet->protect_contents = r.Bool();
        sheet->protect_drawing_objects = r.Bool();
        sheet->protect_scenarios = r.Bool();
        sheet->protection_mode = r.Bool();
        sheet->password = r.Text();
        sheet->standard_width = r.F64();
        sheet->standard_height = r.F64();
        sheet->active_cell = ReadRect(r);
        sheet->selection = {sheet->active_cell};
        const std::uint32_t widths = r.Count(12);
        for (std::uint32_t i = 0; i < widths && r.ok(); ++i) {
            const long col = r.I32();
            sheet->column_widths[col] = r.F64();
        }
        const std::uint32_t heights = r.Count(12);
        for (std::uint32_t i = 0; i < heights && r.ok(); ++i) {
            const long row = r.I32();
            sheet->row_heights[row] = r.F64();
        }
        const std::uint32_t cells = r.Count(12);
        for (std::uint32_t i = 0; i < cells && r.ok(); ++i) {
            const long row = r.I32();
            const long col = r.I32();
            Cell cell;
            cell.value = ReadValue(r);
            cell.formula = r.Text();
            if (r.Bool()) cell.array = ReadRect(r);
            cell.format = ReadFormat(r);
            if (r.Bool()) cell.comment = r.Text();
            sheet->cells[{row, col}] = std::move(cell);
        }
        ReadChart(r, &sheet->chart);
        loaded.sheets.push_back(sheet);
    }
    const std::uint32_t names = r.Count(9);
    for (std::uint32_t i = 0; i < names && r.ok(); ++i) {
        NameModel name;
        name.name = r.Text();
        name.refers_to = r.Text();
        name.visible = r.Bool();
        loaded.names.push_back(std::move(name));
    }
    const std::uint32_t links = r.Count(4);
    for (std::uint32_t i = 0; i < links && r.ok(); ++i) loaded.link_sources.push_back(r.Text());
    if (!r.ok()) return false;
    book->protect_structure = loaded.protect_structure;
    book->protect_windows = loaded.protect_windows;
    book->sheets = std::move(loaded.sheets);
    book->names = std::move(loaded.names);
    book->link_sources = std::move(loaded.link_sources);
    book->active_sheet = active >= 1 && static_cast<std::size_t>(active) <= book->sheets.size()
                             ? book->sheets[static_cast<std::size_t>(active - 1)]
                             : (book->sheets.empty() ? nullptr : book->sheets.front());
    return true;
}

}  // namespace

HRESULT WriteWorkbook(IStorage* storage, const WorkbookModel& book) {
    if (!storage) return E_POINTER;
    const std::vector<std::uint8_t> bytes = Serialize(book);
    platform::ComPtr<IStream> stream;
    HRESULT hr = storage->CreateStream(kWorkbookStreamName, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                       stream.put());
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (SUCCEEDED(hr) && written != bytes.size()) hr = STG_E_MEDIUMFULL;
    return hr;
}

HRESULT ReadWorkbook(IStorage* storage, WorkbookModel* book) {
    if (!storage || !book) return E_POINTER;
    platform::ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(kWorkbookStreamName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put());
    if (FAILED(hr)) return hr;
    STATSTG stat{};
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    if (stat.cbSize.QuadPart > 512ull * 1024 * 1024) return STG_E_DOCFILECORRUPT;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    hr = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    if (FAILED(hr)) return hr;
    if (read != bytes.size()) return STG_E_READFAULT;
    return Deserialize(std::move(bytes), book) ? S_OK : STG_E_DOCFILECORRUPT;
}

bool WriteWorkbookFile(const std::wstring& path, const WorkbookModel& book) {
    platform::ComPtr<IStorage> root;
    if (FAILED(StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.put()))) {
        return false;
    }
    return SUCCEEDED(WriteWorkbook(root.get(), book));
}

bool ReadWorkbookFile(const std::wstring& path, WorkbookModel* book) {
    platform::ComPtr<IStorage> root;
    if (FAILED(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, root.put()))) {
        return false;
    }
    return SUCCEEDED(ReadWorkbook(root.get(), book));
}

}  // namespace excel_standin
