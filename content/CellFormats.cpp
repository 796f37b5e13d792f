// Interface 7: the format of a block of cells and the default cell format.
//
// XL_set_cell_format walks the attributes once each in a fixed order (not the
// order of their mask bits): a set bit puts the record's field on the whole
// block, a clear bit reads the block's top-left cell back into the field.
// Nothing is rolled back when a step fails.
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "CellAccess.h"
#include "CellDispids.h"
#include "CellText.h"
#include "SPRDCell.h"
#include "shared/AttributeConverters.h"
#include "shared/CellAddress.h"
#include "shared/ErrorReporting.h"
#include "shared/ExcelDispids.h"
#include "shared/ExcelObjects.h"
#include "shared/HostMemory.h"
#include "shared/HostString.h"
#include "shared/NumberFormats.h"

using platform::Bstr;
using platform::Dispatch;
using platform::Variant;
namespace cells = xl::cells;

namespace {

// Mask bits of XL_cell_format_t. 0x200 and the bits above 0x4000 select nothing.
enum CellFormatBit : int {
    kFontBit = 0x1,
    kSizeBit = 0x2,
    kStyleBit = 0x4,
    kColorsBit = 0x8,
    kHAlignBit = 0x10,
    kLockedBit = 0x20,
    kWrapBit = 0x40,
    kUnderlineBit = 0x80,
    kNumberFormatBit = 0x100,
    kOrientationBit = 0x400,
    kVAlignBit = 0x800,
    kPatternBit = 0x1000,
    kBordersBit = 0x2000,
    kStrikethroughBit = 0x4000,
};

// xlEdgeTop, xlEdgeLeft, xlEdgeRight, xlEdgeBottom: the record's border order.
constexpr int kEdges[4] = {8, 7, 10, 9};

// The font index that, with its bit set, leaves the font name alone.
constexpr int kKeepFontName = 0;

Variant Flag(VARIANT_BOOL value) {
    Variant v;
    v.vt = VT_BOOL;
    v.boolVal = value;
    return v;
}

Variant ReadAs(IDispatch* object, DISPID member, VARTYPE type) {
    Variant converted;
    platform::ThrowIfFailed(XL__change_type(converted, platform::Get(object, member), type));
    return converted;
}

// Members put as VT_I4 come back through the VT_I4 conversion (halves to even).
int ReadLong(IDispatch* object, DISPID member) { return ReadAs(object, member, VT_I4).lVal; }
// Two-state members come back as 16-bit integers: True is -1.
VARIANT_BOOL ReadFlag(IDispatch* object, DISPID member) { return ReadAs(object, member, VT_I2).iVal; }

// Frees a block from the host allocator on every path.
class HostBlock {
public:
    HostBlock() = default;
    ~HostBlock() {
        if (block_) g_hostFree(block_);
    }
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;
    wchar_t** put() noexcept { return &block_; }
    const wchar_t* get() const noexcept { return block_; }

private:
    wchar_t* block_ = nullptr;
};

class CellFormatSteps {
public:
    CellFormatSteps(XLContext* ctx, Dispatch sheet, Dispatch target, Dispatch corner, XL_cell_format_t& format,
                    int mask)
        : ctx_(ctx), sheet_(std::move(sheet)), target_(std::move(target)), corner_(std::move(corner)),
          f_(format), mask_(mask) {}

    void Run() {
        NumberFormat();
        FontName();
        FontSize();
        FontStyle();
        Colors();
        HorizontalAlignment();
        VerticalAlignment();
        Locked();
        Wrap();
        Underline();
        Strikethrough();
        Orientation();
        Pattern();
        Borders();
    }

private:
    bool Put(int bit) const { return (mask_ & bit) != 0; }

