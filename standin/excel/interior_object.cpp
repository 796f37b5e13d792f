// Interior (fill) of a range.
#include "objects.h"
#include "range_format.h"

namespace excel_standin {
namespace {

using platform::Variant;

class Interior final : public Automation<Interior> {
public:
    explicit Interior(RangeRef range) : Automation(L"Interior"), r_(std::move(range)) {}
    static std::span<const Member<Interior>> Members();

private:
    Variant Application(Call&) { return ObjectVariant(ApplicationObject(r_.app)); }
    Variant Parent(Call&) { return ObjectVariant(RangeObject(r_)); }
    // The fill's colour and its pattern are linked as in Excel: no colour
    // (xlColorIndexNone) takes the pattern away, no pattern (xlPatternNone)
    // takes the colour away, and a colour given to a cell without a fill
    // fills it solid.
    Variant ColorIndex(Call& call) {
        if (!call.is_put()) return FormatProperty(r_, call, &CellFormat::interior_color_index);
        const long index = call.ValueLong();
        if (index != xlNone && index != xlAutomatic && (index < 1 || index > kPaletteSize)) {
            RaiseExcelError(L"Unable to set the ColorIndex property of the Interior class");
        }
        WriteFormat(r_, [&](CellFormat& f) {
            f.interior_color_index = index;
            if (index == xlNone) {
                f.pattern = xlNone;
            } else if (f.pattern == xlNone) {
                f.pattern = kSolid;
            }
        });
        return {};
    }
    Variant Pattern(Call& call) {
        if (!call.is_put()) return FormatProperty(r_, call, &CellFormat::pattern);
        const long pattern = call.ValueLong();
        WriteFormat(r_, [&](CellFormat& f) {
            f.pattern = pattern;
            if (pattern == xlNone) f.interior_color_index = xlNone;
        });
        return {};
    }

    static constexpr long kPaletteSize = 56;
    static constexpr long kSolid = 1;  // xlPatternSolid

    RangeRef r_;
};

std::span<const Member<Interior>> Interior::Members() {
    using I = Interior;
    static const Member<I> members[] = {
        {L"Application", 0x94, kGet, 0, &I::Application},
        {L"Parent", 0x96, kGet, 0, &I::Parent},
        {L"ColorIndex", 0x61, kProperty, 0, &I::ColorIndex},
        {L"Pattern", 0x5f, kProperty, 0, &I::Pattern},
    };
    return members;
}

}  // namespace

ComPtr<IDispatch> InteriorObject(const RangeRef& range) { return platform::MakeComObject<Interior, IDispatch>(range); }

}  // namespace excel_standin