    // The objects each step uses, fetched once: the block's for puts, the
    // top-left cell's for reads.
    IDispatch* Object(Dispatch& held, IDispatch* range, DISPID member) {
        if (!held) held = XL__get_object(range, member);
        return held.get();
    }
    IDispatch* TargetFont() { return Object(target_font_, target_.get(), xl::kFont); }
    IDispatch* CornerFont() { return Object(corner_font_, corner_.get(), xl::kFont); }
    IDispatch* TargetInterior() { return Object(target_interior_, target_.get(), cells::kInterior); }
    IDispatch* CornerInterior() { return Object(corner_interior_, corner_.get(), cells::kInterior); }
    IDispatch* Border(Dispatch (&held)[4], Dispatch& borders, IDispatch* range, int index) {
        if (!held[index]) held[index] = XL__get_object(Object(borders, range, cells::kBorders), xl::kItem, kEdges[index]);
        return held[index].get();
    }

    // Step 1. The put has a catch of its own: a refused format is reported
    // and the later steps still run. The builder composes the text in the
    // local conventions of Application.International and the parser
    // classifies by them, so the text goes through NumberFormatLocal both
    // ways, as the range entry's does; with English settings the local and
    // the English text are the same.
    void NumberFormat() {
        if (!Put(kNumberFormatBit)) {
            // Stored once the whole text is classified: a failed read leaves
            // the caller's values, not a half-made code.
            int code = 0, digits = 0;
            XL__parse_number_format(ctx_, XL__value_to_bstr(platform::Get(corner_.get(), xl::kNumberFormatLocal)),
                                    &code, &digits);
            f_.number_format = code;
            f_.digits = digits;
            return;
        }
        HostBlock text;
        XL__build_number_format(ctx_, f_.number_format, f_.digits, text.put());
        try {
            platform::Put(target_.get(), xl::kNumberFormatLocal, Bstr(text.get()));
        } catch (const platform::ComError& error) {
            XL__report_com_error(XL_FILE_TAG(SPRDCell), __LINE__, error);
        } catch (...) {
            XL__report_unexpected_exception(XL_FILE_TAG(SPRDCell), __LINE__);
        }
    }

    // Step 2. Font 0 with the bit set leaves the name alone; a name that
    // cannot be read counts as empty, without a report. A name the host
    // cannot allocate ends the entry, as the number-format text does: put
    // as an empty name, it would silently be another font.
    void FontName() {
        if (Put(kFontBit)) {
            if (f_.font == kKeepFontName) return;
            char* name = nullptr;
            XL__font_index_to_name(ctx_, f_.font, &name);
            const XL_host_string held(name);
            if (!held) throw std::bad_alloc();
            platform::Put(TargetFont(), xl::kName, Bstr::FromAnsi(held.get()));
            return;
        }
        std::string name;
        try {
            name = XL__value_to_bstr(platform::Get(CornerFont(), xl::kName)).ToAnsi();
        } catch (const platform::ComError&) {
            name.clear();
        }
        XL__font_name_to_index(ctx_, name.c_str(), &f_.font);
    }

    // Step 3.
    void FontSize() {
        if (Put(kSizeBit)) {
            int points = 0;
            XL__font_size_to_points(ctx_, f_.size, &points);
            platform::Put(TargetFont(), xl::kSize, points);
            return;
        }
        XL__font_size_from_points(ctx_, ReadLong(CornerFont(), xl::kSize), &f_.size);
    }

    // Step 4. Only set flags are put: this step never clears bold or italic.
    void FontStyle() {
        if (Put(kStyleBit)) {
            VARIANT_BOOL bold = VARIANT_FALSE, italic = VARIANT_FALSE;
            XL__font_style_to_flags(f_.style, &bold, &italic);
            if (bold) platform::Put(TargetFont(), cells::kBold, Flag(VARIANT_TRUE));
            if (italic) platform::Put(TargetFont(), cells::kItalic, Flag(VARIANT_TRUE));
            return;
        }
        const VARIANT_BOOL bold = ReadFlag(CornerFont(), cells::kBold);
        const VARIANT_BOOL italic = ReadFlag(CornerFont(), cells::kItalic);
        XL__font_style_from_flags(bold, italic, &f_.style);
    }

    void PutColor(IDispatch* object, int color) {
        int index = 0;
        XL__color_to_excel(ctx_, color, &index);
        platform::Put(object, cells::kColorIndex, index);
    }
    void ReadColor(IDispatch* object, int* color) {
        XL__color_from_excel(ctx_, ReadLong(object, cells::kColorIndex), color);
    }

    // Step 5: characters first, then the interior.
    void Colors() {
        if (Put(kColorsBit)) {
            PutColor(TargetFont(), f_.text_color);
            PutColor(TargetInterior(), f_.fill_color);
            return;
        }
        ReadColor(CornerFont(), &f_.text_color);
        ReadColor(CornerInterior(), &f_.fill_color);
    }

    template <class To, class From>
    void LongAttribute(int bit, IDispatch* (CellFormatSteps::*put_on)(), IDispatch* (CellFormatSteps::*read_from)(),
                       DISPID member, int* field, To to_excel, From from_excel) {
        if (Put(bit)) {
            int value = 0;
            to_excel(ctx_, *field, &value);
            platform::Put((this->*put_on)(), member, value);
            return;
        }
        from_excel(ctx_, ReadLong((this->*read_from)(), member), field);
    }
    template <class To, class From>
    void FlagAttribute(int bit, IDispatch* (CellFormatSteps::*put_on)(), IDispatch* (CellFormatSteps::*read_from)(),
                       DISPID member, int* field, To to_excel, From from_excel) {
        if (Put(bit)) {
            VARIANT_BOOL value = VARIANT_FALSE;
            to_excel(ctx_, *field, &value);
            platform::Put((this->*put_on)(), member, Flag(value));
            return;
        }
        from_excel(ctx_, ReadFlag((this->*read_from)(), member), field);
    }
    IDispatch* Target() { return target_.get(); }
    IDispatch* Corner() { return corner_.get(); }

    // Steps 6 and 7.
    void HorizontalAlignment() {
        LongAttribute(kHAlignBit, &CellFormatSteps::Target, &CellFormatSteps::Corner, cells::kHorizontalAlignment,
                      &f_.h_align, XL__halign_to_excel, XL__halign_from_excel);
    }
    void VerticalAlignment() {
        LongAttribute(kVAlignBit, &CellFormatSteps::Target, &CellFormatSteps::Corner, cells::kVerticalAlignment,
                      &f_.v_align, XL__valign_to_excel, XL__valign_from_excel);
    }

    // Step 8. On a sheet whose contents are not protected, Locked has no
    // effect, and the host is told "off" without asking the cell.
    void Locked() {
        if (!Put(kLockedBit)) {
            const Variant protect = ReadAs(sheet_.get(), xl::kProtectContents, VT_BOOL);
            if (protect.boolVal == VARIANT_FALSE) {
                f_.locked = 1;
                return;
            }
        }
        FlagAttribute(kLockedBit, &CellFormatSteps::Target, &CellFormatSteps::Corner, cells::kLocked, &f_.locked,
                      XL__locked_to_excel, XL__locked_from_excel);
    }

    // Steps 9 to 12.
    void Wrap() {
        FlagAttribute(kWrapBit, &CellFormatSteps::Target, &CellFormatSteps::Corner, cells::kWrapText, &f_.wrap,
                      XL__wrap_to_excel, XL__wrap_from_excel);
    }
    void Underline() {
        LongAttribute(kUnderlineBit, &CellFormatSteps::TargetFont, &CellFormatSteps::CornerFont, cells::kUnderline,
                      &f_.underline, XL__underline_to_excel, XL__underline_from_excel);
    }
    void Strikethrough() {
        FlagAttribute(kStrikethroughBit, &CellFormatSteps::TargetFont, &CellFormatSteps::CornerFont,
                      cells::kStrikethrough, &f_.strikethrough, XL__strikethrough_to_excel,
                      XL__strikethrough_from_excel);
    }
    void Orientation() {
        LongAttribute(kOrientationBit, &CellFormatSteps::Target, &CellFormatSteps::Corner, cells::kOrientation,
                      &f_.orientation, XL__orientation_to_excel, XL__orientation_from_excel);
    }

    // Step 13. The pattern colour goes to the interior's ColorIndex (the
    // member of the fill colour), before the pattern.
    void Pattern() {
        if (Put(kPatternBit)) {
            PutColor(TargetInterior(), f_.pattern_color);
        } else {
            ReadColor(CornerInterior(), &f_.pattern_color);
        }
        LongAttribute(kPatternBit, &CellFormatSteps::TargetInterior, &CellFormatSteps::CornerInterior,
                      cells::kPattern, &f_.pattern, XL__pattern_to_excel, XL__pattern_from_excel);
    }

    // Step 14: the four colours, then the four line styles, edge by edge in
    // the record's order.
    void Borders() {
        int* colors[4] = {&f_.border_top_color, &f_.border_left_color, &f_.border_right_color,
                          &f_.border_bottom_color};
        int* styles[4] = {&f_.border_top_style, &f_.border_left_style, &f_.border_right_style,
                          &f_.border_bottom_style};
        const bool put = Put(kBordersBit);
        for (int i = 0; i < 4; ++i) {
            if (put) {
                PutColor(Border(target_edges_, target_borders_, target_.get(), i), *colors[i]);
            } else {
                ReadColor(Border(corner_edges_, corner_borders_, corner_.get(), i), colors[i]);
            }
        }
        for (int i = 0; i < 4; ++i) {
            if (put) {
                int style = 0;
                XL__line_style_to_excel(*styles[i], &style);
                platform::Put(Border(target_edges_, target_borders_, target_.get(), i), cells::kLineStyle, style);
            } else {
                XL__line_style_from_excel(
                    ctx_, ReadLong(Border(corner_edges_, corner_borders_, corner_.get(), i), cells::kLineStyle),
                    styles[i]);
            }
        }
    }

    XLContext* ctx_;
    Dispatch sheet_, target_, corner_;
    XL_cell_format_t& f_;
    int mask_;
    Dispatch target_font_, corner_font_, target_interior_, corner_interior_;
    Dispatch target_borders_, corner_borders_;
    Dispatch target_edges_[4], corner_edges_[4];
};

// Whole points, truncated toward zero (11.5 points count as 11).
int TruncatedPoints(double points) {
    const double whole = std::trunc(points);
    if (!(whole > INT_MIN)) return INT_MIN;
    if (!(whole < INT_MAX)) return INT_MAX;
    return static_cast<int>(whole);
}

// Elements 5 to 25 of the default format: fixed values the host expects.
constexpr std::int32_t kFixedDefaults[21] = {1, 1, 1, 1, 0, 1, 0, 1, 1, 3, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};

}  // namespace

void XL_set_cell_format(XLContext* ctx, SPRD_area_t area, XL_cell_format_t* format, int mask) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDCell)) {
        Dispatch sheet = XL__active_sheet(ctx);
        Dispatch target;
        XL__area_to_range(ctx, area, target);
        // The block's top-left cell as a range of its own: every read comes from it.
        const Dispatch block_cells = XL__get_object(target.get(), xl::kCells);
        const Dispatch first = XL__get_object(block_cells.get(), xl::kItem, 1, 1);
        Dispatch corner = XL__get_object(sheet.get(), xl::kRange, first.get(), first.get());
        CellFormatSteps(ctx, std::move(sheet), std::move(target), std::move(corner), *format, mask).Run();
    } XL_END_ENTRY;
}

void XL_ask_default_cell_format(XLContext* ctx, XL_default_cell_format_t* defaults) {
    XL_VOID_ENTRY(XL_FILE_TAG(SPRDCell)) {
        const Dispatch sheet = XL__active_sheet(ctx);
        std::int32_t* e = defaults->element;
        e[0] = 3;
        e[1] = 2;
        const Dispatch application = XL__get_object(sheet.get(), xl::kApplication);
        const std::string font = XL__value_to_bstr(platform::Get(application.get(), cells::kStandardFont)).ToAnsi();
        XL__font_name_to_index(ctx, font.c_str(), &e[2]);
        e[3] = 1;
        const double points = platform::Get(application.get(), cells::kStandardFontSize).as_double();
        XL__font_size_from_points(ctx, TruncatedPoints(points), &e[4]);
        for (int i = 0; i < 21; ++i) e[5 + i] = kFixedDefaults[i];
    } XL_END_ENTRY;
}
